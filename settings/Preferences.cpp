#include "settings/Preferences.h"

namespace zv::settings {

namespace {

const QString kRewriteByWords = QStringLiteral("rewriteByWords");

}  // namespace

bool storedRewriteByWords(const store::WordLibrary& library) {
    try {
        return library.preference(kRewriteByWords) == QStringLiteral("1");
    } catch (const store::StoreError&) {
        return false;
    }
}

void storeRewriteByWords(store::WordLibrary& library, bool byWords) {
    library.setPreference(kRewriteByWords, byWords ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace zv::settings
