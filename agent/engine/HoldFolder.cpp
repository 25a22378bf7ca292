// HoldFolder: moves new Inbox mail into the hold folder and marks mail between the office's own mailboxes.
#include "agent/engine/HoldFolder.h"

#include "agent/core/AgentSqlExecute.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunStop.h"
#include "agent/engine/EmailStores.h"
#include "agent/engine/ImportScan.h"
#include "agent/engine/MailFolderCreate.h"

#include "common/Messages.h"
#include "platform/mail/Items.h"
#include "platform/mail/Store.h"

// Brings recent Inbox mail together in the hold folder and flags staged mail that came from one of
// the office's own addresses. The mailbox's store is opened and the hold folder created before the
// first move pass, because that pass looks up both folders and gives up if either lookup fails.
// The same session serves as source and target here, so the move stays within one mailbox. The
// flagging works by SQL on the staged rows and shares no state with the moves.
void emMessages_MoveToHold(const QDateTime &cutOff, zym::SessionRef &session, const QString &storeName, qint32 mailboxId)
{
    if (Getx_InboxIsHoldFolderYN())
        return;
    const QString hold = Getx_FolderName_InboxHold();
    const zym::Result<zym::mail::Store> store = zym::mailboxFolderStore(session, mailboxId);
    // A result without an error can still hold a null store, so each case gets its own text;
    // errorText is read only when there is an error.
    if (!store || store.value().isNull()) {
        ShowErr(store ? QStringLiteral("There is no mail session for mailbox %1").arg(mailboxId) : store.errorText());
        ShowErr(storeName + QStringLiteral(" failed to open!"));
        return;
    }
    emMessages_ImportFolder_One_Folder_Create(session, storeName, QString(), hold, QString(), mailboxId);
    emMessages_MoveToHold_Folder(cutOff, session, session, mailboxId, Getx_FolderName_Inbox(), hold, 0);
}

// Callers start with passNo 0. If moves keep failing, the method calls itself with 1, 2 and 3, so
// a message gets at most four tries. Each pass looks up the folders and lists the source again.
void emMessages_MoveToHold_Folder(const QDateTime &cutOff, zym::SessionRef &sourceSession,
                                  zym::SessionRef &targetSession, qint32 mailboxId, const QString &sourceFolderName,
                                  const QString &targetFolderName, int passNo)
{
    const zym::mail::Store targetStore = emGetf_FolderStore_2(targetSession, mailboxId);
    const zym::mail::Store sourceStore = emGetf_FolderStore_2(sourceSession, mailboxId);
    if (targetStore.isNull() || sourceStore.isNull())
        return;
    const zym::Result<zym::mail::Folder> source = sourceStore.ipmRootFolder().folder(sourceFolderName);
    const zym::Result<zym::mail::Folder> target = targetStore.ipmRootFolder().folder(targetFolderName);
    if (!source || !target) {
        ShowErr(!source ? source.errorText() : target.errorText());
        return;
    }
    const zym::Result<zym::mail::Items> items = source.value().items();
    if (!items) {
        ShowErr(items.errorText());
        return;
    }
    ShowMessageList(true,
                    QStringLiteral(" Moving Emails from ") + sourceFolderName + QStringLiteral(" to & ") +
                        targetFolderName + QStringLiteral(".."),
                    2);
    ShowMessageList(true, QString(), 3);
    // Counts this pass alone; messages skipped for their date don't add to it.
    int failed = 0;
    for (zym::mail::Message message : items.value()) {
        // Leaves the loop rather than the method, so the message list is still closed below.
        if (Run_StopRequested())
            break;
        // A message dated exactly at the cut-off is moved: with 09:00:00, one from 08:59:59 stays.
        if (emGetf_MessageDate(true, message) < cutOff)
            continue;
        if (!message.move(target.value())) {
            ShowErr(QStringLiteral("Message from ") + message.senderName() + QStringLiteral(" failed move!!"));
            ++failed;
        }
    }
    // Only a failed move is worth another pass: older mail stays in the Inbox for good.
    if (failed > 0 && passNo < 3 && !Run_StopRequested())
        emMessages_MoveToHold_Folder(cutOff, sourceSession, targetSession, mailboxId, sourceFolderName,
                                     targetFolderName, passNo + 1);
    ShowMessageList(false, QString());
}

void emYY2_Internal_Update()
{
    // NOCASE lets "Info@x" match "info@X". Without the test for empty addresses, a mailbox with
    // none would mark staged rows whose contact address is empty. Rows that don't match keep their
    // InternalYN.
    DB_Temp_Execute(QStringLiteral("UPDATE yyEmail2 SET InternalYN = 1 WHERE ContactEmailAddress IN "
                                   "(SELECT MailboxEmail COLLATE NOCASE FROM email.zmtMailbox "
                                   "WHERE MailboxEmail IS NOT NULL AND MailboxEmail <> '')"));
}
