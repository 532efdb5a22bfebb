/*
 * Turns stored key and seting rows into ordered lists of assignments for the panel to apply; a row
 * counts only when its id is a whole number in range.
 */
#include "settings/StoredSettings.h"

#include "util/Text.h"

namespace zv::settings {

namespace {

// The whole number 1..count that a stored id names, or 0 for any other id.
std::size_t rowNumber(const store::FieldText& id, std::size_t count) {
    if (!id)
        return 0;
    const auto value = numberValue(*id);
    // An id worth 2 gives 2, while 2.5, 0 or 6 (for a count of 5) give 0.
    for (std::size_t n = 1; n <= count; ++n)
        if (value && *value == double(n))
            return n;
    return 0;
}

void assignTrimmed(std::vector<FieldAssignment>& out, KeywordValue value,
                   const store::FieldText& text) {
    // A null field adds no assignment, so an earlier row's value survives.
    if (text)
        out.push_back({value, trimSpaces(*text)});
}

}  // namespace

std::vector<FieldAssignment> keywordFieldAssignments(const std::vector<store::KeyRow>& rows) {
    using Kind = KeywordValue::Kind;
    std::vector<FieldAssignment> out;
    for (const auto& row : rows) {
        const std::size_t n = rowNumber(row.id, kKeywordRowCount);
        if (n == 0)
            continue;
        assignTrimmed(out, {Kind::Keyword, n - 1}, row.keyword);
        assignTrimmed(out, {Kind::Link, n - 1}, row.link);
        // Only row 1's ppv carries the frequency; the ppv of any other row is ignored.
        if (n == 1)
            assignTrimmed(out, {Kind::Frequency, 0}, row.ppv);
    }
    return out;
}

std::vector<SwitchAssignment> switchAssignments(const std::vector<store::SetingRow>& rows) {
    std::vector<SwitchAssignment> out;
    for (const auto& row : rows) {
        const std::size_t n = rowNumber(row.id, kSwitchCount);
        if (n == 0)
            continue;
        const auto num = row.num ? numberValue(*row.num) : std::nullopt;
        // Unlike null keyword fields, a null or unparsable num still assigns, and it turns the
        // switch off.
        out.push_back({n - 1, num && *num == 1});
    }
    return out;
}

}  // namespace zv::settings
