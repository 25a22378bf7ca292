// WindowPlacement: moving a window to its place on the screen's work area.
#include "platform/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zym {

void zForm_Position(QWidget *window, WindowPlacement placement)
{
    if (!window || placement == WindowPlacement::WindowSystem)
        return;
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    if (placement == WindowPlacement::Centred) {
        window->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
        return;
    }
    // A window larger than the screen keeps its top-left corner on it.
    const int freeWidth = std::max(0, area.width() - size.width());
    const int freeHeight = std::max(0, area.height() - size.height());
    window->move(area.left() + freeWidth / 3, area.top() + freeHeight * 2 / 3);
}

} // namespace zym
