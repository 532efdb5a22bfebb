#include "shell/SplashWindow.h"

#include "platform/FirstRun.h"
#include "shell/resources/Art.h"
#include "util/ProgramFolder.h"
#include "util/Twips.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>

namespace zv::shell {

SplashWindow::SplashWindow(const QString& programFolder, Messages& messages,
                           std::function<void()> showMainWindow, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      showMainWindow_(std::move(showMainWindow)) {
    setObjectName(QStringLiteral("Form5"));
    // Closing the splash window must not end the program: the main window
    // is shown right after it closes.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(pixels(4140), pixels(2775));
    setCursor(art::penCursor());
    auto* picture = new QLabel(this);
    picture->setPixmap(art::splashPicture());
    picture->setGeometry(rect());

    mainWindowTimer_ = new QTimer(this);
    mainWindowTimer_->setObjectName(QStringLiteral("Timer1"));
    mainWindowTimer_->setInterval(100);
    mainWindowTimer_->setSingleShot(true);  // it ticks exactly once, even while a message box waits
    connect(mainWindowTimer_, &QTimer::timeout, this, &SplashWindow::showMainWindowOnce);

    // The load: runs before the window shows. An installed program's menu
    // entry and icons came with its package.
    if (!isInstalled(programFolder))
        platform::registerComponentsOnFirstRun(programFolder, messages);
    mainWindowTimer_->start();
}

void SplashWindow::showMainWindowOnce() {
    showMainWindow_();
    mainWindowTimer_->stop();
}

}  // namespace zv::shell
