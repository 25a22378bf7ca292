// OwnedWindows: the windows a dialog opened over itself, closed by their own rules when it closes.
#pragma once

#include <QDialog>
#include <QWidget>

// Closes each dialog window that owner opened over itself and that is still open, each through its
// own close, so that it saves (or not) by its own rules before owner goes and takes it along. False
// when one stays open (what the user changed in it could not be saved, as it said): owner stays too.
inline bool closeOwnedWindows(QWidget *owner)
{
    bool allClosed = true;
    for (QDialog *window : owner->findChildren<QDialog *>(Qt::FindDirectChildrenOnly)) {
        if (window->isVisible() && !window->close())
            allClosed = false;
    }
    return allClosed;
}
