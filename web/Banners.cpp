#include "web/Banners.h"

namespace zv::web {

namespace {
// Placeholders of the project's own, under a reserved example domain, so a
// default start points at no real host.
const QString kContactNumber = QStringLiteral("800012345");
const QString kHomePage = QStringLiteral("http://zorvane.example/");
const QString kSponsorPage = QStringLiteral("http://sponsor.zorvane.example/");
}  // namespace

QString noticeCaption() {
    return QStringLiteral("欢迎使用站长必备工具，ZorvaneSEO伪原创，广告联系QQ:") + kContactNumber;
}

QString adCaption() {
    return QStringLiteral("A5推荐，高性价比，稳定快速虚拟主机合作伙伴-Zorvane数码！");
}

Banners defaultBanners() {
    return {
        QString(3, u' ') + noticeCaption() + QString(12, u' '),
        kHomePage,
        QString(12, u' ') + adCaption() + QString(3, u' '),
        kSponsorPage,
    };
}

}  // namespace zv::web
