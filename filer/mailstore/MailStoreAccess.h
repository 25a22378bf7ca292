// MailStoreAccess: the filer's mail-store session, log-on, store, Inbox and Sent Items, message lookup and filing-folder requests are the shared ones.
#pragma once

#include "common/MailboxSettings.h"
#include "common/mail/MailStoreAccess.h"

// rdoLogon, emGetf_Session2, emGetf_FolderStore_2, emGetf_FolderInbox, emGetf_FolderSentItems,
// emGetf_Folder, emGetf_Message_4, emGetf_FolderExistsYN and the two folder requests
// (common/mail/MailStoreAccess.h), and the store-name getters emGetf_EmailStore and
// Getf_EmailStoreName (common/MailboxSettings.h), under the filer's rules: the kept session,
// Inbox and Sent Items live until the program ends.

namespace zym {

// Releases the kept session and folders (tests start each case from the program-start state).
inline void clearFilerMailObjects() { clearMailObjects(); }

} // namespace zym
