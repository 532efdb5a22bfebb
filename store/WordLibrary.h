#pragma once

#include "store/Rows.h"
#include "store/StoreError.h"

#include <QString>
#include <memory>
#include <vector>

namespace SQLite {
class Database;
}

namespace zv::store {

// The schema version this program writes into PRAGMA user_version.
inline constexpr int kSchemaVersion = 1;

// The one connection to the word library database data/LikeWords.db.
//
// Every statement is prepared with its words bound as parameters; no text the
// user typed is ever spliced into SQL. Every failure is thrown as a StoreError
// that names the file and what is wrong.
class WordLibrary {
public:
    // Opens an existing database for reading and writing. Never creates,
    // repairs or writes the file: a missing file, a file that is not a
    // database, and a locked file are reported as StoreError.
    static std::unique_ptr<WordLibrary> open(const QString& path);
    ~WordLibrary();

    WordLibrary(const WordLibrary&) = delete;
    WordLibrary& operator=(const WordLibrary&) = delete;

    const QString& path() const { return path_; }
    int schemaVersion() const;

    // All rows of `contents` in the order the store returns them, which is
    // the order they were added. Throws when the table or one of its columns
    // ConText, contentkey is missing.
    std::vector<ContentRow> readContents() const;
    // All rows of `key`; a missing optional column reads as null.
    std::vector<KeyRow> readKeyRows() const;
    // All rows of `seting`.
    std::vector<SetingRow> readSetingRows() const;

private:
    WordLibrary(QString path, std::unique_ptr<SQLite::Database> db);

    QString path_;
    std::unique_ptr<SQLite::Database> db_;
};

}  // namespace zv::store
