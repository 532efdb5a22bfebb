// An announcement page as any server might send it: decoded as the window
// decodes it, then read by the banner rules. Besides crashes, the rules'
// promises are checked: a banner changes whole or not at all, a new text is
// framed by 7 and 6 spaces, a new link holds no space, and only http and
// https addresses are ever opened.
#include "FuzzInput.h"
#include "web/Banners.h"
#include "web/Fetch.h"

#include <cstdlib>

using namespace zv;
using namespace zv::web;

namespace {

void checkBanner(const QString& text, const QString& link, const QString& oldText,
                 const QString& oldLink) {
    if (text == oldText && link == oldLink)
        return;
    fuzz::require(!link.isEmpty() && !link.contains(u' '));
    fuzz::require(text.startsWith(QString(7, u' ')) && text.endsWith(QString(6, u' ')));
    if (const auto url = openableLink(link)) {
        const QString scheme = url->scheme().toLower();
        fuzz::require(scheme == u"http" || scheme == u"https");
    }
    const QString once = rotated(text);
    fuzz::require(once.size() == text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(bytes) + 1, qsizetype(size - 1));
    const QString page =
        BytesToBstr(body, bytes[0] % 2 ? QStringLiteral("UTF-8") : QStringLiteral("GB2312"));
    const Banners before = defaultBanners();
    Banners after;
    try {
        after = loadAnnouncement(page, QStringLiteral("ZorvaneSEO伪原创 - 版本号：2.1.0"), before);
    } catch (const std::runtime_error&) {
        return 0;  // the tag stripping gave up: the window keeps its banners
    }
    checkBanner(after.noticeText, after.noticeLink, before.noticeText, before.noticeLink);
    checkBanner(after.adText, after.adLink, before.adText, before.adLink);
    return 0;
}
