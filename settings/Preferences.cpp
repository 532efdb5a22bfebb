/*
 * Reads and writes three window preferences in the store, as "1"/"0" flags or as folder text. The
 * readers swallow StoreError and return their default; the writers let it through.
 */
#include "settings/Preferences.h"

namespace zv::settings {

namespace {

const QString kRewriteByWords = QStringLiteral("rewriteByWords");
const QString kArticleFolder = QStringLiteral("articleFolder");
const QString kHighlight = QStringLiteral("highlightReplacements");

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

bool storedRewriteByWords(const store::Store& store) {
    try {
        // Only an exact "1" turns this on; a missing key or any other text reads as off.
        return store.preference(kRewriteByWords) == QStringLiteral("1");
    } catch (const store::StoreError&) {
        return false;
    }
}

void storeRewriteByWords(store::Store& store, bool byWords) {
    store.setPreference(kRewriteByWords, flag(byWords));
}

bool storedHighlight(const store::Store& store) {
    try {
        // The opposite default: anything but an exact "0", including a missing key, reads as on.
        return store.preference(kHighlight) != QStringLiteral("0");
    } catch (const store::StoreError&) {
        return true;
    }
}

void storeHighlight(store::Store& store, bool shown) {
    store.setPreference(kHighlight, flag(shown));
}

QString storedArticleFolder(const store::Store& store) {
    try {
        // A missing key gives an empty string.
        return store.preference(kArticleFolder).value_or(QString());
    } catch (const store::StoreError&) {
        return {};
    }
}

void storeArticleFolder(store::Store& store, const QString& folder) {
    store.setPreference(kArticleFolder, folder);
}

}  // namespace zv::settings
