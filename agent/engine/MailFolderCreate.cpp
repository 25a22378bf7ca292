// MailFolderCreate: the agent's entries for three-level mail folders over the shared folder-path code, with the agent's silent creation.
#include "agent/engine/MailFolderCreate.h"

#include "agent/core/MailboxParams.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EmailStores.h"

#include "common/mail/MailFolderPath.h"

bool emGetf_FolderExistsYN(const zym::mail::Store &store, const QString &level1, const QString &level2,
                           const QString &level3)
{
    return zym::mailFolderExists(store, level1, level2, level3);
}

void emMessages_ImportFolder_One_Folder_Add(const zym::mail::Store &store, const QString &level1,
                                            const QString &level2, const QString &level3)
{
    // The agent's callers learn the outcome by using the folder, so why it could not be made is dropped.
    [[maybe_unused]] const zym::Status added = zym::addMailFolder(store, level1, level2, level3);
}

void emMessages_ImportFolder_One_Folder_Create(zym::SessionRef &session, const QString & /*storeName*/,
                                               const QString &level1, const QString &level2, const QString &level3,
                                               qint32 mailboxId)
{
    const zym::mail::Store store = emGetf_FolderStore_2(session, mailboxId);
    emMessages_ImportFolder_One_Folder_Add(store, level1, level2, level3);
}

void emMailbox_Folder_Create(qint32 mailboxId, const QString &level1, const QString &level2, const QString &level3)
{
    zym::SessionRef session = emGetf_Session2(mailboxId);
    const QString storeName = Getf_EmailStoreName(mailboxId);
    emMessages_ImportFolder_One_Folder_Create(session, storeName, level1, level2, level3, mailboxId);
}
