/*
 * Builds the two custom pointers from bundled XPM images, each with its hot spot given in pixels.
 */
#include "shell/Cursors.h"

#include <QPixmap>

namespace zv::shell {

QCursor penCursor() {
    return QCursor(QPixmap(QStringLiteral(":/zv/pen.xpm")), 4, 5);
}

QCursor handCursor() {
    return QCursor(QPixmap(QStringLiteral(":/zv/hand.xpm")), 12, 1);
}

}  // namespace zv::shell
