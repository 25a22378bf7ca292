// MessageLookup: the direct open by id and the two item scans, with their progress lines, and the order of the three lookups.
#include "agent/engine/MessageLookup.h"

#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/engine/EmailStores.h"

#include "common/Log.h"
#include "common/Messages.h"

#include "agent/core/AgentDataFiles.h"
#include "common/ValueHelpers.h"
#include "platform/base/Result.h"
#include "platform/db/Database.h"
#include "platform/mail/Items.h"
#include "platform/mail/MailError.h"

namespace {

using zym::mail::Folder;
using zym::mail::Message;

QString scanOneFooter(bool inbound)
{
    return QStringLiteral("Scan 1 on Messages for ") +
           (inbound ? QStringLiteral("Received Items") : QStringLiteral("Sent Items")) + QStringLiteral("...");
}

zym::Error folderNotOpen(const QString &folderName)
{
    return zym::makeError(QStringLiteral("The mail folder \"%1\" is not open for a message search").arg(folderName));
}

// The store (for a session that needs a new log-on) and the folder, with the progress lines of a scan.
Folder scanFolder(zym::SessionRef &session, const QString &folderName, bool inbound, qint32 mailboxId)
{
    ShowMessageList(true, QStringLiteral("Getting Folder Store..."));
    // The returned store is not used here. The call is made for its effect on session, which it
    // may replace when it is not logged on, so it has to come before the folder is fetched.
    emGetf_FolderStore_2(session, mailboxId);
    ShowMessageList(true, QStringLiteral("Getting Sub-Folder Store (") + folderName + QStringLiteral(")..."));
    Folder folder = emGetf_Folder(folderName);
    ShowMessageList(true, scanOneFooter(inbound), 3);
    return folder;
}

// The first of the folder's first `limit` items (from the oldest) that has the id; nothing when none has.
zym::Result<Message> itemScan(const Folder &folder, const QString &folderName, const QString &uniqueId, qint32 limit)
{
    if (folder.isNull())
        return folderNotOpen(folderName);
    // A folder that cannot hold the message is not listed to look for it.
    if (!folder.mayList(uniqueId))
        return Message();
    // A listing that fails goes back as an error, while a listing without the id ends in a null
    // message that counts as success. The callers report only the first.
    zym::Result<zym::mail::Items> items = folder.items();
    if (!items)
        return items.error();
    qint32 scanned = 0;
    for (const Message &item : items.value()) {
        // The count is tested before it is raised: with a limit of 2 the first two items see 0 and
        // 1 and are compared, the third sees 2 and ends the scan. A limit of 0 compares nothing.
        if (scanned++ >= limit)
            break;
        if (item.entryId() == uniqueId)
            return item;
    }
    return Message();
}

} // namespace

// The session is const here, so a missing one is not logged on but simply gives a null message.
// The flag behind ambiguous is only ever set to true, so the caller must start it at false.
Message emGetf_MessageFromID(const zym::SessionRef &session, const QString &uniqueId, bool *ambiguous)
{
    if (!session)
        return Message();
    zym::Result<Message> message = session->messageFromId(uniqueId);
    // Only this kind of error is singled out; after any other the null message returned below lets
    // the caller go on to its scans.
    if (!message && zym::mail::mailError(message.error()) == zym::mail::MailError::AmbiguousMessage) {
        ShowErr(QStringLiteral("The message \"%1\" is left where it is: %2").arg(uniqueId, message.errorText()));
        if (ambiguous)
            *ambiguous = true;
    }
    return message ? message.value() : Message();
}


// The footer of this scan names no direction, so inbound is not read.
Message emGetf_Message(zym::SessionRef &session, const QString &folderName, const QString &uniqueId, bool /*inbound*/,
                       qint32 mailboxId)
{
    ShowMessageList(true, QStringLiteral("Scan 2 - Searching for Message..."), 3);
    emGetf_FolderStore_2(session, mailboxId);
    const Folder folder = emGetf_Folder(folderName);
    zym::Result<Message> found = itemScan(folder, folderName, uniqueId, prmGetf_RowNoMax());
    // An id that was not found is a success holding a null message, so only a real failure of the
    // listing is shown.
    if (!found)
        ShowErr(QStringLiteral("Fn: emGetf_Message()  ") + found.errorText());
    ShowMessage(false);
    return found ? found.value() : Message();
}

