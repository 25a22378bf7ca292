// WindowStyle: how a started program should show its first window, and how that request travels.
#pragma once

#include <QString>

#include <optional>

namespace zym {

// The styles callers ask for; the numbers are the ones stored in settings and command tables.
enum class WindowStyle {
    Hidden = 0,
    NormalFocus = 1,
    MinimizedFocus = 2,
    MaximizedFocus = 3,
    NormalNoFocus = 4,
    MinimizedNoFocus = 6,
};

// The environment variable that carries the requested style to the started program.
inline constexpr char kWindowStyleVariable[] = "ZYM_WINDOW_STYLE";

// The style's name in the variable: "hidden", "normal", "minimized", "maximized",
// "normal-nofocus", "minimized-nofocus".
QString windowStyleName(WindowStyle style);
std::optional<WindowStyle> windowStyleFromName(const QString &name);
std::optional<WindowStyle> windowStyleFromNumber(int number);

// The started side: the style this process was asked to show itself in, or nullopt when the
// starter asked for none (or for one this program does not know); the program then shows its
// windows as it would anyway.
std::optional<WindowStyle> requestedWindowStyle();

} // namespace zym
