#include "shell/Appearance.h"

#include <QApplication>
#include <QStyleFactory>

namespace zv::shell {

namespace {
const QString kSong = QStringLiteral("宋体");
const QString kInterfaceFamily = QStringLiteral("WenQuanYi Micro Hei");
}  // namespace

void applyAppearance(QApplication& app) {
    // 宋体 is a Windows font; these are the Song faces Linux has in its place.
    QFont::insertSubstitutions(kSong, {QStringLiteral("AR PL UMing CN"), QStringLiteral("SimSun"),
                                       QStringLiteral("Noto Serif CJK SC")});
    QFont::insertSubstitutions(kInterfaceFamily, {QStringLiteral("Noto Sans CJK SC"),
                                                  QStringLiteral("Droid Sans Fallback")});
    // Fusion draws the layout's background colours as given on every desktop.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(kInterfaceFamily);
    font.setPixelSize(12);
    app.setFont(font);
}

QFont songFont(int pixelSize, bool bold) {
    QFont font(kSong);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

}  // namespace zv::shell
