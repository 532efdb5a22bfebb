#pragma once

// What the store's source files share about SQLite: failures turned into
// StoreError, values read as the program's text, words bound as parameters.
#include "store/Rows.h"
#include "store/StoreError.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <string>
#include <vector>

namespace zv::store::sql {

StoreError translate(const SQLite::Exception& e, const QString& path);

// Runs `body` and turns every engine failure into a StoreError for `path`.
template <typename Body>
auto guarded(const QString& path, Body&& body) {
    try {
        return body();
    } catch (const SQLite::Exception& e) {
        throw translate(e, path);
    }
}

FieldText fieldText(const SQLite::Column& column);

// SQL text built into the program (data/*.sql): the schema, its upgrades and
// the supplied rows.
std::string builtInSql(const char* name);

// Brings the first version's tables up to this program's schema: every
// upgrade script in order. The caller holds the transaction.
void upgradeSchema(SQLite::Database& db);

// Column positions by name, compared without regard to ASCII letter case as
// the engine itself compares names; -1 for a column the table lacks.
class ColumnMap {
public:
    explicit ColumnMap(const SQLite::Statement& query);
    int find(const QString& name) const;

private:
    std::vector<QString> names_;
};

FieldText valueAt(const SQLite::Statement& query, int index);

std::string utf8(const QString& text);

// Binds text, or NULL for no value.
void bindField(SQLite::Statement& statement, int index, const FieldText& value);
void bindText(SQLite::Statement& statement, int index, QStringView text);

}  // namespace zv::store::sql
