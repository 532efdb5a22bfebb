/*
 * Opens a word library's SQLite file and reads and writes its three tables. Store::open checks the
 * file itself, picks a connection through connect and refuses schemas newer than kSchemaVersion;
 * engine failures in every method pass through guarded and become StoreError. Reads find columns
 * by name, and each write runs in its own immediate transaction that adds to ownChanges_ once
 * committed.
 */
#include "store/Store.h"

#include "store/Sql.h"

#include "util/Files.h"
#include "util/Text.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <atomic>
#include <cerrno>

namespace zv::store {

namespace {

using Kind = StoreError::Kind;
using namespace sql;

// How long a statement waits on another connection's lock before failing as busy.
constexpr int kBusyTimeoutMs = 2000;
// A bulk write of another program, an import of a few hundred thousand
// pairs, takes seconds.
constexpr int kBulkBusyTimeoutMs = 60000;

// Checked before the engine opens the file, so a missing file, a folder or a file without read
// permission each gets its own message instead of one cannot-open code.
void requireReadableFile(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        const int error = errno;
        if (error == ENOENT)
            throw StoreError(Kind::Missing, path, QStringLiteral("文件不存在。"));
        throw StoreError(Kind::Unreadable, path,
                         QStringLiteral("无法找到这个文件：它所在的文件夹无法进入（%1）。")
                             .arg(systemErrorText(error)));
    }
    if (!S_ISREG(info.st_mode))
        throw StoreError(Kind::Unreadable, path, QStringLiteral("这不是一个文件。"));
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
        throw StoreError(Kind::Unreadable, path, QStringLiteral("没有读取这个文件的权限。"));
}

bool writable(const QString& path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Whether the file's header says write-ahead logging (format versions 2).
bool inWalMode(const QString& path) {
    // A file shorter than 20 bytes counts as not in WAL mode.
    const QByteArray header = fileHead(path, 20);
    return header.size() == 20 && header[18] == 2 && header[19] == 2;
}

// An address that opens the file without locks or side files: right only
// when nothing else can be writing to it.
std::string immutableUri(const QString& path) {
    // Characters such as '?', '#' and '%' in the path are percent-encoded so they stay part of the
    // name; '/' is kept as the separator.
    return "file:" + QUrl::toPercentEncoding(path, "/").toStdString() + "?immutable=1";
}

// A reader opens the file for writing when it may: SQLite then rolls back the
// unfinished write of a program that stopped mid-write, and the last
// connection of a database in write-ahead-log mode folds the log back in and
// removes its side files. The connection itself never writes (query_only).
// Where the file or its folder cannot be written, it opens read-only; a
// write-ahead-log database without a log then opens immutable, since without
// write access to the folder no other program can be adding to it either.
// Each connection serves one thread at a time, so SQLite need not lock its
// own mutex around every call.
const int kOneThread = SQLITE_OPEN_NOMUTEX;

std::unique_ptr<SQLite::Database> connect(const QString& path, Store::Access access) {
    const std::string name = path.toStdString();
    // The engine creates its journal or log side files beside the database, so writing needs the
    // folder as well as the file.
    const bool mayWrite = writable(path) && writable(QFileInfo(path).absolutePath());
    if (access == Store::Access::ReadWrite || mayWrite) {
        auto db = std::make_unique<SQLite::Database>(name, SQLite::OPEN_READWRITE | kOneThread,
                                                     kBusyTimeoutMs);
        if (access == Store::Access::ReadOnly)
            db->exec("PRAGMA query_only = ON");
        return db;
    }
    // Here a log is present and may hold committed pages, which rules out the immutable open
    // below, and reading the log needs a -shm file that cannot be created.
    if (inWalMode(path) && QFileInfo::exists(path + u"-wal") && !QFileInfo::exists(path + u"-shm"))
        throw StoreError(Kind::LogUnreadable, path,
                         QStringLiteral("这个词库使用预写日志（WAL），它的日志文件 %1-wal 还在；"
                                        "读取日志需要共享内存文件 %1-shm，而它不在，"
                                        "这个文件夹又不能写入，无法创建它。")
                             .arg(path));
    if (inWalMode(path) && !QFileInfo::exists(path + u"-wal"))
        return std::make_unique<SQLite::Database>(
            immutableUri(path), SQLite::OPEN_READONLY | SQLite::OPEN_URI | kOneThread,
            kBusyTimeoutMs);
    return std::make_unique<SQLite::Database>(name, SQLite::OPEN_READONLY | kOneThread,
                                              kBusyTimeoutMs);
}

}  // namespace

QStringList databaseFiles(const QString& path) {
    // The database file and the side files the engine may keep beside it.
    return {path, path + u"-journal", path + u"-wal", path + u"-shm"};
}

Store::Store(QString path, std::unique_ptr<SQLite::Database> db)
    : path_(std::move(path)), db_(std::move(db)) {
    // A counter shared by all stores and threads gives each connection a distinct number from 1
    // up, so Revisions of different connections differ.
    static std::atomic<std::uint64_t> opened{0};
    connection_ = ++opened;
}

Store::~Store() = default;

std::unique_ptr<Store> Store::open(const QString& path, Access access) {
    requireReadableFile(path);
    return guarded(path, [&] {
        auto db = connect(path, access);
        // Reading the header is what tells a database from any other file.
        const int version = db->execAndGet("PRAGMA user_version").getInt();
        if (version > kSchemaVersion)
            throw StoreError(Kind::TooNew, path,
                             QStringLiteral("这个词库文件是更新版本的程序写的（格式版本 %1），"
                                            "本程序只认得版本 %2 及以前的格式。")
                                 .arg(version)
                                 .arg(kSchemaVersion));
        return std::unique_ptr<Store>(new Store(path, std::move(db)));
    });
}

std::unique_ptr<SQLite::Transaction> Store::beginWrite(Wait wait) {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here
    // under the busy timeout, not midway through the changes.
    if (wait == Wait::Short)
        return std::make_unique<SQLite::Transaction>(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    // The long timeout applies only while taking the lock and is set back afterwards, on failure
    // as well, so later statements wait the usual 2 s.
    db_->setBusyTimeout(kBulkBusyTimeoutMs);
    try {
        auto transaction =
            std::make_unique<SQLite::Transaction>(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        db_->setBusyTimeout(kBusyTimeoutMs);
        return transaction;
    } catch (...) {
        db_->setBusyTimeout(kBusyTimeoutMs);
        throw;
    }
}

int Store::schemaVersion() const {
    return guarded(path_, [&] { return db_->execAndGet("PRAGMA user_version").getInt(); });
}

Store::Revision Store::revision() const {
    return guarded(path_, [&] {
        // data_version changes when another connection commits but not for this connection's own
        // commits, which ownChanges_ counts instead.
        return Revision{connection_, db_->execAndGet("PRAGMA data_version").getInt64(),
                        ownChanges_};
    });
}

void Store::forEachContentRow(
    const std::function<void(const FieldText&, const FieldText&)>& onRow) const {
    guarded(path_, [&] {
        // Columns are looked up by name, so their order and any extra columns do not matter; both
        // are required and checked before any row is read, ConText first.
        SQLite::Statement query(*db_, "Select * From contents ");
        const ColumnMap columns(query);
        const int conText = columns.find(QStringLiteral("ConText"));
        const int contentKey = columns.find(QStringLiteral("contentkey"));
        for (auto [index, name] : {std::pair{conText, "ConText"}, {contentKey, "contentkey"}})
            if (index < 0)
                throw StoreError(
                    Kind::MissingColumn, path_,
                    QStringLiteral("数据表 contents 缺少列 %1。").arg(QString::fromLatin1(name)));
        while (query.executeStep())
            onRow(valueAt(query, conText), valueAt(query, contentKey));
    });
}

std::vector<ContentRow> Store::readContents() const {
    std::vector<ContentRow> rows;
    forEachContentRow([&](const FieldText& conText, const FieldText& contentKey) {
        rows.push_back({conText, contentKey});
    });
    return rows;
}

ContentTable Store::readContentTable() const {
    ContentTable table;
    forEachContentRow([&](const FieldText& conText, const FieldText& contentKey) {
        table.append(conText, contentKey);
    });
    return table;
}

std::vector<KeyRow> Store::readKeyRows() const {
    return guarded(path_, [&] {
        // The brackets quote the table name, as KEY is an SQL keyword.
        SQLite::Statement query(*db_, "Select * From [key] ");
        const ColumnMap columns(query);
        // Unlike contents, no column here is required: one the table lacks reads as NULL in every
        // row.
        const int id = columns.find(QStringLiteral("id"));
        const int keyword = columns.find(QStringLiteral("关键词"));
        const int link = columns.find(QStringLiteral("链接"));
        const int ppv = columns.find(QStringLiteral("ppv"));
        std::vector<KeyRow> rows;
        while (query.executeStep())
            rows.push_back({valueAt(query, id), valueAt(query, keyword), valueAt(query, link),
                            valueAt(query, ppv)});
        return rows;
    });
}

std::vector<SetingRow> Store::readSetingRows() const {
    return guarded(path_, [&] {
        SQLite::Statement query(*db_, "Select * From seting ");
        const ColumnMap columns(query);
        const int id = columns.find(QStringLiteral("id"));
        const int num = columns.find(QStringLiteral("num"));
        std::vector<SetingRow> rows;
        while (query.executeStep())
            rows.push_back({valueAt(query, id), valueAt(query, num)});
        return rows;
    });
}

std::optional<ContentRow> Store::addWord(const QString& word, const QString& replacement) {
    return guarded(path_, [&]() -> std::optional<ContentRow> {
        // The write lock is held from before the lookup, so no other connection can add the same
        // word between the lookup and the insert.
        const auto transaction = beginWrite();
        SQLite::Statement find(*db_, "Select * From contents where ConText=? ");
        find.bind(1, utf8(word));
        const ColumnMap columns(find);
        // An existing row is returned and nothing is inserted; the uncommitted transaction rolls
        // back as it goes out of scope, and ownChanges_ stays unchanged.
        if (find.executeStep())
            return ContentRow{valueAt(find, columns.find(QStringLiteral("ConText"))),
                              valueAt(find, columns.find(QStringLiteral("contentkey")))};
        find.reset();
        SQLite::Statement insert(*db_, "INSERT INTO contents (ConText, contentkey) VALUES (?, ?)");
        insert.bind(1, utf8(word));
        insert.bind(2, utf8(replacement));
        insert.exec();
        transaction->commit();
        // Counted only after the commit succeeds, as in every write below.
        ++ownChanges_;
        return std::nullopt;
    });
}

int Store::changeRows(const char* statement, const std::function<void(SQLite::Statement&)>& bind) {
    return guarded(path_, [&] {
        const auto transaction = beginWrite();
        SQLite::Statement change(*db_, statement);
        bind(change);
        // The number of rows changed; zero when none matched, and the empty change is still
        // committed and counted.
        const int changed = change.exec();
        transaction->commit();
        ++ownChanges_;
        return changed;
    });
}

int Store::modifyWord(const FieldText& word, const QString& replacement) {
    // IS rather than = lets a NULL word match rows whose ConText is NULL; every row with that word
    // gets the replacement and is counted.
    return changeRows("UPDATE contents SET contentkey=? WHERE ConText IS ? ",
                      [&](SQLite::Statement& update) {
                          update.bind(1, utf8(replacement));
                          bindField(update, 2, word);
                      });
}

int Store::deleteWord(const FieldText& word) {
    // Removes every row with that word, NULL included through IS, and returns how many were
    // removed.
    return changeRows("Delete from [contents] where ConText IS ? ",
                      [&](SQLite::Statement& remove) { bindField(remove, 1, word); });
}

void Store::saveSettings(const SettingsRows& rows) {
    guarded(path_, [&] {
        const auto transaction = beginWrite();
        // Row 1 also stores ppv, which moves its id parameter from position 3 to 4.
        for (int id = 1; id <= 5; ++id) {
            SQLite::Statement update(
                *db_, id == 1 ? "UPDATE [key] SET 关键词=?, 链接=?, ppv=? WHERE id=? "
                              : "UPDATE [key] SET 关键词=?, 链接=? WHERE id=? ");
            update.bind(1, utf8(rows.keywords[id - 1]));
            update.bind(2, utf8(rows.links[id - 1]));
            if (id == 1)
                update.bind(3, rows.ppv);
            update.bind(id == 1 ? 4 : 3, id);
            requireRow(update.exec(), "key", id);
        }
        for (int id = 1; id <= 3; ++id) {
            SQLite::Statement update(*db_, "UPDATE [seting] SET num=? WHERE id=? ");
            update.bind(1, rows.switches[id - 1]);
            update.bind(2, id);
            requireRow(update.exec(), "seting", id);
        }
        // All eight updates commit together; if any of them throws, the transaction rolls back as
        // it goes out of scope and none is saved.
        transaction->commit();
        ++ownChanges_;
    });
}

}  // namespace zv::store
