#pragma once

#include <QCursor>

namespace zv::shell {

// The pen pointer of the windows' own surfaces, hot spot at its tip (4, 5).
QCursor penCursor();
// The hand pointer of the two banners, hot spot at the finger tip (12, 1).
QCursor handCursor();

}  // namespace zv::shell
