// QtFilerMailStoreChecks: each check handed to the filer's mail-store access.
#include "filer/screen/QtFilerMailStoreChecks.h"

#include "filer/mailstore/MailStoreChecks.h"

namespace zym {

// The leading :: reaches the global check; a plain call would name this member and recurse.
Status QtFilerMailStoreChecks::emTest_SessionObject() { return ::emTest_SessionObject(); }

bool QtFilerMailStoreChecks::emTest_MailboxLink(qint32 mailboxId) { return ::emTest_MailboxLink(mailboxId); }

bool QtFilerMailStoreChecks::emTest_RDOSession(qint32 mailboxId) { return ::emTest_RDOSession(mailboxId); }

// The caller's settings object is passed on by reference, so whatever the global function writes
// into it reaches the caller beside the returned bool.
bool QtFilerMailStoreChecks::emGetf_OutlookSettings(OutlookSettings &settings)
{
    return ::emGetf_OutlookSettings(settings);
}

bool QtFilerMailStoreChecks::emMessages_ImportFolders_Create(qint32 mailboxId)
{
    return ::emMessages_ImportFolders_Create(mailboxId);
}

} // namespace zym
