// FilingParams: the mailbox-group choices and the import cut-off of a mailbox.
#include "agent/core/FilingParams.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentParams.h"
#include "agent/core/AgentRecords.h"

#include "common/FileHelpers.h"
#include "common/MailboxSettings.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include <optional>

namespace {

// One switch of the mailbox's row for a group; field is one of the two flag columns of the table.
bool mailboxGroupFlag(qint32 mailboxId, qint32 groupId, const QString &field, bool nullValue)
{
    // Mailbox 0 is answered before the database is asked for, so it causes neither a query nor a
    // report.
    if (mailboxId == 0)
        return false;
    zym::Database *database = EmailDB();
    if (!database)
        return false;
    // A column name cannot be bound to a question mark, so field is put into the text itself and
    // must stay one of the fixed names passed below; the two ids are bound. Should several rows
    // match, the one with the lowest MailboxGroupID decides.
    const zym::Result<QList<QVariantMap>> rows = database->query(
        QStringLiteral("SELECT %1 AS Flag FROM zmtMailboxGroup WHERE MailboxID = ? AND GroupID = ? ORDER BY MailboxGroupID LIMIT 1")
            .arg(field),
        {mailboxId, groupId});
    if (!rows) {
        ShowErr(QStringLiteral("zmtMailboxGroup.") + field + QStringLiteral(": ") + rows.errorText());
        return false;
    }
    // A missing row is off whatever nullValue says; nullValue speaks only for a row that exists
    // and holds Null.
    if (rows.value().isEmpty())
        return false;
    const QVariant value = rows.value().first().value(QStringLiteral("Flag"));
    if (zym::isNullValue(value))
        return nullValue;
    // The number is parsed from the value's text, so a flag stored as -1 or 1 reads as on and 0 as
    // off, while a text such as "abc" is reported and reads as off.
    const std::optional<double> number = zym::strictNumber(zym::valueText(value));
    if (!number) {
        ShowErr(QStringLiteral("Type mismatch: zmtMailboxGroup.%1 of mailbox %2 and group %3 holds \"%4\", which is not a number")
                    .arg(field)
                    .arg(mailboxId)
                    .arg(groupId)
                    .arg(zym::valueText(value)));
        return false;
    }
    return *number != 0.0;
}

} // namespace

bool prmGetf_MailboxGroup_FileToOutlookYN(qint32 mailboxId, qint32 groupId)
{
    return mailboxGroupFlag(mailboxId, groupId, QStringLiteral("FileToOutlookYN"), true);
}

bool prmGetf_MailboxGroup_FileToGroupLevelYN(qint32 mailboxId, qint32 groupId)
{
    return mailboxGroupFlag(mailboxId, groupId, QStringLiteral("FileToGroupLevelYN"), false);
}

QDateTime prmGetf_EmailActionLink_StartDate(qint32 mailboxId)
{
    static const QString field = QStringLiteral("EmailActionLink_StartDate");
    // A run reads the cut-off with the rest of the mailbox's row.
    const std::optional<QVariant> kept = keptMailboxField(mailboxId, field);
    // A kept value is used even when it is Null; the table is searched only when nothing is kept
    // for the field.
    const QVariant value =
        kept ? *kept : Getf_Find_EmailDB(QStringLiteral("zmtMailbox"), field, mailboxId, QStringLiteral("MailboxID"));
    // Empty and Null lead to different answers. Empty gives the zero date, which
    // prmGetf_ImportStartDate replaces with its own 15-day cut-off; Null gives that cut-off here,
    // so on 20 March it is 5 March at 00:00.
    if (zym::isEmptyValue(value))
        return zym::zeroDateTime();
    if (zym::isNullValue(value))
        return QDateTime(QDate::currentDate().addDays(-15), QTime(0, 0));
    const QString text = zym::valueText(value).trimmed();
    // A real date-time is taken as it is. Text is tried form by form and the first valid result
    // wins, so "2024-03-05 14:30:00" is settled here and "2024-03-05T14:30:00" by the ISO attempt
    // that follows.
    QDateTime date = value.typeId() == QMetaType::QDateTime
        ? value.toDateTime()
        : QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
        // The last attempt reads a date alone and sets its time to midnight; the failure is
        // reported only once this has failed too.
        date = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
        if (!date.isValid()) {
            ShowErr(QStringLiteral("Type mismatch: EmailActionLink_StartDate of mailbox %1 holds \"%2\", which is not a date")
                        .arg(mailboxId)
                        .arg(text));
            return zym::zeroDateTime();
        }
    }
    return date;
}
