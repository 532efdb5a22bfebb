// The banner line of the main window: two scrolling texts whose texts and
// links an announcement page can replace, green under the pointer, opening
// their link when clicked.
#include "shell/Form1.h"
#include "web/Banners.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QThreadPool>
#include <QTimer>

namespace zv::shell {

namespace {

enum TimerIndex { kTimer1 = 0, kTimer2 = 1, kTimer7 = 6 };

void setTextColour(QLabel* label, QColor colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

void Form1::connectBannerHandlers() {
    connect(ui_.timers[kTimer1], &QTimer::timeout, this, &Form1::Timer1_Timer);
    connect(ui_.timers[kTimer7], &QTimer::timeout, this, &Form1::Timer7_Timer);
    connect(ui_.timers[kTimer2], &QTimer::timeout, this, &Form1::Timer2_Timer);
    setMouseTracking(true);
    for (QLabel* banner : {ui_.Label4, ui_.Label6}) {
        banner->setMouseTracking(true);
        banner->installEventFilter(this);
    }
}

void Form1::Timer1_Timer() {
    banners_.noticeText = web::rotated(banners_.noticeText);
    ui_.Label4->setText(banners_.noticeText);
    banners_.adText = web::rotated(banners_.adText);
    ui_.Label6->setText(banners_.adText);
}

void Form1::Timer7_Timer() {
    readAnnouncement();
    ui_.timers[kTimer7]->stop();
}

void Form1::Timer2_Timer() {
    readAnnouncement();
    ui_.timers[kTimer2]->stop();
}

// The page is read off the window's thread, so a slow server never holds up
// the window; the result comes back to this thread, and is dropped if the
// window has gone meanwhile.
void Form1::readAnnouncement() {
    const QString address = web::announcementAddress();
    if (address.isEmpty() || !context_.makeHttpClient)
        return;
    std::shared_ptr<web::HttpClient> client = context_.makeHttpClient(closing_);
    QPointer<Form1> window(this);
    QThreadPool::globalInstance()->start([client, address, window] {
        const QString page = web::getHTTPPage(*client, address);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)  // the program is ending
            return;
        QMetaObject::invokeMethod(
            app,
            [window, page] {
                if (window)
                    window->applyAnnouncement(page);
            },
            Qt::QueuedConnection);
    });
}

void Form1::applyAnnouncement(const QString& page) {
    try {
        banners_ = web::loadAnnouncement(page, windowTitle(), banners_);
    } catch (const std::exception&) {
        // A page the tag stripping cannot handle is no announcement.
    }
}

void Form1::Label4_Click() {
    openLink(banners_.noticeLink);
}

void Form1::Label6_Click() {
    openLink(banners_.adLink);
}

// Only an absolute http or https address goes to the browser; anything else
// a page might put there is ignored.
void Form1::openLink(const QString& link) {
    if (const auto url = web::openableLink(link); url && context_.openUrl)
        context_.openUrl(*url);
}

bool Form1::bannerEvent(QObject* watched, QEvent* event) {
    auto* banner = qobject_cast<QLabel*>(watched);
    if (event->type() == QEvent::MouseMove) {
        setTextColour(banner, QColor(0, 128, 0));
        return true;  // not on to the window's surface, which would undo it
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
               banner->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        banner == ui_.Label4 ? Label4_Click() : Label6_Click();
        return true;
    }
    return false;
}

// Only the window's own surface counts, not a control that passed the move on.
void Form1::mouseMoveEvent(QMouseEvent* event) {
    if (!childAt(event->position().toPoint())) {
        const QColor normal = palette().color(QPalette::ButtonText);
        for (QLabel* banner : {ui_.Label4, ui_.Label6})
            setTextColour(banner, normal);
    }
    QWidget::mouseMoveEvent(event);
}

}  // namespace zv::shell
