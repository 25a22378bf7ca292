// MailboxOpen: opening the run's mailbox objects through the engine's session, store and folder getters.
#include "agent/core/MailboxOpen.h"

#include "agent/core/AgentGlobals.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EmailStores.h"

#include "common/Messages.h"

// Fills the run's mailbox globals in order: id, session, store, then folders. The folder getters
// take no arguments, so what they need must be in place before they are called. An id of 0 changes
// no global and just closes the message.
void Mailbox_Open(qint32 mailboxId)
{
    if (mailboxId != 0) {
        ShowMessage(true, QStringLiteral("Initialising..."));
        gnMailboxID = mailboxId;
        g_rdoSession = emGetf_Session2(mailboxId);
        g_rdoFolderStore = emGetf_FolderStore_2(g_rdoSession, mailboxId);
        // Without a store the two folder globals keep the values they had before.
        if (!g_rdoFolderStore.isNull()) {
            ShowMessage(true, QStringLiteral("Initialising... INBOX"));
            g_rdoFolderInbox = emGetf_FolderInbox();
            ShowMessage(true, QStringLiteral("Initialising... SENT ITEMS"));
            g_rdoFolderSentItems = emGetf_FolderSentItems();
        }
    }
    ShowMessage(false);
}
