// FilerMailStoreChecks: the mail-store checks and set-up that the core's start-up and log-on ask for, as one small interface.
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

// The filer's mail-store access is built on the core, so the core reaches it only through this
// interface; the program makes its implementation current before Main runs, and a test replaces
// it with a recording one. Until then every check fails.
class FilerMailStoreChecks {
public:
    virtual ~FilerMailStoreChecks() = default;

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

    // The checks in use.
    static FilerMailStoreChecks &current();
    // Makes checks current (nullptr: back to the ones that fail) and returns the previous ones. The
    // caller keeps ownership and keeps them alive while current.
    static FilerMailStoreChecks *setCurrent(FilerMailStoreChecks *checks);
};

} // namespace zym
