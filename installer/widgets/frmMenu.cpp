// frmMenu: the installer's menu window: "Install Update", "Quit" and the install folder.
#include "installer/widgets/frmMenu.h"

#include "installer/widgets/Twips.h"

#include <QLabel>
#include <QPushButton>

namespace zym::installer {

// Builds a fixed window from twip measures and passes its two buttons on: installing goes to the
// InstallMenu member, quitting becomes the quitRequested signal, which the program's main function
// ties to the end of the event loop. Form_Load() comes last because it writes into the label made
// here.
frmMenu::frmMenu(InstallerCommands &commands, QWidget *parent) : QWidget(parent), m_menu(commands)
{
    setObjectName(QStringLiteral("frmMenu"));
    setWindowTitle(QStringLiteral("Velto Installer"));
    // 6915 by 5535 twips come to 461 by 369 pixels at 15 twips each.
    setFixedSize(twips(6915), twips(5535));

    cmdInstall = new QPushButton(QStringLiteral("Install Update"), this);
    cmdInstall->setObjectName(QStringLiteral("cmdInstall"));
    cmdInstall->setGeometry(twipsRect(2520, 1200, 2295, 1335));

    cmdQuit = new QPushButton(QStringLiteral("&Quit"), this);
    cmdQuit->setObjectName(QStringLiteral("cmdQuit"));
    cmdQuit->setGeometry(twipsRect(2760, 3600, 1815, 615));

    lblInstallPath = new QLabel(this);
    lblInstallPath->setObjectName(QStringLiteral("lblInstallPath"));
    lblInstallPath->setGeometry(twipsRect(360, 5160, 2415, 255));

    setTabOrder(cmdInstall, cmdQuit);
    connect(cmdInstall, &QPushButton::clicked, this, &frmMenu::cmdInstall_Click);
    connect(cmdQuit, &QPushButton::clicked, this, &frmMenu::cmdQuit_Click);
    Form_Load();
}

void frmMenu::Form_Load()
{
    const QString caption = m_menu.installPathCaption();
    lblInstallPath->setText(caption);
    // The label is narrow; the whole path is one pointer move away.
    lblInstallPath->setToolTip(caption);
}

void frmMenu::cmdInstall_Click()
{
    m_menu.cmdInstall_Click();
}

void frmMenu::cmdQuit_Click()
{
    // Closing only hides the window, as nothing here sets WA_DeleteOnClose, so the object can
    // still emit the signal.
    close();
    Q_EMIT quitRequested();
}

} // namespace zym::installer
