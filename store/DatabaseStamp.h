#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace zv::store {

// What tells one stored state of a database file from another without
// reading its rows: the file's identity, size and times, the change counter
// and schema cookie that SQLite keeps in its header, and the same of its
// write-ahead log when that holds any frames. Any write to the file, by this
// program or any other, moves at least one of them; so a copy of data made
// from the file is current exactly while the stamp it was made under is.
struct DatabaseStamp {
    std::array<std::uint64_t, 12> values{};
    friend bool operator==(const DatabaseStamp&, const DatabaseStamp&) = default;
};

// The stamp of the database at `path` now, or nothing when it cannot be
// read: the caller then has no current copy.
std::optional<DatabaseStamp> stampOf(const QString& path);

}  // namespace zv::store
