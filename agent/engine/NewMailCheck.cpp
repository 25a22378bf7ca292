// NewMailCheck: whether a mailbox has mail the import has not taken yet: each folder's newest message against that folder's own mark (on a server, from one STATUS per folder).
#include "agent/core/RunChecks.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EmailStores.h"
#include "agent/engine/ImportScan.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"
#include "platform/db/Database.h"
#include "platform/mail/FolderContents.h"
#include "platform/mail/Items.h"
#include "platform/mail/Store.h"

#include <optional>

namespace {

struct CheckFailed {
    QString text;
};

enum class FolderState { Empty, Taken, New };

// What a mail server tells without a listing (one STATUS): nothing where only a listing tells.
std::optional<zym::mail::FolderContents> contentsOf(const zym::mail::Folder &folder)
{
    const zym::Result<std::optional<zym::mail::FolderContents>> contents = folder.contents();
    if (!contents)
        throw CheckFailed{contents.errorText()};
    return contents.value();
}

// The folder's newest message against the mark the import left for it. A folder not made yet
// counts as empty: the import creates it. A folder on a server that has changed since it was
// last listed may hold new mail.
FolderState folderState(const zym::mail::Store &store, const QString &folderName, const QString &markField,
                        qint32 mailboxId)
{
    const zym::Result<zym::mail::Folder> folder = store.ipmRootFolder().folder(folderName);
    if (!folder)
        return FolderState::Empty;
    if (const std::optional<zym::mail::FolderContents> contents = contentsOf(folder.value())) {
        if (contents->count == 0)
            return FolderState::Empty;
        if (contents->newest.isNull())
            return FolderState::New;
        const QString mark = zym::valueText(Nz(
            Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), markField, mailboxId, QStringLiteral("MailboxID")), QString()));
        return contents->newest.entryId() == mark ? FolderState::Taken : FolderState::New;
    }
    const zym::Result<zym::mail::Items> items = folder.value().items();
    if (!items)
        throw CheckFailed{items.errorText()};
    if (items.value().count() == 0)
        return FolderState::Empty;
    const zym::Result<zym::mail::Message> newest = items.value().item(items.value().count());
    if (!newest)
        throw CheckFailed{newest.errorText()};
    const QString mark = zym::valueText(
        Nz(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), markField, mailboxId, QStringLiteral("MailboxID")), QString()));
    return newest.value().entryId() == mark ? FolderState::Taken : FolderState::New;
}

// Inbox mail the import would gather into a separate hold folder.
bool inboxHasMailToGather(const zym::mail::Store &store)
{
    if (Getx_InboxIsHoldFolderYN())
        return false;
    const zym::Result<zym::mail::Folder> inbox = store.ipmRootFolder().folder(Getx_FolderName_Inbox());
    if (!inbox)
        return false;
    const QDateTime cutOff = prmGetf_ImportStartDate();
    // The newest delivery is the latest date a server folder holds; changed since it was listed,
    // it may hold anything.
    if (const std::optional<zym::mail::FolderContents> contents = contentsOf(inbox.value())) {
        if (contents->count == 0)
            return false;
        return contents->newest.isNull() || emGetf_MessageDate(true, contents->newest) >= cutOff;
    }
    const zym::Result<zym::mail::Items> items = inbox.value().items();
    if (!items)
        throw CheckFailed{items.errorText()};
    for (const zym::mail::Message &message : items.value()) {
        if (emGetf_MessageDate(true, message) >= cutOff)
            return true;
    }
    return false;
}

} // namespace

QString latestEmailOfMailboxSql()
{
    // "+MailboxID" keeps the mailbox test out of any index.
    return QStringLiteral("SELECT EmailSentDateTime FROM Email WHERE +MailboxID = ? ORDER BY EmailID DESC LIMIT 1");
}

namespace {

// No while the mailbox's latest e-mail was sent within the last 120 minutes (or later today).
bool recentImportHoldsBack(qint32 mailboxId)
{
    zym::Database *email = EmailDB();
    if (!email)
        throw CheckFailed{QStringLiteral("no e-mail data file")};
    const zym::Result<QList<QVariantMap>> rows = email->query(latestEmailOfMailboxSql(), {mailboxId});
    if (!rows)
        throw CheckFailed{rows.errorText()};
    if (rows.value().isEmpty())
        return false;
    const QString text = rows.value().first().value(QStringLiteral("EmailSentDateTime")).toString();
    const QDateTime sent = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!sent.isValid())
        throw CheckFailed{QStringLiteral("the latest e-mail has no sent date")};
    const QDateTime now = QDateTime::currentDateTime();
    return sent.date() == now.date() && sent > now.addSecs(-120 * 60);
}

} // namespace

bool zGetf_fNewMailYN(qint32 mailboxId, bool fInbound)
{
    if (mailboxId == 0) {
        ShowErr(QStringLiteral("zGetf_fNewMailYN():- No Mailbox ID!!!! New Mail Check Cancelled!"));
        return gfCmdImportNeededYN;
    }
    zym::SessionRef session = emGetf_Session2(mailboxId);
    if (!session) {
        ShowErr(QStringLiteral("Outlook failed to start for Mailbox ID ") + QString::number(mailboxId) + QLatin1Char('!'));
        return gfCmdImportNeededYN;
    }
    // The dots show progress only while the check runs; the caller's header comes back after it.
    const QString header = zym::MessageList::current().header();
    int step = 1;
    bool newMail = true;
    try {
        ShowMessageList(true, QStringLiteral("..."), 2);
        step = 2;
        const zym::mail::Store store = emGetf_FolderStore_2(session, mailboxId);
        if (store.isNull())
            throw CheckFailed{QStringLiteral("the mailbox's store cannot be opened")};
        step = 3;
        ShowMessageList(true, QStringLiteral("...."), 2);
        ShowMessageList(true, QStringLiteral("....."), 2);
        const FolderState hold = folderState(store, Getx_FolderName_InboxHold(),
                                             QStringLiteral("LastImportedMsgEntryID_Inbox"), mailboxId);
        const FolderState sent = folderState(store, Getx_FolderName_SentItems(),
                                             QStringLiteral("LastImportedMsgEntryID_SentItems"), mailboxId);
        if (hold == FolderState::New || sent == FolderState::New || inboxHasMailToGather(store))
            newMail = true;
        else if (hold == FolderState::Empty && sent == FolderState::Empty)
            newMail = false;
        else
            newMail = !recentImportHoldsBack(mailboxId);
    } catch (const CheckFailed &failure) {
        ShowErr(QStringLiteral("zGet_fNewMail() (") + (fInbound ? QStringLiteral("Inbox") : QStringLiteral("Sent Items")) +
                QStringLiteral(" : Step ") + QString::number(step) + QStringLiteral("  Error Msg:- ") + failure.text);
        ShowErr(QStringLiteral("zGet_fNewMail(): Date value is <>. Are your dates set to UK date format (dd/mm/yy)?"));
        newMail = true;
    }
    ShowMessageList(true, header, 2);
    return newMail || gfCmdImportNeededYN;
}
