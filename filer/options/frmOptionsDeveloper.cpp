// frmOptionsDeveloper: the three INI switches, loaded at every opening and written at every closing, and the trouble-shooting menus.
#include "filer/options/frmOptionsDeveloper.h"

#include "filer/options/OptionsActions.h"
#include "filer/options/frmParams_ZymAgent.h"

#include "filer/core/FilerSettings.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ProgramState.h"
#include "common/ZymAgentIni.h"

#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A switch box bound to a key of the "Params" section.
QCheckBox *switchBox(QWidget *parent, zym::BoundFields &fields, const QString &name, const QString &caption,
                     QLatin1String key)
{
    // Both "Debug Mode" boxes use the key DebugModeYN, so the object name cannot serve as the key;
    // the set passed as fields decides which INI file the box is loaded from and saved to.
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    fields.bind(box, key).section = zym::ini::kParams;
    return box;
}

// Exactly "YES" is yes, as the filer's readers of its keys compare it.
bool isYes(const QString &value) { return value == zym::ini::kYes; }

} // namespace

bool filerDebugModeFromIni()
{
    // Asks for the stored key, not for a box, so it also answers while no developer dialog is
    // open: frmOptionsMy calls it at its own "&Close".
    return isYes(Get_ParamINI(QString(), QString(), zym::ini::kParams, zym::ini::kDebugModeYN));
}

frmOptionsDeveloper::frmOptionsDeveloper(QWidget *parent)
    : OptionsDialog(QStringLiteral("frmOptionsDeveloper"), new QVBoxLayout(), parent),
      m_filerIni(Get_AppPath() + Get_ParamINIFileName()), m_agentIni(zymAgentIniPath())
{
    // The agent reads its debug switch upper-cased.
    m_agentIni.setYesIgnoringCase(zym::ini::kDebugModeYN);
    // With this, a filer switch holding "yes" shows unticked and still stays "yes" after a close
    // that did not touch it, where writing the box's state would turn it into "NO".
    m_filerIni.setWritesChangedOnly();
    m_agentIni.setWritesChangedOnly();
    // The cast is unchecked and holds because the constructor hands a QVBoxLayout to OptionsDialog
    // above; change both together.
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
    layout->addWidget(switchBox(this, m_filerSwitches, QStringLiteral("iniDebugModeYN"),
                                QStringLiteral("Debug Mode (Allocater)"), zym::ini::kDebugModeYN));
    layout->addWidget(switchBox(this, m_filerSwitches, QStringLiteral("iniUseShellExecuteYN"),
                                QStringLiteral("Use Admin User"), zym::ini::kUseShellExecuteYN));
    layout->addWidget(switchBox(this, m_agentSwitches, QStringLiteral("iniDebugMode_ZymAgentYN"),
                                QStringLiteral("Debug Mode (Filer)"), zym::ini::kDebugModeYN));

    QPushButton *close = addButtonRow(layout);
    connect(close, &QPushButton::clicked, this, &frmOptionsDeveloper::cmdClose_Click);

    // The load fills the bound boxes, so it has to follow the switchBox calls above; setLoaded
    // comes last, once the boxes show what the files hold.
    zLoad_Unbound_ALL();
    setLoaded();
}

void frmOptionsDeveloper::zLoad_Unbound_ALL()
{
    zym::frmStore_Load(m_filerSwitches, m_filerIni);
    zym::frmStore_Load(m_agentSwitches, m_agentIni);
}

bool frmOptionsDeveloper::zSave_Unbound_All()
{
    // Both files changed: neither is written unless both can be.
    if (!zym::frmStore_Unsaved(m_filerSwitches, m_filerIni).isEmpty() &&
        !zym::frmStore_Unsaved(m_agentSwitches, m_agentIni).isEmpty()) {
        // With one file changed this look ahead is skipped, since that file's own save fails or
        // succeeds alone. The loop stops at the first file that cannot be written, so a single
        // message is shown.
        for (const zym::IniKeyStore *store : {&m_filerIni, &m_agentIni}) {
            if (const zym::Status writable = store->writable(); !writable) {
                ShowErr(writable.errorText() + QLatin1Char('\n') + zym::keptInTheWindowText() + QLatin1Char('.'));
                return false;
            }
        }
    }
    // The filer's file goes first, and a failure there leaves the agent's file untried.
    return zym::frmStore_Save(m_filerSwitches, m_filerIni) && zym::frmStore_Save(m_agentSwitches, m_agentIni);
}

QStringList frmOptionsDeveloper::unsavedFields() const
{
    // The same two comparisons decide in zSave_Unbound_All whether both files have to be looked
    // at, so what is listed here and what is saved agree.
    return zym::frmStore_Unsaved(m_filerSwitches, m_filerIni) + zym::frmStore_Unsaved(m_agentSwitches, m_agentIni);
}

void frmOptionsDeveloper::cmdClose_Click()
{
    // The close does the saving, so the key is read after it; read before, gfDebugModeYN would
    // take the old value. When the close is refused, it takes what the file still holds, not what
    // the box shows.
    close();
    gfDebugModeYN = filerDebugModeFromIni();
}
