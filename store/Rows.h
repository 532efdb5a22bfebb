#pragma once

#include <QString>
#include <optional>

namespace zv::store {

// One stored value in the text form the program compares and shows: integers
// in decimal, reals in general form ("20", "2.5"), text as stored; a null
// value is no text at all.
using FieldText = std::optional<QString>;

// A row of `contents`: an original word and its replacement, as stored.
struct ContentRow {
    FieldText conText;
    FieldText contentKey;
};

// A row of `key`: keyword row `id` with its keyword, link and frequency.
struct KeyRow {
    FieldText id;
    FieldText keyword;  // 关键词
    FieldText link;     // 链接
    FieldText ppv;
};

// A row of `seting`: option switch `id` and its value `num`.
struct SetingRow {
    FieldText id;
    FieldText num;
};

}  // namespace zv::store
