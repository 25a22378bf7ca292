// LauncherMessages: the launcher's warning, question and plain boxes, its status window and its two flags.
#include "startup/LauncherMessages.h"

#include "platform/ui/UiServices.h"

namespace zym {

// Sends the launcher's boxes and status line to the current UI services and silences warnings by
// the two flags. The services are fetched anew for each call, so a change of them takes effect at
// once.
UiServices &LauncherMessages::ui()
{
    return UiServices::current();
}

void LauncherMessages::ShowWarning(const QString &text) const
{
    if (!warningsShow())
        return;
    ui().beep();
    ui().message(text);
}

bool LauncherMessages::ShowConfirm(const QString &text) const
{
    return ui().confirm(text);
}

void LauncherMessages::ShowMessage(bool show, const QString &text) const
{
    if (show)
        ui().showStatus(text);
    else
        ui().hideStatus();
}

void LauncherMessages::ShowBox(const QString &text, bool beep) const
{
    if (beep)
        ui().beep();
    ui().message(text);
}

void LauncherMessages::LogWarning(const QString &text) const
{
    // When boxes are logged already, the text is written here only if ShowWarning will stay
    // silent, so it reaches the log once either way.
    if (m_log && !(m_boxesLogged && warningsShow()))
        m_log(text);
    ShowWarning(text);
}

void LauncherMessages::LogLine(const QString &text) const
{
    if (m_log)
        m_log(text);
}

void LauncherMessages::setLog(std::function<void(const QString &)> log, bool boxesLogged)
{
    m_log = std::move(log);
    m_boxesLogged = boxesLogged;
}

} // namespace zym
