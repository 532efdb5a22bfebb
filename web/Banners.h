#pragma once

#include <QString>

namespace zv::web {

// The texts and links of the two banner lines at the bottom of the main
// window. The texts carry the spaces that separate their repetitions while
// they scroll.
struct Banners {
    QString noticeText;
    QString noticeLink;
    QString adText;
    QString adLink;
};

// The captions of the two banners before the first scroll tick.
QString noticeCaption();
QString adCaption();

// The values every start begins with.
Banners defaultBanners();

}  // namespace zv::web
