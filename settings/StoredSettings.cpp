#include "settings/StoredSettings.h"

#include "util/Text.h"

namespace zv::settings {

namespace {

// The whole number 1..count that a stored id names, or 0 for any other id.
int rowNumber(const store::FieldText& id, int count) {
    if (!id)
        return 0;
    const auto value = numberValue(*id);
    for (int n = 1; n <= count; ++n)
        if (value && *value == n)
            return n;
    return 0;
}

void assignTrimmed(std::vector<FieldAssignment>& out, const char16_t* field,
                   const store::FieldText& value) {
    if (value)
        out.push_back({QString::fromUtf16(field), trimSpaces(*value)});
}

}  // namespace

std::vector<FieldAssignment> keywordFieldAssignments(const std::vector<store::KeyRow>& rows) {
    std::vector<FieldAssignment> out;
    for (const auto& row : rows) {
        const int n = rowNumber(row.id, static_cast<int>(kKeywordRows.size()));
        if (n == 0)
            continue;
        assignTrimmed(out, kKeywordRows[n - 1].keyword, row.keyword);
        assignTrimmed(out, kKeywordRows[n - 1].link, row.link);
        if (n == 1)
            assignTrimmed(out, kFrequencyField, row.ppv);
    }
    return out;
}

std::vector<SwitchAssignment> switchAssignments(const std::vector<store::SetingRow>& rows) {
    std::vector<SwitchAssignment> out;
    for (const auto& row : rows) {
        const int n = rowNumber(row.id, static_cast<int>(kSwitches.size()));
        if (n == 0)
            continue;
        const auto num = row.num ? numberValue(*row.num) : std::nullopt;
        out.push_back({QString::fromUtf16(kSwitches[n - 1]), num && *num == 1});
    }
    return out;
}

}  // namespace zv::settings
