// OneWindow: a window of which the filer keeps one, shown without waiting.
#pragma once

#include <QPointer>
#include <QWidget>

// Shows the one window of its class, making it when there is none (or the last one was closed),
// and brings it forward. A closed window is deleted, so the next showing starts afresh.
template <typename Window>
Window *showOneWindow(QWidget *parent = nullptr)
{
    static QPointer<Window> window;
    if (!window) {
        window = new Window(parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
