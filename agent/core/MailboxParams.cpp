// MailboxParams: where each mailbox, folder and filing parameter of the agent lives, its default and its write-back.
#include "agent/core/MailboxParams.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"
#include "agent/core/AgentParams.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/FilingParams.h"

#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include "platform/secrets/SecretStore.h"
#include "platform/ui/UiServices.h"

#include <optional>

namespace {

qint32 &rowNoMaxCache()
{
    static qint32 rows = 0;
    return rows;
}

QString ownIni(QLatin1String section, QLatin1String key) { return Get_ParamINI(QString(), QString(), section, key); }

QString paramText(const QString &name) { return zym::valueText(Nz(Get_Param(name), QString())); }

// A whole number read from a setting; nullopt (after a report) when the text is no number.
std::optional<qint32> wholeSetting(const QString &text, const QString &what)
{
    if (text.trimmed().isEmpty())
        return 0;
    const std::optional<double> number = zym::strictNumber(text);
    const std::optional<qint32> whole = number ? zym::toLong(*number) : std::nullopt;
    if (!whole) {
        ShowErr(what + QStringLiteral("Type mismatch: \"") + text + QStringLiteral("\" is not a whole number"));
        return std::nullopt;
    }
    return whole;
}

// The folder named by a Param, or else by an INI key, which then becomes the Param.
QString paramOrIniFolder(const QString &param, QLatin1String iniKey, const QString &defaultValue)
{
    QString folder = paramText(param);
    if (folder.isEmpty()) {
        folder = ownIni(zym::ini::kFolders, iniKey);
        if (folder.isEmpty())
            folder = defaultValue;
        Set_Param(param, folder);
    }
    return folder;
}

QString iniPathOf(const QString &iniFileName)
{
    if (iniFileName.isEmpty())
        return Get_AppPath() + Get_ParamINIFileName();
    return fleGet_Path(iniFileName).isEmpty() ? Get_AppPath() + iniFileName : iniFileName;
}

} // namespace

namespace zym {

void clearMailboxParamCaches() { rowNoMaxCache() = 0; }

} // namespace zym

bool prmGetf_FileToJobAndClientJobYN() { return prmGetf_FileToClientJobYN() && prmGetf_FileToJobYN(); }

bool prmGetf_PersonalYN()
{
    const QVariant value = prmGet_ParamINI_Value(zym::ini::kPersonalYN, zym::ini::kDefaultPersonalYN,
                                                 Get_ParamINIFileName(), zym::ini::kParams, true);
    return zym::valueText(value).toUpper() == zym::ini::kYes;
}

QDateTime prmGetf_ImportStartDate()
{
    const QDateTime date = prmGetf_EmailActionLink_StartDate(gnMailboxID);
    // A mailbox without a row has no cut-off of its own; the zero date would let a run reach back
    // to the oldest mail of the store.
    if (date == zym::zeroDateTime())
        return QDateTime(QDate::currentDate().addDays(-15), QTime(0, 0));
    return date;
}

bool prmGetf_HostedExchangeYN() { return zym::agentParamFlag(QStringLiteral("HostedExchangeYN"), false); }

bool prmGetf_ExchangeServerYN() { return zym::agentParamFlag(QStringLiteral("ExchangeServerYN"), false); }

QString prmGetf_ExchangeServerName()
{
    static const QString name = QStringLiteral("ExchangeServerName");
    QString server = paramText(name);
    if (server.isEmpty()) {
        server = ownIni(zym::ini::kLogin, zym::ini::kExchangeServerName);
        Set_Param(name, server);
    }
    return server;
}

QVariant prmGetf_Mailbox_FieldValue(qint32 mailboxId, const QString &field)
{
    const QVariant value = Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), field, mailboxId, QStringLiteral("MailboxID"));
    if (zym::isNullValue(value) || zym::isEmptyValue(value))
        return QStringLiteral("");
    return value;
}

QString prmGetf_MailboxPassword(qint32 mailboxId)
{
    const QString stored = zym::valueText(prmGetf_Mailbox_FieldValue(mailboxId, QStringLiteral("MailboxPassword")));
    if (stored.isEmpty() || !zym::SecretStore::isEncrypted(stored))
        return stored;
    const zym::Result<QString> plain = zym::SecretStore().decrypt(stored);
    if (!plain) {
        // The report names the key file and why it failed, never the stored value.
        ShowErr(QStringLiteral("The mail-store password of mailbox %1 cannot be read: %2").arg(mailboxId).arg(plain.errorText()));
        return QString();
    }
    return plain.value();
}

QString emGetf_EmailStore(qint32 mailboxId)
{
    LogIt(QStringLiteral("Getting Folder Store.. "));
    return Getf_EmailStoreName(mailboxId);
}

QString Getf_EmailStoreName(qint32 mailboxId)
{
    return zym::valueText(prmGetf_Mailbox_FieldValue(mailboxId, QStringLiteral("EmailStore")));
}

QString prmGetf_MailboxName(qint32 mailboxId)
{
    return zym::valueText(prmGetf_Mailbox_FieldValue(mailboxId, QStringLiteral("MailboxName")));
}

