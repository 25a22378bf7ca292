// StatusWindow: the small one-line window that long steps show while they run, and the look it is made with.
#pragma once

#include "platform/ui/WindowPlacement.h"

#include <QColor>
#include <QRect>
#include <QSize>
#include <QWidget>

class QLabel;

namespace zym {

// What sets one program's status window apart from another's. Sizes are pixels at 96 dots per
// inch. The defaults are the window most programs show: a dark teal strip low on the screen.
struct StatusWindowLook {
    QSize size{579, 37};
    // Where the line stands in the window. A larger system font must not cut the line off, so the
    // window grows beyond its size when the line needs it, keeping the space around the line.
    QRect line{11, 0, 557, 37};
    QColor background{0, 64, 64};
    QColor text{255, 255, 255};
    WindowPlacement placement = WindowPlacement::LowerThird;
};

// A frameless window kept above the others, holding one line of text (frmMessage / lblMessage).
// It takes no focus, so typing goes on in the window the user works in.
class StatusWindow : public QWidget {
public:
    explicit StatusWindow(const StatusWindowLook &look = StatusWindowLook(), QWidget *parent = nullptr);

    void setLine(const QString &text);
    QString line() const;

    // Moves the window to the place its look gives it.
    void placeOnScreen();

private:
    WindowPlacement m_placement;
    QLabel *m_label = nullptr;
};

} // namespace zym
