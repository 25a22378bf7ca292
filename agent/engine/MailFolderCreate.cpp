// MailFolderCreate: walking a three-level folder path and adding its missing last level.
#include "agent/engine/MailFolderCreate.h"

#include "agent/core/MailboxParams.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EmailStores.h"

#include "platform/base/Result.h"

namespace {

using zym::mail::Folder;

zym::Result<Folder> childPath(const zym::mail::Store &store, const QStringList &names)
{
    if (store.isNull())
        return zym::makeError(QStringLiteral("No mail store is open"));
    Folder folder = store.ipmRootFolder();
    for (const QString &name : names) {
        zym::Result<Folder> child = folder.folder(name);
        if (!child)
            return child.error();
        folder = child.value();
    }
    return folder;
}

zym::Result<Folder> namedFolder(const zym::mail::Store &store, const QString &level1, const QString &level2,
                                const QString &level3)
{
    if (level1.isEmpty())
        return childPath(store, {level2});
    if (!level3.isEmpty())
        return childPath(store, {level1, level2, level3});
    if (!level2.isEmpty())
        return childPath(store, {level1, level2});
    return childPath(store, {level1});
}

} // namespace

bool emGetf_FolderExistsYN(const zym::mail::Store &store, const QString &level1, const QString &level2,
                           const QString &level3)
{
    const zym::Result<Folder> folder = namedFolder(store, level1, level2, level3);
    return folder.ok() && folder.value().exists();
}

void emMessages_ImportFolder_One_Folder_Add(const zym::mail::Store &store, const QString &level1,
                                            const QString &level2, const QString &level3)
{
    if (emGetf_FolderExistsYN(store, level1, level2, level3))
        return;
    // The parent must be there already; the one new level is the last name of the path.
    zym::Result<Folder> parent = level1.isEmpty()   ? childPath(store, {})
                                 : level3.isEmpty() ? childPath(store, {level1})
                                                    : childPath(store, {level1, level2});
    if (!parent)
        return;
    const QString name = (level1.isEmpty() || level3.isEmpty()) ? level2 : level3;
    [[maybe_unused]] const zym::Result<Folder> added = parent.value().addFolder(name);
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