QString prmGetf_OutlookPSTFile(qint32 mailboxId)
{
    return zym::valueText(prmGetf_Mailbox_FieldValue(mailboxId, QStringLiteral("OutlookPSTFile")));
}

qint32 prmGetf_MailboxNo(qint32 mailboxId)
{
    const QString text = zym::valueText(prmGetf_Mailbox_FieldValue(mailboxId, QStringLiteral("MailboxNo")));
    return wholeSetting(text, QStringLiteral("prmGetf_MailboxNo(): ")).value_or(0);
}

QString Getx_FolderName_Inbox() { return QStringLiteral("Inbox"); }

QString Getx_FolderName_SentItems() { return QStringLiteral("Sent Items"); }

QString Getx_FolderName_Internal() { return QStringLiteral("Internal"); }

QString prmGetf_Folder_InboxHold() { return ownIni(zym::ini::kFolders, zym::ini::kFolderLorn_Inbox_Hold); }

QString prmGetf_Folder_Inbox() { return ownIni(zym::ini::kFolders, zym::ini::kFolderLorn_Inbox); }

QString prmGetf_Folder_SentItems() { return ownIni(zym::ini::kFolders, zym::ini::kFolderLorn_SentItems); }

QString prmGetf_Folder_InboxJunk(QString &subFolder)
{
    const QString folder = paramOrIniFolder(QStringLiteral("OutlookFolder_Inbox_Junk"), zym::ini::kFolderLorn_JunkMail, QString());
    subFolder = paramText(QStringLiteral("OutlookFolder_Inbox_Junk_Sub"));
    return folder;
}

QString prmGetf_Folder_SentItemsJunk(QString &subFolder)
{
    const QString folder = paramOrIniFolder(QStringLiteral("OutlookFolder_SentItems_Junk"),
                                            zym::ini::kFolderLorn_JunkMail_SentItems, QString());
    subFolder = paramText(QStringLiteral("OutlookFolder_SentItems_Junk_Sub"));
    return folder;
}

QString prmGetf_Folder_InboxPersonal(QString &subFolder)
{
    const QString folder =
        paramOrIniFolder(QStringLiteral("OutlookFolder_Inbox_Personal"), zym::ini::kFolderLorn_Personal, QString());
    subFolder = paramText(QStringLiteral("OutlookFolder_Inbox_Personal_Sub"));
    if (folder.isEmpty())
        Set_ParamINI(QString(), zym::ini::kFolders, zym::ini::kFolderLorn_Personal, QString());
    return folder;
}

QString prmGetf_Folder_InboxInternal()
{
    return paramOrIniFolder(QStringLiteral("OutlookFolder_Inbox_Internal"), zym::ini::kFolderLorn_Internal,
                            zym::ini::kDefaultInternalFolder);
}

QString prmGetf_Folder_SentItemsPersonal(QString &subFolder)
{
    static const QString folderParam = QStringLiteral("OutlookFolder_SentItems_Personal");
    static const QString subParam = QStringLiteral("OutlookFolder_SentItems_Personal_Sub");
    QString folder = paramText(folderParam);
    if (folder.isEmpty()) {
        folder = Getx_FolderName_SentItems();
        subFolder = QStringLiteral("Archive");
        Set_Param(folderParam, folder);
        Set_Param(subParam, subFolder);
        return folder;
    }
    subFolder = paramText(subParam);
    return folder;
}

qint32 prmGetf_RowNoMax()
{
    qint32 &cache = rowNoMaxCache();
    if (cache != 0)
        return cache;
    std::optional<qint32> rows = wholeSetting(ownIni(zym::ini::kParams, zym::ini::kRowNoMax), QString());
    if (!rows)
        return 0;
    if (*rows == 0) {
        Set_ParamINI(QString(), zym::ini::kParams, zym::ini::kRowNoMax, zym::ini::kDefaultAgentRowNoMax);
        rows = wholeSetting(ownIni(zym::ini::kParams, zym::ini::kRowNoMax), QString());
        if (!rows)
            return 0;
    }
    cache = *rows;
    return cache;
}

QVariant prmGet_ParamINI_Value(const QString &key, const QString &defaultValue, const QString &iniFileName,
                               const QString &section, bool ask)
{
    const QString sectionName = section.isEmpty() ? QString(zym::ini::kParams) : section;
    const QString path = iniPathOf(iniFileName);
    const QString value = zym::readParamIni(path, sectionName, key);
    if (!value.isEmpty() || !ask)
        return value;

    QString settled = defaultValue;
    if (!gfDebugModeYN && !gfAutoYN) {
        const std::optional<QString> answer = zym::UiServices::current().input(
            QStringLiteral("No value set up for parameter ") + key + QStringLiteral(" in the ") +
                (iniFileName.isEmpty() ? Get_ParamINIFileName() : iniFileName) +
                QStringLiteral(" INI file. Please enter a value"),
            QString(), defaultValue);
        if (answer && !answer->isEmpty())
            settled = *answer;
    }
    // What was settled is what the next run reads, so that a person's answer is not undone.
    zym::writeParamIni(path, sectionName, key, settled);
    return settled;
}
