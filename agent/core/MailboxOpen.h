// MailboxOpen: the run's mailbox objects (session, store, Inbox, Sent Items), their opening, release and session accessors.
#pragma once

#include "common/mail/MailObjects.h"

#include <QtGlobal>

// The objects of the mailbox a run works on (its id is gnMailboxID) are the kept mail objects
// g_rdoSession, g_rdoFolderStore, g_rdoFolderInbox and g_rdoFolderSentItems
// (common/mail/MailObjects.h). All start unset; Mailbox_Open fills them once per run, the getters
// of common/mail/MailStoreAccess.h hand them out (and fill the two folders on first use), and
// Mailbox_Close releases them when the run ends.

// Opens the session, store, Inbox and Sent Items of the mailbox and makes it the run's mailbox; a
// mailbox id of 0 opens nothing. A failed step is reported where it fails and leaves the objects
// after it unset, so the caller tells a usable mailbox by g_rdoFolderInbox and
// g_rdoFolderSentItems being set.
void Mailbox_Open(qint32 mailboxId);

// Releases the session, Inbox, Sent Items and store, in that order, and sets gnMailboxID to 0.
void Mailbox_Close();

// Hands out the run's session, which may be unset.
void Getf_rdoSession(zym::SessionRef &session);
// Makes session the run's session.
void Set_rdoSession(const zym::SessionRef &session);
