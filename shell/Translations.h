#pragma once

#include <QString>

class QCoreApplication;

namespace zv::shell {

// Makes Qt's own texts (message box buttons, context menus, file and progress
// dialogs) Simplified Chinese whatever the user's locale: Qt's translation
// qtbase_zh_CN.qm from the program folder's translations/ or from Qt's own
// translations folder. Without the file the texts stay English, silently.
// Returns whether a translation was installed.
bool installChineseTranslations(QCoreApplication& app, const QString& programFolder);

}  // namespace zv::shell
