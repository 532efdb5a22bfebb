// The banner line of the main window: two scrolling texts whose texts and
// links an announcement page can replace, green under the pointer, opening
// their link when clicked.
#include "shell/BannerLine.h"

#include "shell/Layout.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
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

BannerLine::BannerLine(QWidget* window, QString caption, const AppContext& context)
    : QObject(window), window_(window), caption_(std::move(caption)), context_(context) {
    buildControls();
    connect(ui_.scrollTimer, &QTimer::timeout, this, &BannerLine::scrollBanners);
    connect(ui_.firstNoticeReadTimer, &QTimer::timeout, this, &BannerLine::firstNoticeRead);
    connect(ui_.secondNoticeReadTimer, &QTimer::timeout, this, &BannerLine::secondNoticeRead);
    // The window's own surface turns the banners back.
    window_->setMouseTracking(true);
    window_->installEventFilter(this);
    for (QLabel* banner : {ui_.noticeBanner, ui_.adBanner}) {
        banner->setMouseTracking(true);
        banner->installEventFilter(this);
    }
}

BannerLine::~BannerLine() {
    closing_->store(true);  // also when the program ends without closing the window
}

void BannerLine::buildControls() {
    using layout::placed;
    auto& c = ui_;
    c.noticeLabel =
        placed(new QLabel(QStringLiteral("公告："), window_), "Label7", {2199, 8370, 544, 210});
    c.noticeBanner = layout::banner(window_, "Label4", web::noticeCaption(),
                                    {2760, 8366, 4530, 180}, QColor(255, 224, 192));
    c.adLabel =
        placed(new QLabel(QStringLiteral("广告："), window_), "Label9", {7388, 8366, 615, 216});
    c.adBanner = layout::banner(window_, "Label6", web::adCaption(), {8040, 8366, 4650, 180},
                                QColor(255, 192, 192));
    c.scrollTimer = layout::timer(this, "Timer1", 300, true, false);
    c.secondNoticeReadTimer = layout::timer(this, "Timer2", 33000, true, true);
    c.firstNoticeReadTimer = layout::timer(this, "Timer7", 5000, true, true);
}

void BannerLine::scrollBanners() {
    banners_.noticeText = web::rotated(banners_.noticeText);
    ui_.noticeBanner->setText(banners_.noticeText);
    banners_.adText = web::rotated(banners_.adText);
    ui_.adBanner->setText(banners_.adText);
}

void BannerLine::firstNoticeRead() {
    readAnnouncement();
    ui_.firstNoticeReadTimer->stop();
}

void BannerLine::secondNoticeRead() {
    readAnnouncement();
    ui_.secondNoticeReadTimer->stop();
}

// The page is read off the window's thread, so a slow server never holds up
// the window; the result comes back to this thread, and is dropped if the
// banner line has gone meanwhile.
void BannerLine::readAnnouncement() {
    const QString address = web::announcementAddress();
    if (address.isEmpty() || !context_.makeHttpClient)
        return;
    std::shared_ptr<web::HttpClient> client = context_.makeHttpClient(closing_);
    QPointer<BannerLine> line(this);
    QThreadPool::globalInstance()->start([client, address, line] {
        const QString page = web::getHTTPPage(*client, address);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)  // the program is ending
            return;
        QMetaObject::invokeMethod(
            app,
            [line, page] {
                if (line)
                    line->applyAnnouncement(page);
            },
            Qt::QueuedConnection);
    });
}

void BannerLine::applyAnnouncement(const QString& page) {
    try {
        banners_ = web::loadAnnouncement(page, caption_, banners_);
    } catch (const std::exception&) {
        // A page the tag stripping cannot handle is no announcement.
    }
}

void BannerLine::stop() {
    closing_->store(true);
    for (QTimer* timer : {ui_.scrollTimer, ui_.secondNoticeReadTimer, ui_.firstNoticeReadTimer})
        timer->stop();
}

void BannerLine::openNoticeLink() {
    openLink(banners_.noticeLink);
}

void BannerLine::openAdLink() {
    openLink(banners_.adLink);
}

// Only an absolute http or https address goes to the browser; anything else
// a page might put there is ignored.
void BannerLine::openLink(const QString& link) {
    if (const auto url = web::openableLink(link); url && context_.openUrl)
        context_.openUrl(*url);
}

bool BannerLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_.noticeBanner || watched == ui_.adBanner)
        return bannerEvent(static_cast<QLabel*>(watched), event);
    if (watched == window_ && event->type() == QEvent::MouseMove)
        surfaceMouseMove(event);
    return QObject::eventFilter(watched, event);
}

bool BannerLine::bannerEvent(QLabel* banner, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        setTextColour(banner, QColor(0, 128, 0));
        return true;  // not on to the window's surface, which would undo it
    }
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        banner->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        banner == ui_.noticeBanner ? openNoticeLink() : openAdLink();
        return true;
    }
    return false;
}

// Only the window's own surface counts, not a control that passed the move on.
void BannerLine::surfaceMouseMove(QEvent* event) {
    if (window_->childAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
        return;
    const QColor normal = window_->palette().color(QPalette::ButtonText);
    for (QLabel* banner : {ui_.noticeBanner, ui_.adBanner})
        setTextColour(banner, normal);
}

}  // namespace zv::shell
