#pragma once

#include <QString>
#include <exception>
#include <string>

namespace zv::store {

// A failure of the word library database, described for the user: which file,
// what is wrong with it, and what to do about it.
class StoreError : public std::exception {
public:
    enum class Kind {
        Missing,          // no file at the path
        Unreadable,       // the file exists but cannot be opened or read
        NotDatabase,      // not an SQLite database, or damaged
        MissingTable,     // a table the program needs is absent
        MissingColumn,    // a column the program needs is absent
        Busy,             // another program holds a lock on it
        MissingRow,       // a fixed settings row is absent
        ReadOnly,         // the file or its folder cannot be written
        UnfinishedWrite,  // a program stopped mid-write; its journal must be rolled back first
        LogUnreadable,   // a write-ahead log whose shared memory file is missing and cannot be made
        DiskFull,        // the disk (or the user's quota) has no room left
        TooNew,          // written by a newer version of the program
        OldLibraryKept,  // the old Windows program's library, left as it was at the user's word
        Failed,          // any other refusal of the engine
    };

    StoreError(Kind kind, QString path, QString detail);

    Kind kind() const { return kind_; }
    const QString& path() const { return path_; }
    // What is wrong, in one sentence.
    const QString& detail() const { return detail_; }
    // The whole text for a message box: the file, the detail and the advice.
    QString message() const;
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    Kind kind_;
    QString path_;
    QString detail_;
    std::string utf8_;
};

}  // namespace zv::store
