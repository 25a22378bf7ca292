// FilingParams: Param switches and folder names with their defaults, and the import cut-off of a mailbox.
#include "agent/core/FilingParams.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentParams.h"
#include "agent/core/AgentRecords.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include <optional>

namespace {

QString folderName(const QString &name, const QString &defaultValue)
{
    const QVariant value = Get_Param(name);
    if (zym::isNullValue(value) || zym::isEmptyValue(value))
        return defaultValue;
    return zym::valueText(value);
}

// One switch of the mailbox's row for a group; field is one of the two flag columns of the table.
bool mailboxGroupFlag(qint32 mailboxId, qint32 groupId, const QString &field, bool nullValue)
{
    if (mailboxId == 0)
        return false;
    zym::Database *database = EmailDB();
    if (!database)
        return false;
    const zym::Result<QList<QVariantMap>> rows = database->query(
        QStringLiteral("SELECT %1 AS Flag FROM zmtMailboxGroup WHERE MailboxID = ? AND GroupID = ? ORDER BY MailboxGroupID LIMIT 1")
            .arg(field),
        {mailboxId, groupId});
    if (!rows) {
        ShowErr(QStringLiteral("zmtMailboxGroup.") + field + QStringLiteral(": ") + rows.errorText());
        return false;
    }
    if (rows.value().isEmpty())
        return false;
    const QVariant value = rows.value().first().value(QStringLiteral("Flag"));
    if (zym::isNullValue(value))
        return nullValue;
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

namespace zym {

bool agentParamFlag(const QString &name, bool defaultValue)
{
    const QVariant value = Get_Param(name);
    if (isEmptyValue(value)) // the read failed and has been reported
        return false;
    if (isNullValue(value))
        return defaultValue;
    const QString text = valueText(value).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<double> number = strictNumber(text);
    if (!number) {
        ShowErr(QStringLiteral("Type mismatch: the setting %1 holds \"%2\", which is not a number").arg(name, text));
        return false;
    }
    return *number != 0.0;
}

} // namespace zym

bool prmGetf_FileToJobYN() { return zym::agentParamFlag(QStringLiteral("FileToJobYN"), false); }

bool prmGetf_FileToClientJobYN() { return zym::agentParamFlag(QStringLiteral("FileToClientJobYN"), false); }

bool prmGetf_Explore_File_InternalYN() { return zym::agentParamFlag(QStringLiteral("Explore_File_InternalYN"), true); }

bool prmGetf_FileToCRMYN() { return zym::agentParamFlag(QStringLiteral("FileToCRMYN"), false); }

bool prmGetf_FileToExploreYN() { return zym::agentParamFlag(QStringLiteral("FileToExploreYN"), false); }

bool prmGetf_FileToOutlookYN() { return zym::agentParamFlag(QStringLiteral("FileToOutlookYN"), false); }

bool prmGetf_FileToOutlookPublicFolderYN() { return zym::agentParamFlag(QStringLiteral("FileToOutlookPublicFolderYN"), false); }

bool prmGetf_FileToOutlookPrivateFolderYN()
{
    return zym::agentParamFlag(QStringLiteral("FileToOutlookPrivateFolderYN"), false);
}

bool prmGetf_Explore_FileAttachments_Inbox()
{
    return zym::agentParamFlag(QStringLiteral("Explore_FileAttachments_Inbox"), true);
}

bool prmGetf_Explore_FileAttachments_SentItems()
{
    return zym::agentParamFlag(QStringLiteral("Explore_FileAttachments_SentItems"), true);
}

QString prmGetf_ExploreFolderName_Mail()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail"), QStringLiteral("Mail"));
}

QString prmGetf_ExploreFolderName_Mail_Inbox()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail_Inbox"), QStringLiteral("Inbox"));
}

QString prmGetf_ExploreFolderName_Mail_SentItems()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail_SentItems"), QStringLiteral("Sent Items"));
}

QString prmGetf_ExploreFolderName_Mail_Internal()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail_Internal"), QString());
}

QString prmGetf_ExploreFolderName_Mail_Inbox_Attach()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail_Inbox_Attach"), QString());
}

QString prmGetf_ExploreFolderName_Mail_SentItems_Attach()
{
    return folderName(QStringLiteral("ExploreFolderName_Mail_SentItems_Attach"), QString());
}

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
    const QVariant value = Getf_Find_EmailDB(QStringLiteral("zmtMailbox"), QStringLiteral("EmailActionLink_StartDate"),
                                             mailboxId, QStringLiteral("MailboxID"));
    if (zym::isEmptyValue(value))
        return zym::zeroDateTime();
    if (zym::isNullValue(value))
        return QDateTime(QDate::currentDate().addDays(-15), QTime(0, 0));
    const QString text = zym::valueText(value).trimmed();
    QDateTime date = value.typeId() == QMetaType::QDateTime
        ? value.toDateTime()
        : QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid()) {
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
