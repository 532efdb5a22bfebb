#pragma once

#include <QFont>

class QApplication;

namespace zv::shell {

// Style, fonts and font substitutions of the whole program; call once after
// the application object exists.
void applyAppearance(QApplication& app);

// 宋体 (a Song face) at a pixel size; 9 pt is 12 px and 10.5 pt is 14 px.
QFont songFont(int pixelSize, bool bold = false);

}  // namespace zv::shell
