// The banner line of the main window: two scrolling texts whose texts and
// links an announcement page can replace, green under the pointer, opening
// their link when clicked.
#include "shell/MainWindow.h"
#include "web/Banners.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QThreadPool>
#include <QTimer>

namespace zv::shell {

namespace {

void setTextColour(QLabel* label, QColor colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

}  // namespace

void MainWindow::connectBannerHandlers() {
    connect(ui_.bannerScrollTimer, &QTimer::timeout, this, &MainWindow::scrollBanners);
    connect(ui_.firstNoticeReadTimer, &QTimer::timeout, this, &MainWindow::firstNoticeRead);
    connect(ui_.secondNoticeReadTimer, &QTimer::timeout, this, &MainWindow::secondNoticeRead);
    setMouseTracking(true);
    for (QLabel* banner : {ui_.noticeBanner, ui_.adBanner}) {
        banner->setMouseTracking(true);
        banner->installEventFilter(this);
    }
}

void MainWindow::scrollBanners() {
    banners_.noticeText = web::rotated(banners_.noticeText);
    ui_.noticeBanner->setText(banners_.noticeText);
    banners_.adText = web::rotated(banners_.adText);
    ui_.adBanner->setText(banners_.adText);
}

void MainWindow::firstNoticeRead() {
    readAnnouncement();
    ui_.firstNoticeReadTimer->stop();
}

void MainWindow::secondNoticeRead() {
    readAnnouncement();
    ui_.secondNoticeReadTimer->stop();
}

// The page is read off the window's thread, so a slow server never holds up
// the window; the result comes back to this thread, and is dropped if the
// window has gone meanwhile.
void MainWindow::readAnnouncement() {
    const QString address = web::announcementAddress();
    if (address.isEmpty() || !context_.makeHttpClient)
        return;
    std::shared_ptr<web::HttpClient> client = context_.makeHttpClient(closing_);
    QPointer<MainWindow> window(this);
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

void MainWindow::applyAnnouncement(const QString& page) {
    try {
        banners_ = web::loadAnnouncement(page, caption(), banners_);
    } catch (const std::exception&) {
        // A page the tag stripping cannot handle is no announcement.
    }
}

void MainWindow::openNoticeLink() {
    openLink(banners_.noticeLink);
}

void MainWindow::openAdLink() {
    openLink(banners_.adLink);
}

// Only an absolute http or https address goes to the browser; anything else
// a page might put there is ignored.
void MainWindow::openLink(const QString& link) {
    if (const auto url = web::openableLink(link); url && context_.openUrl)
        context_.openUrl(*url);
}

bool MainWindow::bannerEvent(QObject* watched, QEvent* event) {
    auto* banner = qobject_cast<QLabel*>(watched);
    if (event->type() == QEvent::MouseMove) {
        setTextColour(banner, QColor(0, 128, 0));
        return true;  // not on to the window's surface, which would undo it
    } else if (event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
               banner->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        banner == ui_.noticeBanner ? openNoticeLink() : openAdLink();
        return true;
    }
    return false;
}

// Only the window's own surface counts, not a control that passed the move on.
void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (!childAt(event->position().toPoint())) {
        const QColor normal = palette().color(QPalette::ButtonText);
        for (QLabel* banner : {ui_.noticeBanner, ui_.adBanner})
            setTextColour(banner, normal);
    }
    QWidget::mouseMoveEvent(event);
}

}  // namespace zv::shell
