// IntegrityCheck: unfiling e-mails whose messages are still in the mailbox's Inbox or Sent Items.
#include "agent/engine/IntegrityCheck.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EmailStores.h"
#include "agent/engine/EngineEntryPoints.h"
#include "agent/engine/FileSpecial.h"
#include "agent/engine/StoreFiling.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include "platform/mail/Items.h"
#include "platform/ui/UiServices.h"

#include <QDate>
#include <QDateTime>

namespace {

// Counts the messages young enough to be looked up, not the e-mails unfiled, and starts again for
// each folder.
constexpr int kMaxRows = 200;

// Whether filing leaves the message of this filed e-mail in the folder itself: then finding it
// there says nothing against its filing (filed mail stays in the Inbox when no other folder is set).
bool filedHere(const QVariantMap &row, const QString &folderName, qint32 mailboxId)
{
    // A Null or missing flag counts as not set.
    auto flag = [&row](const char *field) { return Nz(row.value(QLatin1String(field)), 0).toInt() != 0; };
    const QStringList path = zym::filedMessageFolderPath(flag("InboundYN"), flag("PersonalYN"), flag("InternalYN"),
                                                    Nz(row.value(QStringLiteral("CompanyID_TEMP")), 0).toInt(), mailboxId);
    // Only a path of a single level can be the folder itself, since the check walks top-level
    // folders; a message filed in a subfolder of the Inbox does not count as filed here. Case is
    // ignored.
    return path.size() == 1 && path.first().compare(folderName, Qt::CaseInsensitive) == 0;
}

void closeWindows()
{
    ShowMessage(false, QString());
    ShowMessageList(false, QString(), 0);
}

} // namespace

// Looks up each recent message by its entry id among the filed e-mails and deletes the rows that
// filing should have moved elsewhere. Rows deleted before an error stay deleted, as nothing here
// takes them back.
bool emCheck_Integrity_Folder(qint32 mailboxId, const QString &folderName, bool /*inbound*/, int days)
{
    zym::SessionRef session = emGetf_Session2(mailboxId);
    const zym::mail::Store store = emGetf_FolderStore_2(session, mailboxId);
    ShowMessageList(true, QStringLiteral("Integrity Check..."), 2);
    ShowMessageList(true, QStringLiteral("Unfiling Emails In ") + folderName + QStringLiteral(" ..."), 1);
    // The progress windows are open from here on, so each error exit goes through this helper,
    // which closes them as the normal end does.
    auto fail = [&](const QString &text) {
        ShowErr(text);
        closeWindows();
        return false;
    };
    zym::Database *email = EmailDB();
    if (store.isNull() || !email)
        return fail(QStringLiteral("the mail store or the e-mail data file could not be opened"));
    const zym::Result<zym::mail::Folder> folder = store.ipmRootFolder().folder(folderName);
    if (!folder)
        return fail(folder.errorText());
    const zym::Result<zym::mail::Items> items = folder.value().items();
    if (!items)
        return fail(items.errorText());
    const qsizetype total = items.value().count();
    // Ages are measured back from the start of today, so today's messages have a negative age and
    // pass for any positive number of days. With 30 days, a message created 29.5 days before
    // midnight is looked up and one created exactly 30 days before is not.
    const QDateTime midnight(QDate::currentDate(), QTime(0, 0));
    int recent = 0;
    for (qsizetype position = 1; position <= total; ++position) {
        const zym::Result<zym::mail::Message> item = items.value().item(position);
        // A message that cannot be read is left out without ending the check, and it does not
        // count towards the limit.
        if (!item)
            continue;
        const QDateTime created = item.value().creationTime();
        const double age = static_cast<double>(created.msecsTo(midnight)) / 86400000.0;
        if (!(age < days))
            continue;
        ShowMessageList(true,
                        QStringLiteral("  Record No: %1 of %2...  Max Rows: %3   Msg Date: %4")
                            .arg(position)
                            .arg(total)
                            .arg(kMaxRows)
                            .arg(created.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                        3);
        // Tested after the age, so older messages use up none of the limit. The 201st recent
        // message ends the walk before it is looked up.
        if (++recent > kMaxRows)
            break;
        const zym::Result<QList<QVariantMap>> rows = email->query(
            QStringLiteral("SELECT EmailID, FiledStatusID, InboundYN, PersonalYN, InternalYN, CompanyID_TEMP FROM Email "
                           "WHERE OutlookMsgUniqueID = ?"),
            {item.value().entryId()});
        if (!rows)
            return fail(rows.errorText());
        // One entry id may belong to several Email rows; each is judged by its own status and
        // flags, so one can be deleted while another stays.
        for (const QVariantMap &row : rows.value()) {
            if (Nz(row.value(QStringLiteral("FiledStatusID")), 0).toInt() != 2)
                continue;
            const qint32 emailId = row.value(QStringLiteral("EmailID")).toInt();
            if (filedHere(row, folderName, mailboxId))
                continue;
            // The log line is written only when the deletion succeeds. A failed one does not stop
            // the walk, and the folder still returns true.
            if (Email_DeleteWithChildren(emailId))
                LogIt(QStringLiteral("Integrity check: the e-mail %1 was filed but its message is still in %2: unfiled.")
                          .arg(emailId)
                          .arg(folderName));
        }
    }
    closeWindows();
    return true;
}

// Checks the two folders one after the other without looking at the first result, so an error in
// the Inbox does not keep Sent Items from being checked.
void emCheck_Integrity(qint32 mailboxId)
{
    if (gfAutoYN) {
        // Nobody is there to say how far back to look, and unfiling is not done on a guess.
        LogIt(QStringLiteral("Integrity check skipped: an unattended run (AUTO) cannot ask for the number of days."));
        return;
    }
    const std::optional<QString> answer = zym::UiServices::current().input(
        QStringLiteral("Number of historic days to Scan before today"), QString(), QStringLiteral("30"));
    // No answer, text that is not a number and a number that toLong does not accept all leave days
    // empty, so the single test below catches them before any row is touched.
    const std::optional<double> number = answer ? zym::strictNumber(*answer) : std::nullopt;
    const std::optional<qint32> days = number ? zym::toLong(*number) : std::nullopt;
    if (!days) {
        ShowErr(QStringLiteral("Type mismatch: \"%1\" is not a number of days; nothing was checked.")
                    .arg(answer.value_or(QString())));
        return;
    }
    // Zero is a valid answer that ends the check without a message.
    if (*days == 0)
        return;
    emCheck_Integrity_Folder(mailboxId, Getx_FolderName_Inbox(), true, *days);
    emCheck_Integrity_Folder(mailboxId, Getx_FolderName_SentItems(), false, *days);
}
