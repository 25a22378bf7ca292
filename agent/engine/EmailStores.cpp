// EmailStores: finding the mailbox's store in its session and keeping the run's two standard folders.
#include "agent/engine/EmailStores.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/MailboxParams.h"
#include "agent/engine/EmailLogon.h"

#include "common/Messages.h"

#include "platform/base/Result.h"

namespace {

using zym::mail::Folder;
using zym::mail::Store;

// Returns a null Store so that a caller can report and give up in one return statement; the name
// is empty when there was no session to look in.
Store reportStoreFailure(const QString &storeName)
{
    ShowErr(QStringLiteral("Failed at emGetf_FolderStore_2() for Folder Store: ") + storeName +
            QStringLiteral("   Exchange Server - ") +
            (prmGetf_ExchangeServerYN() ? QStringLiteral("YES") : QStringLiteral("NO")));
    return Store();
}

// A standard folder of the run's store, fetched on first use and kept for the run.
Folder standardFolder(Folder &kept, const QString &name, bool silentWithoutStore)
{
    if (!kept.isNull())
        return kept;
    Store store = g_rdoFolderStore;
    // The global session goes in by reference, so a log-on made on the way replaces it for the
    // rest of the run. The store found is not put into g_rdoFolderStore here.
    if (store.isNull())
        store = emGetf_FolderStore_2(g_rdoSession, gnMailboxID);
    if (store.isNull()) {
        if (!silentWithoutStore)
            ShowErr(QStringLiteral("The mail store of mailbox %1 is not open, so its folder \"%2\" cannot be reached")
                        .arg(gnMailboxID)
                        .arg(name));
        return Folder();
    }
    zym::Result<Folder> folder = store.ipmRootFolder().folder(name);
    if (!folder) {
        ShowErr(folder.errorText());
        return Folder();
    }
    // Kept only on success: after a failure the slot stays null and the next call looks the folder
    // up again.
    kept = folder.value();
    return kept;
}

} // namespace

// Writes to the caller's session: one that is logged off is replaced by the result of
// emGetf_Session2, which is null when that fails.
Store emGetf_FolderStore_2(zym::SessionRef &session, qint32 mailboxId)
{
    if (!session)
        return reportStoreFailure(QString());
    if (!session->loggedOn()) {
        session = emGetf_Session2(mailboxId);
        if (!session)
            return Store();
    }
    // The run's open store wins over mailboxId, which then plays no part in the choice.
    if (!g_rdoFolderStore.isNull())
        return g_rdoFolderStore;

    const QString storeName = emGetf_EmailStore(mailboxId);
    zym::Result<Store> named = session->stores().item(storeName);
    if (named)
        return named.value();
    // With Exchange on, a store name that is not found is a failure; otherwise the session's
    // default store stands in for it, without a message.
    if (prmGetf_ExchangeServerYN())
        return reportStoreFailure(storeName);
    zym::Result<Store> fallback = session->stores().defaultStore();
    if (!fallback)
        return reportStoreFailure(storeName);
    return fallback.value();
}

// A null Store comes back silently when there is no logged-on session or Exchange is off; only a
// failed lookup is reported.
Store emGetf_PublicFolderStore(const zym::SessionRef &session)
{
    if (!session || !session->loggedOn() || !prmGetf_ExchangeServerYN())
        return Store();
    zym::Result<Store> store = session->stores().findExchangePublicFoldersStore();
    if (!store) {
        ShowErr(store.errorText());
        return Store();
    }
    return store.value();
}

Folder emGetf_FolderInbox() { return standardFolder(g_rdoFolderInbox, Getx_FolderName_Inbox(), true); }

Folder emGetf_FolderSentItems() { return standardFolder(g_rdoFolderSentItems, Getx_FolderName_SentItems(), false); }

// Names match the two standard folders whatever their case; any other name gives a null Folder
// without a message.
Folder emGetf_Folder(const QString &folderName)
{
    if (folderName.compare(Getx_FolderName_Inbox(), Qt::CaseInsensitive) == 0)
        return emGetf_FolderInbox();
    if (folderName.compare(Getx_FolderName_SentItems(), Qt::CaseInsensitive) == 0)
        return emGetf_FolderSentItems();
    return Folder();
}
