// Twips: the installer's window sizes, given in twips, turned into pixels.
#pragma once

#include <QRect>

namespace zym::installer {

// 15 twips make one pixel on a screen of 96 dots per inch.
constexpr int kTwipsPerPixel = 15;

constexpr int twips(int value)
{
    return value / kTwipsPerPixel;
}

inline QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

} // namespace zym::installer
