#include "settings/Preferences.h"

namespace zv::settings {

namespace {

const QString kRewriteByWords = QStringLiteral("rewriteByWords");
const QString kArticleFolder = QStringLiteral("articleFolder");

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

QString storedArticleFolder(const store::WordLibrary& library) {
    try {
        return library.preference(kArticleFolder).value_or(QString());
    } catch (const store::StoreError&) {
        return {};
    }
}

void storeArticleFolder(store::WordLibrary& library, const QString& folder) {
    library.setPreference(kArticleFolder, folder);
}

}  // namespace zv::settings
