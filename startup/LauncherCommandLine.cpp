// LauncherCommandLine: the launcher's own arguments, its tokens, and what it passes on.
#include "startup/LauncherCommandLine.h"

namespace zym {

// Keeps the launcher's arguments twice: as a list to hand on, and joined by blanks as the one text
// in which every token test is made. m_text is joined from m_arguments, not from the moved-out
// parameter, so m_arguments must stay declared first in the class.
LauncherCommandLine::LauncherCommandLine(QStringList arguments)
    : m_arguments(std::move(arguments)), m_text(m_arguments.join(QLatin1Char(' ')))
{
}

LauncherCommandLine::Dispatch LauncherCommandLine::dispatch() const
{
    if (m_text == QLatin1String("TEST"))
        return Dispatch::Test;
    const QString upper = m_text.toUpper();
    if (upper == QLatin1String("ADMIN"))
        return Dispatch::Admin;
    if (upper == QLatin1String("SETUP"))
        return Dispatch::SetUp;
    return Dispatch::Run;
}

bool LauncherCommandLine::contains(const QString &token) const
{
    return m_text.contains(token, Qt::CaseSensitive);
}

bool LauncherCommandLine::isUnattended() const
{
    return contains(QStringLiteral("AUTO")) || contains(QStringLiteral("**HIDE**"));
}

WindowStyle LauncherCommandLine::windowStyle() const
{
    // A line that holds both tokens is minimized, yet isUnattended() still answers yes for it
    // because of **HIDE**.
    if (contains(QStringLiteral("**MIN-NOFOCUS**")))
        return WindowStyle::MinimizedNoFocus;
    if (contains(QStringLiteral("**HIDE**")))
        return WindowStyle::Hidden;
    return WindowStyle::MaximizedFocus;
}

} // namespace zym
