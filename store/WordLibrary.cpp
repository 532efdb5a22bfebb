/*
 * Wraps an SQLite database file as the word library: opening checks the file and reads its header,
 * readers load the contents, key and seting tables into row structs by column name, and each write
 * runs in its own transaction. Every engine call goes through guarded, which turns SQLite
 * exceptions into a StoreError whose kind comes from the engine's error code. Each commit made
 * through this object adds one to ownChanges_, which revision reports along with the connection
 * number and the engine's data_version.
 */
#include "store/WordLibrary.h"

#include "util/Text.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <QFileInfo>
#include <atomic>

namespace zv::store {

namespace {

using Kind = StoreError::Kind;

// Passed to the database as its busy timeout, so a locked file is waited on for up to two seconds
// before the engine reports SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 2000;

// Codes not in the switch fall through to the message. For example, "no such table: contents"
// becomes MissingTable, with the text after the first colon, trimmed, as the table name
// "contents". Anything else is Failed.
StoreError translate(const SQLite::Exception& e, const QString& path) {
    const QString engine = QString::fromUtf8(e.what());
    switch (e.getErrorCode()) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return {Kind::NotDatabase, path,
                    QStringLiteral("文件不是 SQLite 数据库，或已经损坏（%1）。").arg(engine)};
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_IOERR:
            return {Kind::Unreadable, path,
                    QStringLiteral("无法打开或读取这个文件（%1）。").arg(engine)};
        case SQLITE_READONLY:
            return {Kind::ReadOnly, path, QStringLiteral("这个文件不能写入（%1）。").arg(engine)};
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return {Kind::Busy, path, QStringLiteral("文件正被其他程序锁定（%1）。").arg(engine)};
        default:
            break;
    }
    if (engine.startsWith(u"no such table")) {
        const QString table = engine.section(u':', 1).trimmed();
        return {Kind::MissingTable, path, QStringLiteral("缺少数据表 %1。").arg(table)};
    }
    return {Kind::Failed, path, QStringLiteral("数据库拒绝了操作（%1）。").arg(engine)};
}

// Runs `body` and turns every engine failure into a StoreError for `path`.
template <typename Body>
auto guarded(const QString& path, Body&& body) {
    // The return type follows body. A StoreError thrown inside body, such as MissingColumn or
    // MissingRow, is not an SQLite::Exception, so it passes through unchanged.
    try {
        return body();
    } catch (const SQLite::Exception& e) {
        throw translate(e, path);
    }
}

// NULL is the only case that gives no text. Integers become decimal text, floats go through
// generalNumberText, and the default case reads a text or blob value's bytes as UTF-8.
FieldText fieldText(const SQLite::Column& column) {
    switch (column.getType()) {
        case SQLITE_NULL:
            return std::nullopt;
        case SQLITE_INTEGER:
            return QString::number(column.getInt64());
        case SQLITE_FLOAT:
            return generalNumberText(column.getDouble());
        default:
            return QString::fromUtf8(static_cast<const char*>(column.getBlob()), column.getBytes());
    }
}

// Column positions by name, compared without regard to ASCII letter case as
// the engine itself compares names; -1 for a column the table lacks.
class ColumnMap {
public:
    // The column names are known once the statement is prepared, before any step, so a missing
    // column can be reported before rows are read.
    explicit ColumnMap(const SQLite::Statement& query) {
        for (int i = 0; i < query.getColumnCount(); ++i)
            names_.push_back(QString::fromUtf8(query.getColumnName(i)));
    }
    int find(const QString& name) const {
        for (int i = 0; i < static_cast<int>(names_.size()); ++i)
            if (names_[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

private:
    std::vector<QString> names_;
};

// A column the table lacks (index -1) reads as null in every row instead of failing.
FieldText valueAt(const SQLite::Statement& query, int index) {
    return index < 0 ? std::nullopt : fieldText(query.getColumn(index));
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

// An empty value binds SQL NULL. The statements that use this compare with IS, which matches NULL,
// whereas = would match nothing.
void bindField(SQLite::Statement& statement, int index, const FieldText& value) {
    if (value)
        statement.bind(index, utf8(*value));
    else
        statement.bind(index);  // null
}

}  // namespace

WordLibrary::WordLibrary(QString path, std::unique_ptr<SQLite::Database> db)
    : path_(std::move(path)), db_(std::move(db)) {
    static std::atomic<std::uint64_t> opened{0};
    // The counter is shared by every instance and incremented atomically, so each library opened
    // in this process gets a different number, even across threads.
    connection_ = ++opened;
}

WordLibrary::~WordLibrary() = default;

// The file checks come first so that a missing file, a directory or a permission problem gets its
// own message. The open flags never include create, so the engine cannot make a new empty file
// here.
std::unique_ptr<WordLibrary> WordLibrary::open(const QString& path, Access access) {
    const QFileInfo info(path);
    if (!info.exists())
        throw StoreError(Kind::Missing, path, QStringLiteral("文件不存在。"));
    if (!info.isFile())
        throw StoreError(Kind::Unreadable, path, QStringLiteral("这不是一个文件。"));
    if (!info.isReadable())
        throw StoreError(Kind::Unreadable, path, QStringLiteral("没有读取这个文件的权限。"));
    return guarded(path, [&] {
        const int flags =
            access == Access::ReadOnly ? SQLite::OPEN_READONLY : SQLite::OPEN_READWRITE;
        auto db = std::make_unique<SQLite::Database>(path.toStdString(), flags, kBusyTimeoutMs);
        // Reading the header is what tells a database from any other file.
        db->execAndGet("PRAGMA user_version");
        return std::unique_ptr<WordLibrary>(new WordLibrary(path, std::move(db)));
    });
}

int WordLibrary::schemaVersion() const {
    return guarded(path_, [&] { return db_->execAndGet("PRAGMA user_version").getInt(); });
}

// data_version changes only when another connection commits. Commits made on this connection leave
// it unchanged, which is why ownChanges_ is reported alongside it.
WordLibrary::Revision WordLibrary::revision() const {
    return guarded(path_, [&] {
        return Revision{connection_, db_->execAndGet("PRAGMA data_version").getInt64(),
                        ownChanges_};
    });
}

std::vector<ContentRow> WordLibrary::readContents() const {
    return guarded(path_, [&] {
        // Selecting every column and then finding the two by name means that column order and
        // extra columns do not matter.
        SQLite::Statement query(*db_, "Select * From contents ");
        const ColumnMap columns(query);
        const int conText = columns.find(QStringLiteral("ConText"));
        const int contentKey = columns.find(QStringLiteral("contentkey"));
        // Both columns are required: if either is missing, MissingColumn is thrown before any row
        // is read.
        for (auto [index, name] : {std::pair{conText, "ConText"}, {contentKey, "contentkey"}})
            if (index < 0)
                throw StoreError(
                    Kind::MissingColumn, path_,
                    QStringLiteral("数据表 contents 缺少列 %1。").arg(QString::fromLatin1(name)));
        std::vector<ContentRow> rows;
        while (query.executeStep())
            rows.push_back({valueAt(query, conText), valueAt(query, contentKey)});
        return rows;
    });
}

std::vector<KeyRow> WordLibrary::readKeyRows() const {
    return guarded(path_, [&] {
        SQLite::Statement query(*db_, "Select * From [key] ");
        const ColumnMap columns(query);
        // None of the four columns is required. A missing one gives null in every row.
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

std::vector<SetingRow> WordLibrary::readSetingRows() const {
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

// If the word is already present, its stored row is returned and nothing is written. Leaving the
// scope uncommitted rolls the transaction back, and ownChanges_ is not counted. Otherwise the pair
// is inserted, committed, and nullopt means it was added.
std::optional<ContentRow> WordLibrary::addWord(const QString& word, const QString& replacement) {
    return guarded(path_, [&]() -> std::optional<ContentRow> {
        SQLite::Transaction transaction(*db_);
        SQLite::Statement find(*db_, "Select * From contents where ConText=? ");
        find.bind(1, utf8(word));
        const ColumnMap columns(find);
        if (find.executeStep())
            return ContentRow{valueAt(find, columns.find(QStringLiteral("ConText"))),
                              valueAt(find, columns.find(QStringLiteral("contentkey")))};
        find.reset();
        SQLite::Statement insert(*db_, "INSERT INTO contents (ConText, contentkey) VALUES (?, ?)");
        insert.bind(1, utf8(word));
        insert.bind(2, utf8(replacement));
        insert.exec();
        transaction.commit();
        ++ownChanges_;
        return std::nullopt;
    });
}

// Returns the number of rows changed, which is 0 when nothing matched. ownChanges_ is counted
// after every commit, even one that changed nothing.
int WordLibrary::changeRows(const char* statement,
                            const std::function<void(SQLite::Statement&)>& bind) {
    return guarded(path_, [&] {
        SQLite::Transaction transaction(*db_);
        SQLite::Statement change(*db_, statement);
        bind(change);
        const int changed = change.exec();
        transaction.commit();
        ++ownChanges_;
        return changed;
    });
}

// Every row whose ConText matches gets the new replacement. With IS, an empty word updates the
// rows whose ConText is NULL.
int WordLibrary::modifyWord(const FieldText& word, const QString& replacement) {
    return changeRows("UPDATE contents SET contentkey=? WHERE ConText IS ? ",
                      [&](SQLite::Statement& update) {
                          update.bind(1, utf8(replacement));
                          bindField(update, 2, word);
                      });
}

int WordLibrary::deleteWord(const FieldText& word) {
    return changeRows("Delete from [contents] where ConText IS ? ",
                      [&](SQLite::Statement& remove) { bindField(remove, 1, word); });
}

// All eight updates share one transaction. A MissingRow thrown for an absent id leaves it
// uncommitted, so it is rolled back and none of the settings are saved.
void WordLibrary::saveSettings(const SettingsRows& rows) {
    guarded(path_, [&] {
        SQLite::Transaction transaction(*db_);
        auto requireRow = [&](int changed, const char* table, int id) {
            if (changed == 0)
                throw StoreError(Kind::MissingRow, path_,
                                 QStringLiteral("数据表 %1 缺少 id 为 %2 的行。")
                                     .arg(QString::fromLatin1(table))
                                     .arg(id));
        };
        // Only row 1 also sets ppv, so its id takes placeholder 4 instead of 3. For example, id 1
        // binds keywords[0], links[0], ppv and then 1; id 2 binds keywords[1], links[1] and then
        // 2.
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
        // The seting rows with ids 1 to 3 take switches[0] to switches[2] in order.
        for (int id = 1; id <= 3; ++id) {
            SQLite::Statement update(*db_, "UPDATE [seting] SET num=? WHERE id=? ");
            update.bind(1, rows.switches[id - 1]);
            update.bind(2, id);
            requireRow(update.exec(), "seting", id);
        }
        transaction.commit();
        ++ownChanges_;
    });
}

}  // namespace zv::store
