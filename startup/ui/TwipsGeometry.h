// TwipsGeometry: placing the launcher's controls at the positions their layout tables give in twips.
#pragma once

#include <QRect>

class QWidget;

namespace zym {

// 15 twips make one pixel at the usual 96 dots per inch.
inline constexpr int kTwipsPerPixel = 15;

QRect twipsRect(int left, int top, int width, int height);
// Places a control; sizes the window's client area.
void placeTwips(QWidget *widget, int left, int top, int width, int height);
void sizeClientTwips(QWidget *window, int width, int height);

} // namespace zym
