// Bringing many rows into the library at once: an import plan, the old
// program's library, a new library as supplied. Each is one transaction.
#include "store/Sql.h"
#include "store/Store.h"
#include "util/Text.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace zv::store {

using namespace sql;
using Kind = StoreError::Kind;

namespace {

// Progress is asked at row 0 and then every 2048 rows: for 5000 rows it is called at 0, 2048 and
// 4096. A cancel can only take effect at one of those points.
constexpr std::size_t kProgressEvery = 2048;

// A stored number as the column wants it: a number when it is one.
void bindNumber(SQLite::Statement& statement, int index, const FieldText& value) {
    // A value that numberValue reads as a number is bound as a number, so the column gets a
    // numeric value. Any other text, or null, is bound as it stands.
    const auto number = value ? numberValue(*value) : std::nullopt;
    if (number)
        statement.bind(index, *number);
    else
        bindField(statement, index, value);
}

// The fixed row an old row stands for: its id when that is 1 to `count`.
int fixedRow(const FieldText& id, int count) {
    // Only a numeric id from 1 to count names a fixed row. With count 5, "3" gives 3, while "7", a
    // non-number or null gives 0, which callers take as a row to skip.
    const auto number = id ? numberValue(*id) : std::nullopt;
    for (int n = 1; n <= count; ++n)
        if (number && *number == n)
            return n;
    return 0;
}

}  // namespace

QSet<QString> Store::words() const {
    return guarded(path_, [&] {
        // The IS NOT NULL filter keeps rows without a word out, so every value read has text to
        // dereference. Equal words fold into one set entry.
        SQLite::Statement query(*db_, "SELECT ConText FROM contents WHERE ConText IS NOT NULL");
        QSet<QString> words;
        while (query.executeStep())
            words.insert(*fieldText(query.getColumn(0)));
        return words;
    });
}

void Store::appendRows(const std::vector<ContentRow>& rows, const Progress& progress) {
    // One prepared statement serves every row; reset() after each exec lets it be bound again. A
    // Cancelled thrown here leaves the caller's transaction uncommitted, so none of the rows
    // stays.
    SQLite::Statement insert(*db_, "INSERT INTO contents (ConText, contentkey) VALUES (?, ?)");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (progress && i % kProgressEvery == 0 && !progress(qint64(i), qint64(rows.size())))
            throw Cancelled();
        bindField(insert, 1, rows[i].conText);
        bindField(insert, 2, rows[i].contentKey);
        insert.exec();
        insert.reset();
    }
}

namespace {

// The plan's additions whose word the library has now: another program
// added it after the plan was made. Each word of the library is looked up
// in the plan as it is read, never all of them held at once.
std::vector<bool> addedMeanwhile(SQLite::Database& db, const ImportPlan& plan) {
    // taken is indexed by the addition's position in the plan. A plan without additions returns at
    // once and skips reading the library.
    std::vector<bool> taken(plan.additions().size(), false);
    if (taken.empty())
        return taken;
    SQLite::Statement query(db, "SELECT ConText FROM contents WHERE ConText IS NOT NULL");
    while (query.executeStep())
        if (const auto addition = plan.additionOf(*fieldText(query.getColumn(0))))
            taken[*addition] = true;
    return taken;
}

void insertPair(SQLite::Statement& insert, PlannedPair pair) {
    bindText(insert, 1, pair.word);
    bindText(insert, 2, pair.replacement);
    insert.exec();
    insert.reset();
}

// Appends the additions no other program added meanwhile; returns how many.
std::size_t appendAdditions(SQLite::Database& db, const ImportPlan& plan,
                            const std::vector<bool>& taken, const Progress& progress) {
    // total counts only the additions still to write, so progress runs toward that number: with 10
    // additions and 3 taken it is 7.
    const auto total = qint64(std::count(taken.begin(), taken.end(), false));
    SQLite::Statement insert(db, "INSERT INTO contents (ConText, contentkey) VALUES (?, ?)");
    std::size_t added = 0;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (taken[i])
            continue;
        // The check is keyed on added, not i, so additions skipped as taken do not move the
        // checkpoints.
        if (progress && added % kProgressEvery == 0 && !progress(qint64(added), total))
            throw Cancelled();
        insertPair(insert, plan.additions()[i]);
        ++added;
    }
    return added;
}

