#pragma once

#include "store/ContentTable.h"
#include "store/LegacyLibrary.h"
#include "store/Rows.h"
#include "store/StoreError.h"
#include "store/WordImport.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
class Statement;
class Transaction;
}  // namespace SQLite

namespace zv::store {

// The schema version this program writes into PRAGMA user_version. A file
// of an older version is upgraded (upgrade()); one of a newer version is
// refused, untouched.
inline constexpr int kSchemaVersion = 2;

// The files SQLite keeps for the database at `path`: the file itself, its
// rollback journal, its write-ahead log and the log's shared memory. None of
// them may ever be written by anything but SQLite: a report written as the
// journal would be played back into the library as a hot journal.
QStringList databaseFiles(const QString& path);

// The one connection to the word library database data/LikeWords.db.
//
// Every statement is prepared with its words bound as parameters; no text the
// user typed is ever spliced into SQL. Every failure is thrown as a StoreError
// that names the file and what is wrong.
class Store {
public:
    // A ReadOnly connection never changes the stored data. It may still let
    // SQLite finish what another program left: roll back a write that program
    // did not complete, or fold a write-ahead log back into the file.
    enum class Access { ReadWrite, ReadOnly };

    // Which state of the stored data a reader saw; it differs after any
    // change by this connection or another one.
    struct Revision {
        std::uint64_t connection = 0;   // each opened connection has its own number
        std::int64_t dataVersion = -1;  // moved on by other connections' commits
        std::uint64_t ownChanges = 0;   // moved on by this connection's writes
        friend bool operator==(const Revision&, const Revision&) = default;
    };

    // Opens an existing database. Never creates the file, and changes its data
    // only through the write operations: a missing or unreachable file, a file
    // that is not a database, a locked file and an unfinished write that
    // cannot be rolled back are reported as StoreError.
    static std::unique_ptr<Store> open(const QString& path, Access access = Access::ReadWrite);
    ~Store();

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const QString& path() const { return path_; }
    int schemaVersion() const;
    // Brings a file of an older schema up to this program's, in one
    // transaction: whole or not at all. Does nothing to a current file.
    void upgrade();
    Revision revision() const;

    // All rows of `contents` in the order the store returns them, which is
    // the order they were added. Throws when the table or one of its columns
    // ConText, contentkey is missing.
    std::vector<ContentRow> readContents() const;
    // The same rows packed into one pool of text, for reading in bulk.
    ContentTable readContentTable() const;
    // All rows of `key`; a missing optional column reads as null.
    std::vector<KeyRow> readKeyRows() const;
    // All rows of `seting`.
    std::vector<SetingRow> readSetingRows() const;

    // Each write below is one transaction: it happens whole or not at all.

    // Adds the pair unless a row with this original word exists already
    // (compared by the engine's own equality of text). Returns that first
    // existing row, or nothing when the pair was added.
    std::optional<ContentRow> addWord(const QString& word, const QString& replacement);
    // Sets the replacement of every row whose original word is `word` (a null
    // word matches the rows without one). Returns how many rows changed.
    int modifyWord(const FieldText& word, const QString& replacement);
    // Deletes every row whose original word is `word`; returns how many.
    int deleteWord(const FieldText& word);
    // Writes `key` rows 1 to 5 and `seting` rows 1 to 3. A missing row is a
    // StoreError and nothing is written.
    void saveSettings(const SettingsRows& rows);

    // Every original word the library holds (rows without one left out).
    QSet<QString> words() const;

    // Protected words (保护词), in the order they were added; a file not yet
    // upgraded has none.
    QStringList protectedWords() const;
    // Adds the words that are not there yet (empty ones never), upgrading
    // the file first; returns how many were added.
    int addProtectedWords(const QStringList& words);
    // Removes those of the words that are there; returns how many.
    int removeProtectedWords(const QStringList& words);

    // A choice of the program kept in the file, or nothing when never made
    // (or the file is not yet upgraded).
    std::optional<QString> preference(const QString& name) const;
    // Keeps a choice, upgrading the file first.
    void setPreference(const QString& name, const QString& value);
    // Writes an import plan: its additions at the end, in order, and its
    // replacements into every row of their word. The words are read again
    // inside the write, so that a word another program added since the plan
    // is a duplicate, as the plan's policy says. A Cancelled from the
    // progress leaves the library as it was.
    Imported importPairs(const ImportPlan& plan, const Progress& progress = {});

    enum class CarryOver {
        Add,      // the old pairs after the library's own, words it has skipped
        Replace,  // the old pairs in place of all of the library's own
    };
    struct CarriedOver {
        std::size_t added = 0;
        std::size_t skipped = 0;
    };
    // Carries the old program's library over: its word pairs as the mode says
    // (values exactly as stored, NULL included), and its keyword rows 1 to 5
    // and switch rows 1 to 3 over the fixed rows.
    CarriedOver carryOver(const LegacyLibrary& legacy, CarryOver mode);

    // Makes a new library at `path`, as the program is supplied with it.
    // Throws StoreError; a file already there is refused.
    static void createSupplied(const QString& path);

    struct LegacyReplaced {
        QString kept;       // the old file's new name
        std::size_t pairs;  // the word pairs carried over
    };
    // Turns the old program's library at `path` into one of this program's
    // in its place: a new library, as supplied, with all the old rows carried
    // over. The old file is kept beside it under a new name (LikeWords.db.jet,
    // then .jet.1 and so on; never one that exists). On any failure the old
    // file stays where it was, untouched. Throws LegacyError or StoreError.
    static LegacyReplaced replaceLegacyFile(const QString& path);

private:
    Store(QString path, std::unique_ptr<SQLite::Database> db);
    void forEachContentRow(
        const std::function<void(const FieldText&, const FieldText&)>& onRow) const;
    // Starts a transaction that writes: it waits for other writers first,
    // so that what it reads is what it writes over. A bulk write waits
    // longer, as another program's may take a while.
    enum class Wait { Short, Long };
    std::unique_ptr<SQLite::Transaction> beginWrite(Wait wait = Wait::Short);
    // Runs one changing statement in its own transaction; returns the rows changed.
    int changeRows(const char* statement, const std::function<void(SQLite::Statement&)>& bind);
    void appendRows(const std::vector<ContentRow>& rows, const Progress& progress);
    void carryFixedRows(const LegacyLibrary& legacy);
    // Throws a StoreError naming the fixed row that a write found missing.
    void requireRow(int changed, const char* table, int id) const;

    // The schema version, read again only while below this program's: a
    // version never goes down, so a current file needs no more reading.
    int knownVersion() const;

    QString path_;
    std::unique_ptr<SQLite::Database> db_;
    mutable int knownVersion_ = 0;
    std::uint64_t ownChanges_ = 0;
    std::uint64_t connection_;
};

}  // namespace zv::store