Message emGetf_Message_Find(zym::SessionRef &session, const QString &folderName, const QString &uniqueId, bool inbound,
                            qint32 mailboxId, bool *ambiguous)
{
    // A local flag, because the lookup has to know about an ambiguous id even when the caller
    // passed no pointer for it.
    bool twoOrMore = false;
    Message message = emGetf_MessageFromID(session, uniqueId, &twoOrMore);
    // Written on every call, so a true left over from an earlier lookup does not survive in the
    // caller's variable.
    if (ambiguous)
        *ambiguous = twoOrMore;
    if (twoOrMore)
        return Message();
    // Each scan runs only while the message is still null. Both take the caller's session by
    // reference, so one replaced in the first scan is the one the second uses.
    if (message.isNull())
        message = emGetf_Message_4(session, folderName, uniqueId, inbound, mailboxId);
    if (message.isNull())
        message = emGetf_Message(session, folderName, uniqueId, inbound, mailboxId);
    return message;
}

Message emGetf_Message_Scan1(zym::SessionRef &session, const QString &folderName, const QString &uniqueId,
                             bool inbound, qint32 mailboxId)
{
    const Folder folder = scanFolder(session, folderName, inbound, mailboxId);
    zym::Result<Message> found = itemScan(folder, folderName, uniqueId, prmGetf_RowNoMax());
    if (!found)
        ShowErr(found.errorText());
    ShowMessage(false);
    return found ? found.value() : Message();
}

// True also means that there was nothing to change, a null message included, so callers must test
// the message for null themselves. For example, e-mail 7 is known as "A" and its message is now
// "B": row 7 and uniqueId both become "B", unless another row already holds "B", in which case
// both stay "A" and the answer is false.
bool emEmail_EntryId_Follow(qint32 emailId, QString &uniqueId, const Message &message)
{
    const QString now = message.entryId();
    if (message.isNull() || now.isEmpty() || now == uniqueId || emailId == 0)
        return true;
    zym::Database *email = EmailDB();
    if (!email)
        return false;
    // The e-mail's own row is excluded, so only a different e-mail with the same id counts as a
    // clash. This has to be asked before the update, which would otherwise give two rows one id.
    const zym::Result<QVariant> other = email->queryValue(
        QStringLiteral("SELECT EmailID FROM Email WHERE OutlookMsgUniqueID = ? AND EmailID <> ?"), {now, emailId});
    if (!other) {
        ShowErr(QStringLiteral("emEmail_EntryId_Follow(): ") + other.errorText());
        return false;
    }
    if (!zym::isEmptyValue(other.value())) {
        ShowErr(QStringLiteral("The message \"%1\" of the e-mail %2 was found as \"%3\", which is the message of the e-mail "
                               "%4: it is left where it is.")
                    .arg(uniqueId)
                    .arg(emailId)
                    .arg(now, zym::valueText(other.value())));
        return false;
    }
    const zym::Result<qint64> kept = email->execute(
        QStringLiteral("UPDATE Email SET OutlookMsgUniqueID = ?, EntryID_OOM = ? WHERE EmailID = ?"), {now, now, emailId});
    if (!kept) {
        ShowErr(QStringLiteral("emEmail_EntryId_Follow(): ") + kept.errorText());
        return false;
    }
    LogIt(QStringLiteral("The message of the e-mail %1 is now \"%2\" (was \"%3\").").arg(emailId).arg(now, uniqueId));
    // Changed only once the row is written: after a failed update the caller still has the id it
    // came with.
    uniqueId = now;
    return true;
}

// Without a session the answer is no at once; no log-on is tried for a null one.
bool mailStoreReachable(zym::SessionRef &session, qint32 mailboxId)
{
    if (!session)
        return false;
    const zym::mail::Store store = emGetf_FolderStore_2(session, mailboxId);
    // The null test comes first, so the root folder is asked for only on a store that was opened.
    return !store.isNull() && store.ipmRootFolder().exists();
}
