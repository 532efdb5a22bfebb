#pragma once

#include "store/Rows.h"

#include <QString>
#include <stdexcept>
#include <vector>

// The word library of the old Windows program: a Jet 4 (Access 2000-2003)
// file holding the tables `contents`, `key` and `seting`, with a database
// password and possibly its pages encoded. It is read with libmdb, opened
// read-only and never changed.
namespace zv::store {

struct LegacyLibrary {
    std::vector<ContentRow> contents;  // in stored order
    std::vector<KeyRow> keys;
    std::vector<SetingRow> settings;
};

// The old file cannot be read, or not exactly; nothing was carried over.
class LegacyError : public std::runtime_error {
public:
    LegacyError(QString path, QString detail);
    // The whole text for the user: the file, what is wrong, what to do.
    QString message() const;
    const QString& detail() const { return detail_; }

private:
    QString path_;
    QString detail_;
};

// Whether the file starts as a Jet (Access) database does.
bool isJetDatabase(const QString& path);

// Every row of the three tables, each value exactly as stored: NULL and empty
// text told apart, line breaks and characters beyond the Basic Multilingual
// Plane kept, text of any length. A value that cannot be read exactly stops
// the reading with a LegacyError that names its table, row and column.
LegacyLibrary readLegacyLibrary(const QString& path);

}  // namespace zv::store
