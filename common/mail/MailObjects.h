// MailObjects: the mail session, store and standard folders a program keeps, under the names the system gives them.
#pragma once

#include "platform/mail/Folder.h"
#include "platform/mail/Session.h"
#include "platform/mail/Store.h"

#include <memory>

namespace zym {

// A mail session is shared: the program keeps one, and a routine that logs on a session of its own
// keeps that one only as long as it holds the pointer.
using SessionRef = std::shared_ptr<mail::Session>;

// The kept objects. All start unset. The agent fills them once per run (Mailbox_Open) and
// releases them when the run ends; the filer keeps the session the first time it looks its Inbox
// up, and both folders on first use, until the program ends, and never fills the store.
struct MailObjects {
    SessionRef session;
    mail::Store store;
    mail::Folder inbox;
    mail::Folder sentItems;
};

inline MailObjects g_mailObjects;

// Releases the session and folders, then the store (tests start each case from it).
void clearMailObjects();

} // namespace zym

inline zym::SessionRef &g_rdoSession = zym::g_mailObjects.session;
inline zym::mail::Store &g_rdoFolderStore = zym::g_mailObjects.store;
inline zym::mail::Folder &g_rdoFolderInbox = zym::g_mailObjects.inbox;
inline zym::mail::Folder &g_rdoFolderSentItems = zym::g_mailObjects.sentItems;
