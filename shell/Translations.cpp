/*
 * Sets Chinese as the default locale and installs Qt's qtbase translation. It tries the program
 * folder's translations first and Qt's own folder second; the first folder that loads wins.
 */
#include "shell/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace zv::shell {

bool installChineseTranslations(QCoreApplication& app, const QString& programFolder) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    auto* translator = new QTranslator(&app);
    for (const QString& folder : {QString(programFolder + u"/translations"),
                                  QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return true;
        }
    }
    // Owned by app but never installed, so it is deleted here.
    delete translator;
    return false;
}

}  // namespace zv::shell
