// EmailStores: the mailbox's store, the public-folders store, and the run's Inbox and Sent Items folders.
#pragma once

#include "agent/core/MailboxOpen.h"

#include <QString>
#include <QtGlobal>

// The mailbox's store. A session that is not logged on is first replaced, in the caller's
// variable, by emGetf_Session2's (nothing then gives nothing). The run's store is returned
// whenever it is set. Otherwise the store named by the mailbox's EmailStore; with
// ExchangeServerYN off a name the session does not know falls back to its default store without
// a message. A missing session or store is reported ("Failed at emGetf_FolderStore_2() ...") and
// gives a null store. The result is never cached here.
zym::mail::Store emGetf_FolderStore_2(zym::SessionRef &session, qint32 mailboxId);

// The public-folders store of a logged-on session when ExchangeServerYN is on; otherwise, and
// after reporting a failure, a null store.
zym::mail::Store emGetf_PublicFolderStore(const zym::SessionRef &session);

// The top-level "Inbox" and "Sent Items" folders of the run's store, fetched once and kept in
// g_rdoFolderInbox and g_rdoFolderSentItems; a null folder when they cannot be reached. Without
// an open store the Inbox getter stays silent (the store getter has said why) and the Sent Items
// getter reports it as well.
zym::mail::Folder emGetf_FolderInbox();
zym::mail::Folder emGetf_FolderSentItems();

// "Inbox" and "Sent Items" in any letter case give the run's folders; any other name a null folder.
zym::mail::Folder emGetf_Folder(const QString &folderName);
