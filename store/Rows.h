#pragma once

#include <QString>
#include <array>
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

// What saving the settings writes: keyword and link of `key` rows 1 to 5
// (trimmed), `ppv` of row 1, and `num` of `seting` rows 1 to 3.
struct SettingsRows {
    std::array<QString, 5> keywords;
    std::array<QString, 5> links;
    double ppv = 20;
    std::array<int, 3> switches{};
    friend bool operator==(const SettingsRows&, const SettingsRows&) = default;
};

}  // namespace zv::store
