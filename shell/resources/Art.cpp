/*
 * Loads the program's cursors, icon and splash picture from Qt resources, giving each cursor its
 * hot spot in pixels.
 */
#include "shell/resources/Art.h"

namespace zv::art {

QCursor penCursor() {
    return QCursor(QPixmap(QStringLiteral(":/zv/pen.xpm")), 4, 5);
}

QCursor handCursor() {
    return QCursor(QPixmap(QStringLiteral(":/zv/hand.xpm")), 12, 1);
}

QIcon programIcon() {
    return QIcon(QStringLiteral(":/zv/icon.png"));
}

QPixmap splashPicture() {
    return QPixmap(QStringLiteral(":/zv/splash.jpg"));
}

}  // namespace zv::art
