#pragma once

#include "rewrite/RewriteOptions.h"
#include "store/Store.h"

#include <QString>
#include <array>

namespace zv::settings {

// The values of the settings panel's controls: five keyword rows, the
// insertion frequency field and the three option switches.
struct PanelValues {
    std::array<QString, 5> keywords;
    std::array<QString, 5> links;
    QString frequency = QStringLiteral("20");
    std::array<bool, 3> switches{};  // strip tags, insert keywords, per clause
};

// The panel as the window's start-up leaves it: the stored `key` and `seting`
// rows applied to the initial values, a table that cannot be read skipped,
// and the frequency normalized as its field's change handling does.
PanelValues storedPanelValues(const store::Store& store);

// The options the panel's values stand for, its frequency text read as a
// number.
rewrite::RewriteOptions rewriteOptionsOf(const PanelValues& values);
// Those of the panel as the window's start-up leaves it.
rewrite::RewriteOptions storedRewriteOptions(const store::Store& store);

// What saving the panel writes: keywords and links trimmed, the frequency's
// number, the switches as 0 or 1.
store::SettingsRows rowsToSave(const PanelValues& values);

}  // namespace zv::settings
