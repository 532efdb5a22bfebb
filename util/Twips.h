#pragma once

#include <QRect>
#include <cmath>

namespace zv {

// Positions and sizes of the layout are in twips; the screen has 15 twips to
// the pixel (96 dots per inch).
inline constexpr double kTwipsPerPixel = 15.0;

inline int pixels(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}

inline QRect twipsRect(double left, double top, double width, double height) {
    return {pixels(left), pixels(top), pixels(width), pixels(height)};
}

}  // namespace zv
