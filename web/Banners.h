#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace zv::web {

// The texts and links of the two banner lines at the bottom of the main
// window. The texts carry the spaces that separate their repetitions while
// they scroll.
struct Banners {
    QString noticeText;
    QString noticeLink;
    QString adText;
    QString adLink;
    friend bool operator==(const Banners&, const Banners&) = default;
};

// The captions of the two banners before the first scroll tick.
QString noticeCaption();
QString adCaption();

// The values every start begins with.
Banners defaultBanners();

// The address of the announcement page: ZORVANESEO_NOTICE_URL, or the
// project's placeholder under a reserved example domain when it is unset.
// Empty when the variable is set to nothing: the reading is off.
QString announcementAddress();

// The banners after reading an announcement page. Nothing changes for an
// empty page or one that holds "错误". The links follow the first and second
// "href=" up to the next space; the texts are the page without tags, trimmed,
// without CR LF pairs, cut at "|". A page that holds the last five characters
// of the window caption (the version) leaves the notice banner alone.
// A banner is updated only when the page has both its pieces, the link
// non-empty, and otherwise keeps its text and link.
Banners loadAnnouncement(const QString& page, const QString& caption, const Banners& current);

// The text after one scroll tick: its first character moved to the end.
QString rotated(const QString& text);

// The address a banner click may open: an absolute http or https URL, or
// nothing. One pair of matching quotes around the link is dropped first.
std::optional<QUrl> openableLink(const QString& link);

}  // namespace zv::web