// Writes the plan's replacements into every row of their word, then, when
// the plan replaces, the additions another program added meanwhile. A word
// deleted meanwhile is added again: the file's pair is still wanted.
void writeReplacements(SQLite::Database& db, const ImportPlan& plan, const std::vector<bool>& taken,
                       Imported& done) {
    // The UPDATE touches every row of the word, and exec() returns how many rows it changed. A
    // result of zero means the word is no longer in the library, so the pair is inserted instead.
    SQLite::Statement update(db, "UPDATE contents SET contentkey=? WHERE ConText=? ");
    SQLite::Statement insert(db, "INSERT INTO contents (ConText, contentkey) VALUES (?, ?)");
    const auto replace = [&](PlannedPair pair) {
        bindText(update, 1, pair.replacement);
        bindText(update, 2, pair.word);
        if (update.exec() > 0) {
            // One pair counts once here, however many rows of its word were changed.
            ++done.replaced;
        } else {
            insertPair(insert, pair);
            ++done.added;
        }
        update.reset();
    };
    for (const PlannedPair pair : plan.replacements())
        replace(pair);
    // Under the Replace policy, additions another program made meanwhile are written as
    // replacements. Under Skip they stay as they are and were already counted in importPairs.
    if (plan.duplicates() == DuplicatePolicy::Replace)
        for (std::size_t i = 0; i < taken.size(); ++i)
            if (taken[i])
                replace(plan.additions()[i]);
}

}  // namespace

Imported Store::importPairs(const ImportPlan& plan, const Progress& progress) {
    return guarded(path_, [&] {
        // The check of what another program added and every write happen inside this one
        // transaction. No other write can come between them, and an exception rolls everything
        // back.
        const auto transaction = beginWrite(Wait::Long);
        Imported done;
        const std::vector<bool> taken = addedMeanwhile(*db_, plan);
        done.added = appendAdditions(*db_, plan, taken, progress);
        if (plan.duplicates() == DuplicatePolicy::Skip)
            done.skipped = std::size_t(std::count(taken.begin(), taken.end(), true));
        writeReplacements(*db_, plan, taken, done);
        transaction->commit();
        // ownChanges_ moves on only after a successful commit, so a failed import leaves the
        // revision as it was.
        ++ownChanges_;
        return done;
    });
}

void Store::requireRow(int changed, const char* table, int id) const {
    // A fixed-row UPDATE that matched nothing returns 0 and throws here. Because this happens
    // inside the caller's transaction, every write already made is rolled back with it.
    if (changed == 0)
        throw StoreError(Kind::MissingRow, path_,
                         QStringLiteral("数据表 %1 缺少 id 为 %2 的行。")
                             .arg(QString::fromLatin1(table))
                             .arg(id));
}

void Store::carryFixedRows(const LegacyLibrary& legacy) {
    // Only old rows whose id is 1 to 5 are written, each over the row with the same id. If two old
    // rows share an id, the later one's values are what stays.
    SQLite::Statement key(*db_, "UPDATE [key] SET 关键词=?, 链接=?, ppv=? WHERE id=? ");
    for (const KeyRow& row : legacy.keys) {
        if (const int id = fixedRow(row.id, 5)) {
            bindField(key, 1, row.keyword);
            bindField(key, 2, row.link);
            bindNumber(key, 3, row.ppv);
            key.bind(4, id);
            requireRow(key.exec(), "key", id);
            key.reset();
        }
    }
    SQLite::Statement seting(*db_, "UPDATE [seting] SET num=? WHERE id=? ");
    for (const SetingRow& row : legacy.settings) {
        if (const int id = fixedRow(row.id, 3)) {
            bindNumber(seting, 1, row.num);
            seting.bind(2, id);
            requireRow(seting.exec(), "seting", id);
            seting.reset();
        }
    }
}

