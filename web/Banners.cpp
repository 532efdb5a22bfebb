/*
 * Supplies the default notice and ad banners, and replaces them from an announcement page.
 * loadAnnouncement takes addresses from the raw page split at "href=" and captions from its
 * tag-stripped text split at "|". Link piece 1 pairs with text piece 0 for the notice, and link
 * piece 2 with text piece 1 for the ad. openableLink then admits only absolute http or https links
 * that have a host.
 */
#include "web/Banners.h"

#include "util/RegExReplace.h"
#include "util/Text.h"

#include <QStringList>

namespace zv::web {

namespace {
// Placeholders of the project's own, under a reserved example domain, so a
// default start points at no real host.
const QString kContactNumber = QStringLiteral("800012345");
const QString kHomePage = QStringLiteral("http://zorvane.example/");
const QString kSponsorPage = QStringLiteral("http://sponsor.zorvane.example/");
const QString kAnnouncementPage = QStringLiteral("http://zorvane.example/gonggao.htm");

// Seven spaces before the caption and six after.
QString framed(const QString& text) {
    return QString(7, u' ') + text + QString(6, u' ');
}

// A page may write its address in quotes (href="http://..."): one pair of
// matching quotes around the whole link is not part of the address.
QString withoutSurroundingQuotes(const QString& link) {
    // Both ends must be the same quote: "\"x\"" gives x, while "'x\"" stays as it is.
    if (link.size() >= 2 && (link.front() == u'"' || link.front() == u'\'') &&
        link.back() == link.front())
        return link.mid(1, link.size() - 2);
    return link;
}

QString upToFirstSpace(const QString& piece) {
    const qsizetype space = piece.indexOf(u' ');
    return space < 0 ? piece : piece.left(space);
}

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

QString announcementAddress() {
    // Once the variable is set, its value is used even when empty.
    if (!qEnvironmentVariableIsSet("ZORVANESEO_NOTICE_URL"))
        return kAnnouncementPage;
    return qEnvironmentVariable("ZORVANESEO_NOTICE_URL");
}

Banners loadAnnouncement(const QString& page, const QString& caption, const Banners& current) {
    if (page.isEmpty() || page.contains(u"错误"))
        return current;
    // Piece 0 is the text before the first href=, so addresses start at piece 1.
    const QStringList links = page.split(QStringLiteral("href="));
    // The lazy pattern removes each tag on its own; CR LF pairs are removed only after trimming.
    QString bare = trimSpaces(regExReplace(page, u"<.*?>", u""));
    bare.remove(QStringLiteral("\r\n"));
    const QStringList texts = bare.split(u'|');

    Banners next = current;
    auto update = [&](qsizetype linkPiece, qsizetype textPiece, QString& text, QString& link) {
        // A missing or empty piece leaves that banner as it was.
        if (linkPiece >= links.size() || textPiece >= texts.size())
            return;
        const QString address = upToFirstSpace(links[linkPiece]);
        if (address.isEmpty())
            return;
        link = address;
        text = framed(texts[textPiece]);
    };
    // The notice is replaced only when the page lacks the last five characters of the caption.
    if (!page.contains(caption.right(5)))
        update(1, 0, next.noticeText, next.noticeLink);
    update(2, 1, next.adText, next.adLink);
    return next;
}

QString rotated(const QString& text) {
    // The first character moves to the end: "abc" gives "bca".
    if (text.size() < 2)
        return text;
    // A character outside the basic plane moves as a whole.
    const qsizetype first =
        text.front().isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate() ? 2 : 1;
    return text.mid(first) + text.left(first);
}

std::optional<QUrl> openableLink(const QString& link) {
    const QUrl url(withoutSurroundingQuotes(link), QUrl::StrictMode);
    // "/path" is refused as relative, and "mailto:x" for lacking a host.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    return url;
}

}  // namespace zv::web
