// OptionsActions: the utility actions, each with its questions and its report.
#include "filer/options/OptionsActions.h"

#include "filer/options/MakerMessages.h"
#include "filer/options/frmHelpOverview.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/FilerMailStoreChecks.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/FilerStartUp.h"
#include "filer/mailstore/AgentControl.h"
#include "filer/mailstore/MailStoreSettings.h"

#include "common/FileHelpers.h"
#include "common/SettingsGetters.h"
#include "common/ZymAgentIni.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ProgramState.h"

#include "platform/process/ProcessRunner.h"

#include <QFileInfo>

// Runs the utility commands of the options dialogs, handing the work to other routines and telling
// the user the outcome. Where a question is asked, No returns before anything has been changed.
// The video help and the log viewers first check that there is an address or a file, then pass it
// to the desktop through zShellExecute_Open. Installing an update is the one command here that
// ends the filer, and it does so only once the installer has started.
void zSetUp_OutlookAddIn()
{
    if (!ShowConfirm(QStringLiteral("Set Up Outlook Add-In (so the Zym Filer can be loaded direct from Outlook)")))
        return;
    if (!ShowConfirm(QStringLiteral("Please unload Outlook before proceeding now. Do you wish to continue?")))
        return;
    zRun_Ferrycopy();
    ShowErr(QStringLiteral("In order for the new icon in Outlook to load the Zym Filer, Outlook Macros must not be "
                           "disabled. To enable Outlook Macros, go to File, Options, Trust Center, Trust Center "
                           "Settings. Macro Settings"));
}

void zSetUp_OutlookFolders()
{
    // Copied before the question, so that the log-on test and the folder creation work on the same
    // mailbox even if the global changes while the box is open.
    const qint32 mailboxId = gnMailboxID;
    if (!ShowConfirm(QStringLiteral("Set up Zym folders in Outlook (E.g. 'Inbox FILED')")))
        return;
    zym::FilerMailStoreChecks &store = zym::FilerMailStoreChecks::current();
    if (!store.emTest_RDOSession(mailboxId))
        return; // the log-on has said why
    if (store.emMessages_ImportFolders_Create(mailboxId))
        ShowInformation(QStringLiteral("Set Up Completed"));
}

void zCheckAndSetAllocations(bool confirm)
{
    // The question is skipped when confirm is false, but the match and its closing report run
    // either way.
    if (confirm && !ShowConfirm(QStringLiteral("Check allocations for Ready To File emails, and set Company or Contact "
                                               "ID as necessary")))
        return;
    const qint64 updated = emContacts_Match();
    ShowInformation(QStringLiteral("*** Check and Set Completed ***   Records Updated: ") + QString::number(updated));
}

void zRefresh_EmailFolderList()
{
    if (!ShowConfirm(QStringLiteral("Refresh Email folder List for Favourites box")))
        return;
    // The build reloads the workstation's list for all contacts when it is done.
    emEmailFolder_Build(false, 0);
    ShowInformation(QStringLiteral("*** Refresh Completed ***"));
}

void zShow_VideoHelp()
{
    const QString page = zym::makerVideoHelpPage();
    if (page.isEmpty()) {
        ShowErr(QStringLiteral("The maker's web site is not set (MakerWebHost of Params in ZymAgent.Ini)"));
        return;
    }
    zShellExecute_Open(page);
}

void zShow_HelpOverview() { frmHelpOverview::showOne(); }

void zInstallUpdate()
{
    if (!ShowConfirm(QStringLiteral("donwload install an Update to Zym Filer (this will force an exit from this program)")))
        return;
    // The path is joined without adding a separator, so Get_AppPath has to end with one; the same
    // holds for the Installer.ini path below.
    const QString installer = Get_AppPath() + QStringLiteral("Install/installer");
    if (!QFileInfo(installer).isFile()) {
        ShowErr(QStringLiteral("The Install Program (") + installer + QStringLiteral(") has not yet been installed!"));
        return;
    }
    // Without arguments the installer shows its menu; the filer makes way for the update. The
    // installer writes into its install folder: it needs administrator rights only when the user
    // may not write there.
    const QString installFolder =
        zym::readParamIni(Get_AppPath() + QStringLiteral("Install/Installer.ini"), QStringLiteral("Params"),
                          QStringLiteral("InstallPath"), false);
    bool started = false;
    // With no InstallPath set the installer starts with the user's own rights. A folder that does
    // not exist counts as not writable, so it leads to the start with administrator rights as
    // well.
    if (!installFolder.isEmpty() && !QFileInfo(installFolder).isWritable()) {
        started = zShellExecute_RunAs(installer, {}, 1);
    } else {
        // Started detached so that the installer keeps running after the filer has quit.
        const zym::Result<qint64> pid = zym::ProcessRunner::startDetached(installer, {});
        if (!pid)
            ShowErr(pid.errorText());
        started = pid.ok();
    }
    // Both ways of starting report through started; after a failure the filer stays open, as there
    // is no installer to make way for.
    if (started)
        zQUIT(false);
}

namespace {

void viewLogFile(const QString &path)
{
    // Tested here because the desktop would otherwise be asked to open a path with nothing behind
    // it; a folder of that name is turned away too.
    if (!QFileInfo(path).isFile()) {
        ShowErr(QStringLiteral("The log file has not been written yet: ") + path);
        return;
    }
    zShellExecute_Open(path);
}

} // namespace

QString zymFilerLogFile() { return prmGetf_LogFilePath(1) + prmGetf_LogFileName(); }

QString zymAgentLogFile()
{
    // Read on each call, so a changed LogFileName takes effect at the next viewing. The name is
    // appended straight to the folder, which therefore has to end with a separator.
    QString name = Get_ParamINI_ZymAgent(zym::ini::kParams, zym::ini::kLogFileName);
    if (name.isEmpty())
        name = zym::ini::kDefaultLogFileName;
    return prmGetf_ZymAgentLogFilePath() + name;
}

void zViewLogFileZymFiler() { viewLogFile(zymFilerLogFile()); }

void zViewLogFileZymAgent() { viewLogFile(zymAgentLogFile()); }
