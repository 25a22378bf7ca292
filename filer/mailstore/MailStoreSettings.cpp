// MailStoreSettings: folder-name getters with their write-backs, the holding-area paths and the small profile helpers.
#include "filer/mailstore/MailStoreSettings.h"

#include "filer/mailstore/AgentControl.h"
#include "filer/mailstore/MailStoreChecks.h"

#include "filer/core/FilerDataSource.h"
#include "filer/core/FilerSettings.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/PathChecks.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include "platform/process/ProcessRunner.h"
#include "platform/ui/UiServices.h"

namespace {

qint32 &rowNoMaxCache()
{
    static qint32 cache = 0;
    return cache;
}

QString paramText(const QString &name)
{
    return zym::valueText(Nz(zym::FilerDataSource::current().param(name), QString()));
}

void setParam(const QString &name, const QString &value) { zym::FilerDataSource::current().setParam(name, value); }

QString ownIni(QLatin1String section, QLatin1String key) { return Get_ParamINI(QString(), QString(), section, key); }

QString paramOr(const QString &name, const QString &defaultValue)
{
    const QVariant value = zym::FilerDataSource::current().param(name);
    return zym::isNullValue(value) || zym::isEmptyValue(value) ? defaultValue : zym::valueText(value);
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The folder a junk or personal getter names: the Param, else the INI value, which is stored as the Param.
QString paramFromIni(const QString &param, QLatin1String iniKey)
{
    QString folder = paramText(param);
    if (folder.isEmpty()) {
        folder = ownIni(zym::ini::kFolders, iniKey);
        setParam(param, folder);
    }
    return folder;
}

} // namespace

QString prmGetf_Folder_Inbox() { return ownIni(zym::ini::kFolders, zym::ini::kFolderLorn_Inbox); }

QString prmGetf_Folder_SentItems() { return ownIni(zym::ini::kFolders, zym::ini::kFolderLorn_SentItems); }

QString prmGetf_Folder_InboxJunk(QString &sub)
{
    const QString folder = paramFromIni(QStringLiteral("OutlookFolder_Inbox_Junk"), zym::ini::kFolderLorn_JunkMail);
    sub = paramText(QStringLiteral("OutlookFolder_Inbox_Junk_Sub"));
    return folder;
}

QString prmGetf_Folder_InboxPersonal(QString &sub)
{
    const QString folder =
        paramFromIni(QStringLiteral("OutlookFolder_Inbox_Personal"), zym::ini::kFolderLorn_Personal);
    sub = paramText(QStringLiteral("OutlookFolder_Inbox_Personal_Sub"));
    if (folder.isEmpty())
        Set_ParamINI(QString(), zym::ini::kFolders, zym::ini::kFolderLorn_Personal, QString());
    return folder;
}

QString prmGetf_Folder_SentItemsPersonal(QString &sub)
{
    QString folder = paramText(QStringLiteral("OutlookFolder_SentItems_Personal"));
    if (!folder.isEmpty()) {
        sub = paramText(QStringLiteral("OutlookFolder_SentItems_Personal_Sub"));
        return folder;
    }
    folder = Getx_FolderName_SentItems();
    sub = QStringLiteral("Archive");
    setParam(QStringLiteral("OutlookFolder_SentItems_Personal"), folder);
    setParam(QStringLiteral("OutlookFolder_SentItems_Personal_Sub"), sub);
    return folder;
}

QString Getx_FolderName_SentItems() { return QStringLiteral("Sent Items"); }

QString Getx_FolderName_Inbox() { return QStringLiteral("Inbox"); }

QString prmGetf_ExploreFolderName_Mail() { return paramOr(QStringLiteral("ExploreFolderName_Mail"), QStringLiteral("Mail")); }

QString prmGetf_ExploreFolderName_Mail_Inbox()
{
    return paramOr(QStringLiteral("ExploreFolderName_Mail_Inbox"), QStringLiteral("Inbox"));
}

QString prmGetf_ExploreFolderName_Mail_SentItems()
{
    return paramOr(QStringLiteral("ExploreFolderName_Mail_SentItems"), QStringLiteral("Sent Items"));
}

QString emGetf_DocPathHoldingArea()
{
    QString root = paramText(QStringLiteral("DocPathHoldingArea"));
    if (!root.isEmpty())
        return withSlash(root);
    root = prmGetf_ServerSystemPath() + QStringLiteral("Doc_HoldingArea/");
    Folder_CreatePath(root);
    return root;
}

QString Getf_ExploreMailPath(const QString &path, const QString &sub)
{
    if (path.isEmpty() || path == QLatin1String("/"))
        return path;
    return withSlash(path) + prmGetf_ExploreFolderName_Mail() + QLatin1Char('/') + sub + QLatin1Char('/');
}

QString Getf_ExploreMailSubFolder(const QString &path, bool inbound)
{
    const QString direction = inbound ? prmGetf_ExploreFolderName_Mail_Inbox() : prmGetf_ExploreFolderName_Mail_SentItems();
    return withSlash(Getf_ExploreMailPath(path, direction));
}

QString emGetf_HoldingFolder(bool inbound, qint32 mailboxId)
{
    // The clean-up deletes old files below this folder, so every name in it must stay one level.
    for (const QString &name : {prmGetf_ExploreFolderName_Mail(),
                                inbound ? prmGetf_ExploreFolderName_Mail_Inbox() : prmGetf_ExploreFolderName_Mail_SentItems()}) {
        if (!zym::isPlainFileName(name)) {
            ShowErr(QStringLiteral("The holding-area folder name \"%1\" is not a plain folder name").arg(name));
            return QString();
        }
    }
    QString folder = Getf_ExploreMailSubFolder(emGetf_DocPathHoldingArea(), inbound);
    folder += QStringLiteral("MB");
    if (mailboxId < 10)
        folder += QLatin1Char('0');
    return folder + QString::number(mailboxId) + QLatin1Char('/');
}

qint32 prmGetf_RowNoMax()
{
    qint32 &cache = rowNoMaxCache();
    if (cache != 0)
        return cache;
    auto read = [] {
        return zym::toLong(zym::leadingNumber(ownIni(zym::ini::kParams, zym::ini::kRowNoMax))).value_or(0);
    };
    qint32 value = read();
    if (value == 0) {
        Set_ParamINI(QString(), zym::ini::kParams, zym::ini::kRowNoMax, zym::ini::kDefaultFilerRowNoMax);
        value = read();
    }
    cache = value;
    return value;
}

QString emOutlookSettings_Text(const zym::OutlookSettings &settings)
{
    const QString br = QStringLiteral("\r\n");
    return br + QStringLiteral("Mailbox Name: ") + settings.mailboxName + br + br + QStringLiteral("Email Store Name: ") +
           settings.storeName.trimmed() + br + br + QStringLiteral("File Path: ") + settings.pstFile + br +
           QStringLiteral("Server Name (for Exch Server): ") + settings.exchangeServerName + br + br;
}

void emOutlookSettings_Show()
{
    zym::OutlookSettings settings;
    emGetf_OutlookSettings(settings);
    zym::UiServices::current().message(emOutlookSettings_Text(settings));
}

bool emMailbox_SetFromOutlook(zym::OutlookSettings &settings)
{
    if (!ShowConfirm(QStringLiteral("Auto-set my mailbox settings from the Outlook Settings")))
        return false;
    emGetf_OutlookSettings(settings);
    settings.storeName = settings.storeName.trimmed();
    return true;
}

void zRun_Ferrycopy()
{
    // The file copier copies into the user's own application-data folders: as root it would copy
    // into root's, and find no display to ask on.
    zym::ProcessOptions options;
    options.windowStyle = zym::WindowStyle::NormalFocus;
    const zym::Result<qint64> pid =
        zym::ProcessRunner::startDetached(Get_AppPath() + QStringLiteral("Install/Ferrycopy"), {}, options);
    if (!pid)
        ShowErr(pid.errorText());
}

namespace zym {

void clearMailStoreSettingsCache() { rowNoMaxCache() = 0; }

} // namespace zym
