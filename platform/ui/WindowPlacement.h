// WindowPlacement: where one of our windows stands when it opens, and zForm_Position that puts it there.
#pragma once

class QWidget;

namespace zym {

enum class WindowPlacement {
    // Left where the window system puts it.
    WindowSystem,
    // Its left edge a third of the free width from the screen's left edge, its top edge two thirds
    // of the free height from the screen's top: low and out of the way of the window being worked in.
    LowerThird,
    // In the middle of the screen.
    Centred,
};

// Moves the window, keeping its size, on the screen it is on (the primary screen before it is
// first shown). The free width and height are the screen's work area less the window's frame.
void zForm_Position(QWidget *window, WindowPlacement placement);

} // namespace zym
