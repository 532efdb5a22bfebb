#include "shell/Form5.h"

#include "platform/FirstRun.h"
#include "shell/resources/Art.h"
#include "util/Twips.h"

#include <QLabel>
#include <QPixmap>
#include <QTimer>

namespace zv::shell {

Form5::Form5(const QString& programFolder, Messages& messages, std::function<void()> showMainWindow,
             QWidget* parent)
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

    timer1_ = new QTimer(this);
    timer1_->setObjectName(QStringLiteral("Timer1"));
    timer1_->setInterval(100);
    timer1_->setSingleShot(true);  // it ticks exactly once, even while a message box waits
    connect(timer1_, &QTimer::timeout, this, &Form5::onTimer1);

    // The load: runs before the window shows.
    platform::registerComponentsOnFirstRun(programFolder, messages);
    timer1_->start();
}

void Form5::onTimer1() {
    showMainWindow_();
    timer1_->stop();
}

}  // namespace zv::shell
