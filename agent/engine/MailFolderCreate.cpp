// MailFolderCreate: creating a folder in a mailbox's store for a mailbox id alone.
#include "agent/engine/MailFolderCreate.h"

#include "agent/core/MailboxParams.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EmailStores.h"

void emMailbox_Folder_Create(qint32 mailboxId, const QString &level1, const QString &level2, const QString &level3)
{
    zym::SessionRef session = emGetf_Session2(mailboxId);
    const QString storeName = Getf_EmailStoreName(mailboxId);
    emMessages_ImportFolder_One_Folder_Create(session, storeName, level1, level2, level3, mailboxId);
}
