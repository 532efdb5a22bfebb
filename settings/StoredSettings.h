#pragma once

#include "store/Rows.h"

#include <QString>
#include <cstddef>
#include <vector>

// How the stored rows of `key` and `seting` map onto the settings panel, in
// rows and values: keyword row i, switch i. Which control shows a value is the
// window's business, so the same rules serve the window and the command line.
namespace zv::settings {

// Keyword rows 1 to 5 of `key`, switches 1 to 3 of `seting`.
inline constexpr std::size_t kKeywordRowCount = 5;
inline constexpr std::size_t kSwitchCount = 3;
inline constexpr const char16_t* kInitialFrequency = u"20";

// One value of the keyword part of the panel: keyword row `row`'s keyword
// or link (rows count from 0), or the insertion frequency, which keyword row
// 1 carries as `ppv`.
struct KeywordValue {
    enum class Kind { Keyword, Link, Frequency };
    Kind kind;
    std::size_t row = 0;
    friend bool operator==(const KeywordValue&, const KeywordValue&) = default;
};

struct FieldAssignment {
    KeywordValue value;
    QString text;
    friend bool operator==(const FieldAssignment&, const FieldAssignment&) = default;
};

// Switch `index` (from 0): strip tags, insert keywords, per clause.
struct SwitchAssignment {
    std::size_t index;
    bool checked;
    friend bool operator==(const SwitchAssignment&, const SwitchAssignment&) = default;
};

// The writes that loading the `key` rows makes, in the order the rows come:
// rows whose trimmed id is 1 to 5 set their keyword and link (row 1 also the
// frequency) to the trimmed values; a null value leaves its value alone;
// other ids are ignored; of two rows with one id the later wins.
std::vector<FieldAssignment> keywordFieldAssignments(const std::vector<store::KeyRow>& rows);

// The switch writes that loading the `seting` rows makes: rows 1 to 3 set
// their switch, on only when the trimmed num is the number 1.
std::vector<SwitchAssignment> switchAssignments(const std::vector<store::SetingRow>& rows);

}  // namespace zv::settings
