#pragma once

#include "store/Rows.h"

#include <QString>
#include <array>
#include <vector>

// How the stored rows of `key` and `seting` map onto the controls of the
// settings panel. Controls are named by their object names, so the same rules
// serve the window and the command line.
namespace zv::settings {

struct KeywordRowFields {
    const char16_t* keyword;
    const char16_t* link;
};

// Keyword rows 1 to 5 of `key`: the keyword field and the link field of each.
inline constexpr std::array<KeywordRowFields, 5> kKeywordRows{{
    {u"Text1", u"Text2"},
    {u"Text3", u"Text5"},
    {u"Text6", u"Text7"},
    {u"Text8", u"Text9"},
    {u"Text10", u"Text11"},
}};
// The insertion frequency, carried by keyword row 1 as `ppv`.
inline constexpr const char16_t* kFrequencyField = u"Text12";
inline constexpr const char16_t* kInitialFrequency = u"20";
// Option switches 1 to 3 of `seting`: strip tags, insert keywords, per clause.
inline constexpr std::array<const char16_t*, 3> kSwitches{u"Check1", u"Check2", u"Check3"};

struct FieldAssignment {
    QString field;
    QString text;
    friend bool operator==(const FieldAssignment&, const FieldAssignment&) = default;
};

struct SwitchAssignment {
    QString checkBox;
    bool checked;
    friend bool operator==(const SwitchAssignment&, const SwitchAssignment&) = default;
};

// The field writes that loading the `key` rows makes, in the order the rows
// come: rows whose trimmed id is 1 to 5 fill their keyword and link fields
// (row 1 also the frequency) from the trimmed values; a null value leaves its
// field alone; other ids are ignored; of two rows with one id the later wins.
std::vector<FieldAssignment> keywordFieldAssignments(const std::vector<store::KeyRow>& rows);

// The check box writes that loading the `seting` rows makes: rows 1 to 3 set
// their switch, checked only when the trimmed num is the number 1.
std::vector<SwitchAssignment> switchAssignments(const std::vector<store::SetingRow>& rows);

}  // namespace zv::settings
