// FilingParams: Param switches and folder names with their defaults, and the import cut-off of a mailbox.
#include "agent/core/FilingParams.h"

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
