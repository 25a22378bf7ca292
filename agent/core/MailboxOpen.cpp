// MailboxOpen: opening the run's mailbox objects through the shared session, store and folder getters, releasing them, and handing the session out and in.
#include "agent/core/MailboxOpen.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"

#include "common/Messages.h"
#include "common/mail/MailStoreAccess.h"
#include "platform/mail/Session.h"
#include "platform/mail/StoreData.h"

void Mailbox_Open(qint32 mailboxId)
{
    if (mailboxId != 0) {
        ShowMessage(true, QStringLiteral("Initialising..."));
        gnMailboxID = mailboxId;
        g_rdoSession = emGetf_Session2(mailboxId);
        g_rdoFolderStore = emGetf_FolderStore_2(g_rdoSession, mailboxId);
        if (!g_rdoFolderStore.isNull()) {
            ShowMessage(true, QStringLiteral("Initialising... INBOX"));
            g_rdoFolderInbox = emGetf_FolderInbox();
            ShowMessage(true, QStringLiteral("Initialising... SENT ITEMS"));
            g_rdoFolderSentItems = emGetf_FolderSentItems();
        }
    }
    ShowMessage(false);
}

void Mailbox_Close()
{
    // A run that got over a mail server's stall or a dropped session went on as if nothing had
    // happened: its log says so, in one line.
    if (g_rdoSession) {
        QStringList recovered;
        for (const zym::mail::Store &store : g_rdoSession->stores()) {
            if (store.data() && store.data()->backend)
                recovered += store.data()->backend->takeRecoveries();
        }
        if (!recovered.isEmpty())
            LogIt_Always(QStringLiteral("Mailbox %1: the run recovered from the mail server %2 time(s) and went on: %3")
                             .arg(gnMailboxID)
                             .arg(recovered.size())
                             .arg(recovered.join(QStringLiteral("; "))));
    }
    zym::clearMailObjects();
    gnMailboxID = 0;
}

void Getf_rdoSession(zym::SessionRef &session) { session = g_rdoSession; }

void Set_rdoSession(const zym::SessionRef &session) { g_rdoSession = session; }
