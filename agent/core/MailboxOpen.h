// MailboxOpen: the run's mailbox objects (session, store, Inbox, Sent Items), their opening, release and session accessors.
#pragma once

#include "platform/mail/Folder.h"
#include "platform/mail/Session.h"
#include "platform/mail/Store.h"

#include <QtGlobal>

#include <memory>

namespace zym {

// A mail session is shared: the run keeps one, and a routine that logs on a session of its own
// keeps that one only as long as it holds the pointer.
using SessionRef = std::shared_ptr<mail::Session>;

} // namespace zym

// The objects of the mailbox a run works on (its id is gnMailboxID, AgentGlobals.h). All start
// unset; Mailbox_Open fills them once per run, the engine's getters hand them out (and fill the
// two folders on first use), and Mailbox_Close releases them when the program quits.
inline zym::SessionRef g_rdoSession;
inline zym::mail::Store g_rdoFolderStore;
inline zym::mail::Folder g_rdoFolderInbox;
inline zym::mail::Folder g_rdoFolderSentItems;

// Opens the session, store, Inbox and Sent Items of the mailbox and makes it the run's mailbox; a
// mailbox id of 0 opens nothing. A failed step is reported where it fails and leaves the objects
// after it unset, so the caller tells a usable mailbox by g_rdoFolderInbox and
// g_rdoFolderSentItems being set. It opens through the engine's session and folder getters, so it
// is defined in the engine library (agent/engine/MailboxOpen.cpp): a program that calls it links
// zym_agent_engine.
void Mailbox_Open(qint32 mailboxId);

// Releases the session, Inbox, Sent Items and store, in that order, and sets gnMailboxID to 0.
void Mailbox_Close();

// Hands out the run's session, which may be unset.
void Getf_rdoSession(zym::SessionRef &session);
// Makes session the run's session.
void Set_rdoSession(const zym::SessionRef &session);
