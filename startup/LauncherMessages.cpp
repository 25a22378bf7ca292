// LauncherMessages: the launcher's warning, question and plain boxes, its status window and its two flags.
#include "startup/LauncherMessages.h"

#include "platform/ui/UiServices.h"

namespace zym {

UiServices &LauncherMessages::ui()
{
    return UiServices::current();
}

void LauncherMessages::ShowWarning(const QString &text) const
{
    if (m_suppressErrorMsgs && !m_debugMode)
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

} // namespace zym
