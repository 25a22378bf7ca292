// InstallMenu: what the installer's menu window does, without its widgets.
#pragma once

#include <QString>

namespace zym::installer {

class InstallerCommands;

class InstallMenu {
public:
    explicit InstallMenu(InstallerCommands &commands);

    // "Install Path: " and the install folder, shown at the foot of the menu.
    QString installPathCaption() const;
    // Asks "Install Update" and on Yes downloads the release.
    void cmdInstall_Click();

private:
    InstallerCommands &m_commands;
};

} // namespace zym::installer
