// frmOptionsDeveloper: the three INI switches, loaded at every opening and written at every closing, and the trouble-shooting menus.
#include "filer/options/frmOptionsDeveloper.h"

#include "filer/options/OptionsActions.h"

#include "filer/core/FilerSettings.h"

#include "common/ParamIni.h"
#include "common/ProgramState.h"
#include "common/ZymAgentIni.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QCheckBox *switchBox(QWidget *parent, const QString &name, const QString &caption)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// Exactly "YES" is yes, as the readers of these keys compare it.
bool isYes(const QString &value) { return value == zym::ini::kYes; }
QString yesNo(const QCheckBox *box) { return box->isChecked() ? QString(zym::ini::kYes) : QString(zym::ini::kNo); }

} // namespace

bool filerDebugModeFromIni()
{
    return isYes(Get_ParamINI(QString(), QString(), zym::ini::kParams, zym::ini::kDebugModeYN));
}

frmOptionsDeveloper::frmOptionsDeveloper(QWidget *parent)
    : OptionsDialog(QStringLiteral("frmOptionsDeveloper"), new QVBoxLayout(), parent)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    QMenu *utilities = menuBar()->addMenu(QStringLiteral("Utilities"));
    addMenuItem(utilities, QStringLiteral("mnuViewLogFile"), QStringLiteral("View-Log-File"), [] { zViewLogFileZymAgent(); });
    addMenuItem(utilities, QStringLiteral("mnuCheckAndSetAllocations"), QStringLiteral("Check-And-Set-Allocations"),
                [] { zCheckAndSetAllocations(true); });
    addMenuItem(utilities, QStringLiteral("mnuRefreshEmailFolderList"), QStringLiteral("Refresh Favoruites Folder List"),
                [] { zRefresh_EmailFolderList(); });
    QMenu *setUp = menuBar()->addMenu(QStringLiteral("Set-Up"));
    addMenuItem(setUp, QStringLiteral("mnuSetUpOutlookAddIn"), QStringLiteral("Set-Up Outlook Add-In"),
                [] { zSetUp_OutlookAddIn(); });
    addMenuItem(setUp, QStringLiteral("mnuSetUpOutlookFolders"), QStringLiteral("Set Up Outlook Folders"),
                [] { zSetUp_OutlookFolders(); });

    addHeading(layout, QStringLiteral("Developer Options"));
    m_debugMode = switchBox(this, QStringLiteral("iniDebugModeYN"), QStringLiteral("Debug Mode (Allocater)"));
    m_useShellExecute = switchBox(this, QStringLiteral("iniUseShellExecuteYN"), QStringLiteral("Use Admin User"));
    m_agentDebugMode = switchBox(this, QStringLiteral("iniDebugMode_ZymAgentYN"), QStringLiteral("Debug Mode (Filer)"));
    layout->addWidget(m_debugMode);
    layout->addWidget(m_useShellExecute);
    layout->addWidget(m_agentDebugMode);

    QPushButton *close = addButtonRow(layout);
    connect(close, &QPushButton::clicked, this, &frmOptionsDeveloper::cmdClose_Click);

    zLoad_Unbound_ALL();
    setLoaded();
}

void frmOptionsDeveloper::zLoad_Unbound_ALL()
{
    m_debugMode->setChecked(isYes(Get_ParamINI(QString(), QString(), zym::ini::kParams, zym::ini::kDebugModeYN)));
    m_useShellExecute->setChecked(
        isYes(Get_ParamINI(QString(), QString(), zym::ini::kParams, zym::ini::kUseShellExecuteYN)));
    m_agentDebugMode->setChecked(isYes(Get_ParamINI_ZymAgent(zym::ini::kParams, zym::ini::kDebugModeYN)));
}

void frmOptionsDeveloper::zSave_Unbound_All()
{
    Set_ParamINI(QString(), zym::ini::kParams, zym::ini::kDebugModeYN, yesNo(m_debugMode));
    Set_ParamINI(QString(), zym::ini::kParams, zym::ini::kUseShellExecuteYN, yesNo(m_useShellExecute));
    Set_ParamINI_System(QString(), zym::ini::kParams, zym::ini::kDebugModeYN, yesNo(m_agentDebugMode));
}

void frmOptionsDeveloper::cmdClose_Click()
{
    close();
    gfDebugModeYN = filerDebugModeFromIni();
}
