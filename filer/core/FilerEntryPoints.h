// FilerEntryPoints: the windows, dialogs, mail-store checks and agent control that the core's start-up, log-on and set-up call.
#pragma once

#include "platform/base/Result.h"

#include <QString>
#include <QtGlobal>

namespace zym {

// What the default mail profile tells about the user's mail (emGetf_OutlookSettings).
struct OutlookSettings {
    QString storeName;          // the profile's own mailbox store; empty when it has none
    QString mailboxName;        // the profile's user name
    QString pstFile;            // the folder of a personal-folder store
    QString exchangeServerName; // the server of the mailbox store
};

// The start-up, the log-on and the first-run set-up reach the filer's other parts (its windows,
// dialogs, mail-store access and agent control) only through this interface: those parts are
// built on the core, so the core cannot call them directly, and a test replaces them all with a
// recording version. The program makes its own implementation current before Main runs; until
// then every call does nothing and every check fails.
class FilerEntryPoints {
public:
    virtual ~FilerEntryPoints() = default;

    // Mail-store access and agent control.
    // Whether a mail-store session object can be made at all (zOutlookLinkPreCheck); the error
    // says why not.
    virtual Status emTest_SessionObject() = 0;
    // A mail-store session for the mailbox can be obtained.
    virtual bool emTest_MailboxLink(qint32 mailboxId) = 0;
    virtual bool emTest_RDOSession(qint32 mailboxId) = 0;
    // Reads the default profile into settings; false after an unexpected error.
    virtual bool emGetf_OutlookSettings(OutlookSettings &settings) = 0;
    // Creates the mailbox's filing folders in its mail store when they are missing.
    virtual bool emMessages_ImportFolders_Create(qint32 mailboxId) = 0;
    // Starts an import of the mailbox through the agent without waiting for it.
    virtual void ZymAgent_Import(qint32 mailboxId, bool fAuto) = 0;
    // Registers (on) or deletes the agent's repeating task for the logged-on mailbox.
    virtual void ZymAgent_TaskSetOrDelete(bool on) = 0;

    // Windows: the main window and the filing screen, both shown without waiting.
    virtual void showMDIForm1() = 0;
    virtual void Filer_ShowAdminMenu() = 0;
    virtual void showFrmFiler() = 0;

    // Record dialogs and the group routine behind them.
    virtual void showFrmMailbox_Edit() = 0; // modal, on gnEditMailboxID
    virtual void showFrmUser_Edit() = 0;    // modal, on gnEditUserIDNo
    virtual void Update_PrimaryGroupID(qint32 companyId, qint32 groupId) = 0;

    // Options and settings dialogs, help and the maker's start-up messages.
    virtual void showFrmParams(bool modal) = 0;
    virtual void showFrmOptions() = 0;   // modal
    virtual void showFrmOptionsMy() = 0; // modal
    virtual void zShow_HelpOverview() = 0;
    virtual void zShow_VideoHelp() = 0;
    virtual void zCheckAndSetAllocations(bool confirm) = 0;
    virtual void ShowBannerPage() = 0;
    virtual void ShowAlertMessageOrFile() = 0;

    // The entry points in use.
    static FilerEntryPoints &current();
    // Makes entry points current (nullptr: back to the ones that do nothing) and returns the
    // previous ones. The caller keeps ownership and keeps them alive while current.
    static FilerEntryPoints *setCurrent(FilerEntryPoints *entryPoints);
};

} // namespace zym
