// InstallMenu: what the installer's menu window does, without its widgets.
#include "installer/InstallMenu.h"

#include "common/Messages.h"
#include "installer/InstallerCommands.h"
#include "installer/InstallerSettings.h"

namespace zym::installer {

InstallMenu::InstallMenu(InstallerCommands &commands) : m_commands(commands) {}

QString InstallMenu::installPathCaption() const
{
    return QStringLiteral("Install Path: ") + m_commands.settings().Get_InstallPath();
}

void InstallMenu::cmdInstall_Click()
{
    if (ShowConfirm(QStringLiteral("Install Update")))
        m_commands.Download_Install();
}

} // namespace zym::installer
