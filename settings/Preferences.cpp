#include "settings/Preferences.h"

namespace zv::settings {

namespace {

const QString kRewriteByWords = QStringLiteral("rewriteByWords");
const QString kArticleFolder = QStringLiteral("articleFolder");

}  // namespace

bool storedRewriteByWords(const store::Store& store) {
    try {
        return store.preference(kRewriteByWords) == QStringLiteral("1");
    } catch (const store::StoreError&) {
        return false;
    }
}

void storeRewriteByWords(store::Store& store, bool byWords) {
    store.setPreference(kRewriteByWords, byWords ? QStringLiteral("1") : QStringLiteral("0"));
}

QString storedArticleFolder(const store::Store& store) {
    try {
        return store.preference(kArticleFolder).value_or(QString());
    } catch (const store::StoreError&) {
        return {};
    }
}

void storeArticleFolder(store::Store& store, const QString& folder) {
    store.setPreference(kArticleFolder, folder);
}

}  // namespace zv::settings
