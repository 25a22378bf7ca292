// frmMenu: the installer's menu window: "Install Update", "Quit" and the install folder.
#pragma once

#include "installer/InstallMenu.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace zym::installer {

class InstallerCommands;

class frmMenu : public QWidget {
    Q_OBJECT

public:
    explicit frmMenu(InstallerCommands &commands, QWidget *parent = nullptr);

    QPushButton *cmdInstall = nullptr;
    QPushButton *cmdQuit = nullptr;
    QLabel *lblInstallPath = nullptr;

Q_SIGNALS:
    // The user asked to end the program.
    void quitRequested();

private:
    void Form_Load();
    void cmdInstall_Click();
    void cmdQuit_Click();

    InstallMenu m_menu;
};

} // namespace zym::installer
