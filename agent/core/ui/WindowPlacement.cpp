// WindowPlacement: centring a window on its screen.
#include "agent/core/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Centres a window by halving the space its frame leaves: in an area of 1920 by 1040 at 0, 0, a
// 616 by 103 frame goes to 652, 468.
void zForm_Position(QWidget *form)
{
    if (!form)
        return;
    const QScreen *screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = form->frameGeometry().size();
    form->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}