Store::CarriedOver Store::carryOver(const LegacyLibrary& legacy, CarryOver mode) {
    return guarded(path_, [&] {
        const auto transaction = beginWrite(Wait::Long);
        CarriedOver counts;
        std::vector<ContentRow> rows;
        if (mode == CarryOver::Replace) {
            // In Replace mode the library's pairs are deleted in the same transaction, so a later
            // failure brings them back.
            db_->exec("DELETE FROM contents");
            rows = legacy.contents;
        } else {
            // seen starts with the library's words, and each old row is added to it in turn. An
            // old word already in the library, or repeated later in the old library, is skipped,
            // and its first occurrence is kept.
            SeenWords seen(words());
            for (const ContentRow& row : legacy.contents) {
                if (!seen.insert(row.conText)) {
                    ++counts.skipped;
                    continue;
                }
                rows.push_back(row);
            }
        }
        // The progress is empty, so a carry-over cannot be cancelled part way.
        appendRows(rows, {});
        counts.added = rows.size();
        carryFixedRows(legacy);
        transaction->commit();
        ++ownChanges_;
        return counts;
    });
}

void Store::createSupplied(const QString& path) {
    // This check comes first because OPEN_CREATE would also open a file that is already there, and
    // the schema would then be run against it.
    if (QFileInfo::exists(path))
        throw StoreError(Kind::Failed, path, QStringLiteral("这个位置已经有一个文件。"));
    guarded(path, [&] {
        SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(builtInSql("schema.sql"));
        // The schema is brought to this program's version before the seed rows go in.
        upgradeSchema(db);
        db.exec(builtInSql("seed.sql"));
    });
}

namespace {

QString unusedNameFor(const QString& base) {
    QString name = base;
    // The names tried are base, base.1, base.2 and so on. The isSymLink test also counts a link
    // whose target is gone as taken, since exists() follows the link and reports false.
    for (int n = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + u'.' + QString::number(n);
    return name;
}

}  // namespace

Store::LegacyReplaced Store::replaceLegacyFile(const QString& path) {
    // The old library is read before anything is created, so a failure here leaves no new file
    // behind.
    const LegacyLibrary legacy = readLegacyLibrary(path);
    const QString fresh = unusedNameFor(path + QStringLiteral(".new"));
    CarriedOver carried;
    try {
        createSupplied(fresh);
        // The Store that open() returns is a temporary that is destroyed at the end of this
        // statement, so its connection is closed before the files are renamed.
        carried = open(fresh)->carryOver(legacy, CarryOver::Replace);
    } catch (...) {
        // Any failure while building the new file removes it. The old file has not been touched
        // yet.
        QFile::remove(fresh);
        throw;
    }
    const QString kept = unusedNameFor(path + QStringLiteral(".jet"));
    // The old file is moved aside first, then the new one is moved into its place. If the second
    // move fails, the old file is renamed back, so the path again holds the old library.
    if (!QFile::rename(path, kept)) {
        QFile::remove(fresh);
        throw StoreError(Kind::ReadOnly, path,
                         QStringLiteral("旧词库无法改名保留为 %1，没有做任何改动。").arg(kept));
    }
    if (!QFile::rename(fresh, path)) {
        QFile::rename(kept, path);
        QFile::remove(fresh);
        throw StoreError(Kind::ReadOnly, path,
                         QStringLiteral("新词库无法放到这个位置，旧词库已恢复原名。"));
    }
    // In Replace mode nothing is skipped, so added equals the number of the old library's pairs.
    return {kept, carried.added};
}

}  // namespace zv::store
