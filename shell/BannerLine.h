#pragma once

#include "shell/AppContext.h"
#include "web/Banners.h"

#include <QObject>
#include <atomic>
#include <memory>

class QLabel;
class QTimer;
class QWidget;

namespace zv::shell {

// The banner line at the window's foot: a notice and an advertisement that
// scroll, whose texts and links an announcement page read from the network
// can replace; green under the pointer until it is over the window's bare
// surface again, opening their link when clicked.
class BannerLine : public QObject {
    Q_OBJECT

public:
    struct Controls {
        QLabel* noticeLabel;
        QLabel* noticeBanner;
        QLabel* adLabel;
        QLabel* adBanner;
        QTimer* scrollTimer;
        QTimer* secondNoticeReadTimer;
        QTimer* firstNoticeReadTimer;
    };

    // Builds the controls on `window`; `caption` is the window's, which an
    // announcement for the running version names.
    BannerLine(QWidget* window, QString caption, const AppContext& context);
    ~BannerLine() override;

    const Controls& controls() const { return ui_; }
    const web::Banners& banners() const { return banners_; }
    void restoreDefaults() { banners_ = web::defaultBanners(); }

    void scrollBanners();
    void firstNoticeRead();
    void secondNoticeRead();
    void openNoticeLink();
    void openAdLink();
    // Applies a fetched announcement page; runs on the window's thread.
    void applyAnnouncement(const QString& page);
    // Stops the timers and ends an announcement read in progress.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void readAnnouncement();
    void openLink(const QString& link);
    bool bannerEvent(QLabel* banner, QEvent* event);
    void surfaceMouseMove(QEvent* event);

    QWidget* window_;
    QString caption_;
    AppContext context_;
    Controls ui_{};
    web::Banners banners_ = web::defaultBanners();
    std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace zv::shell
