// MailboxOpen: releasing the run's mailbox objects and handing its session out and in.
#include "agent/core/MailboxOpen.h"

#include "agent/core/AgentGlobals.h"

void Mailbox_Close()
{
    // A routine that still holds the session or a folder keeps its own reference; the run's go.
    g_rdoSession.reset();
    g_rdoFolderInbox = zym::mail::Folder();
    g_rdoFolderSentItems = zym::mail::Folder();
    g_rdoFolderStore = zym::mail::Store();
    gnMailboxID = 0;
}

void Getf_rdoSession(zym::SessionRef &session) { session = g_rdoSession; }

void Set_rdoSession(const zym::SessionRef &session) { g_rdoSession = session; }
