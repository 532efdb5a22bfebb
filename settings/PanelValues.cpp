/*
 * Builds the settings panel's values from the stored key and seting rows, then turns them into
 * rewrite options or into rows to save. Both conversions read the frequency text through
 * frequencyValue.
 */
#include "settings/PanelValues.h"

#include "settings/Frequency.h"
#include "settings/StoredSettings.h"
#include "util/Text.h"

namespace zv::settings {

namespace {

// The Frequency kind ignores row; at() throws std::out_of_range for a row past 4.
QString& valueOf(PanelValues& values, KeywordValue value) {
    switch (value.kind) {
        case KeywordValue::Kind::Keyword:
            return values.keywords.at(value.row);
        case KeywordValue::Kind::Link:
            return values.links.at(value.row);
        case KeywordValue::Kind::Frequency:
            break;
    }
    return values.frequency;
}

}  // namespace

PanelValues storedPanelValues(const store::Store& store) {
    PanelValues values;
    try {
        for (const auto& assignment : keywordFieldAssignments(store.readKeyRows()))
            valueOf(values, assignment.value) = assignment.text;
    } catch (const store::StoreError&) {
    }
    try {
        for (const auto& assignment : switchAssignments(store.readSetingRows()))
            values.switches.at(assignment.index) = assignment.checked;
    } catch (const store::StoreError&) {
    }
    // Done after the stored ppv is applied: a stored "0.5" becomes "1", and the initial "20" stays
    // as it is.
    values.frequency = normalizedFrequency(values.frequency);
    return values;
}

rewrite::RewriteOptions rewriteOptionsOf(const PanelValues& values) {
    rewrite::RewriteOptions options;
    options.stripTags = values.switches[0];
    options.insertKeywords = values.switches[1];
    options.perClause = values.switches[2];
    // Keyword i is paired with link i by index.
    for (std::size_t i = 0; i < options.keywords.size(); ++i)
        options.keywords[i] = {values.keywords[i], values.links[i]};
    options.frequency = frequencyValue(values.frequency);
    return options;
}

rewrite::RewriteOptions storedRewriteOptions(const store::Store& store) {
    return rewriteOptionsOf(storedPanelValues(store));
}

store::SettingsRows rowsToSave(const PanelValues& values) {
    store::SettingsRows rows;
    for (std::size_t i = 0; i < rows.keywords.size(); ++i) {
        rows.keywords[i] = trimSpaces(values.keywords[i]);
        rows.links[i] = trimSpaces(values.links[i]);
    }
    // The number is saved, not the text: a field reading "12abc" saves 12.
    rows.ppv = frequencyValue(values.frequency);
    for (std::size_t i = 0; i < rows.switches.size(); ++i)
        rows.switches[i] = values.switches[i] ? 1 : 0;
    return rows;
}

}  // namespace zv::settings
