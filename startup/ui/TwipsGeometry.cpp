// TwipsGeometry: placing the launcher's controls at the positions their layout tables give in twips.
#include "startup/ui/TwipsGeometry.h"

#include <QWidget>

namespace zym {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel, height / kTwipsPerPixel);
}

void placeTwips(QWidget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(twipsRect(left, top, width, height));
}

void sizeClientTwips(QWidget *window, int width, int height)
{
    window->setFixedSize(width / kTwipsPerPixel, height / kTwipsPerPixel);
}

} // namespace zym
