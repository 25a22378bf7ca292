// WindowStyle: names of the styles and the reader of the requested style.
#include "platform/process/WindowStyle.h"

#include <QtGlobal>

#include <array>
#include <utility>

namespace zym {

namespace {

// Translates a window style to its name, and a name or a number back to a style, all from one
// table. Each lookup returns at the first entry that matches. The starter's name travels in an
// environment variable and is turned back into a style here, so both programs must know the same
// names.
struct StyleName {
    WindowStyle style;
    const char *name;
};

constexpr std::array<StyleName, 6> kStyleNames{{
    {WindowStyle::Hidden, "hidden"},
    {WindowStyle::NormalFocus, "normal"},
    {WindowStyle::MinimizedFocus, "minimized"},
    {WindowStyle::MaximizedFocus, "maximized"},
    {WindowStyle::NormalNoFocus, "normal-nofocus"},
    {WindowStyle::MinimizedNoFocus, "minimized-nofocus"},
}};

} // namespace

QString windowStyleName(WindowStyle style)
{
    for (const StyleName &entry : kStyleNames) {
        if (entry.style == style)
            return QString::fromLatin1(entry.name);
    }
    // A value outside the table, such as one cast from 5, still gets a name that the reader
    // accepts.
    return QStringLiteral("normal");
}

std::optional<WindowStyle> windowStyleFromName(const QString &name)
{
    const QString wanted = name.trimmed();
    for (const StyleName &entry : kStyleNames) {
        if (wanted.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.style;
    }
    return std::nullopt;
}

std::optional<WindowStyle> windowStyleFromNumber(int number)
{
    for (const StyleName &entry : kStyleNames) {
        if (static_cast<int>(entry.style) == number)
            return entry.style;
    }
    // The numbers have a gap: 6 gives MinimizedNoFocus, 5 gives nullopt.
    return std::nullopt;
}

std::optional<WindowStyle> requestedWindowStyle()
{
    // An unset variable reads as empty text, which matches no entry and so gives nullopt.
    return windowStyleFromName(qEnvironmentVariable(kWindowStyleVariable));
}

} // namespace zym
