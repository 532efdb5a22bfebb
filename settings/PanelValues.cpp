#include "settings/PanelValues.h"

#include "settings/Frequency.h"
#include "settings/StoredSettings.h"
#include "util/Text.h"

namespace zv::settings {

namespace {

QString* fieldOf(PanelValues& values, const QString& name) {
    for (std::size_t i = 0; i < kKeywordRows.size(); ++i) {
        if (name == QStringView(kKeywordRows[i].keyword))
            return &values.keywords[i];
        if (name == QStringView(kKeywordRows[i].link))
            return &values.links[i];
    }
    return name == QStringView(kFrequencyField) ? &values.frequency : nullptr;
}

}  // namespace

PanelValues storedPanelValues(const store::WordLibrary& library) {
    PanelValues values;
    try {
        for (const auto& assignment : keywordFieldAssignments(library.readKeyRows()))
            if (QString* field = fieldOf(values, assignment.field))
                *field = assignment.text;
    } catch (const store::StoreError&) {
    }
    try {
        for (const auto& assignment : switchAssignments(library.readSetingRows()))
            for (std::size_t i = 0; i < kSwitches.size(); ++i)
                if (assignment.checkBox == QStringView(kSwitches[i]))
                    values.switches[i] = assignment.checked;
    } catch (const store::StoreError&) {
    }
    values.frequency = normalizedFrequency(values.frequency);
    return values;
}

store::SettingsRows rowsToSave(const PanelValues& values) {
    store::SettingsRows rows;
    for (std::size_t i = 0; i < rows.keywords.size(); ++i) {
        rows.keywords[i] = trimSpaces(values.keywords[i]);
        rows.links[i] = trimSpaces(values.links[i]);
    }
    rows.ppv = frequencyValue(values.frequency);
    for (std::size_t i = 0; i < rows.switches.size(); ++i)
        rows.switches[i] = values.switches[i] ? 1 : 0;
    return rows;
}

}  // namespace zv::settings
