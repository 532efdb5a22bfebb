#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

// The program's own pictures.
namespace zv::art {

// The pen pointer of the windows' own surfaces, hot spot at its tip (4, 5).
QCursor penCursor();
// The hand pointer of the two banners, hot spot at the finger tip (12, 1).
QCursor handCursor();
QIcon programIcon();
// The 276 x 185 picture of the splash window.
QPixmap splashPicture();

}  // namespace zv::art
