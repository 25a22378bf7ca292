// MailboxSettings: the two zmtMailbox readers, the mailbox getters over the program's reader, and the mail-store folder names with their write-backs.
#include "common/MailboxSettings.h"

#include "common/DataFiles.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ProgramRules.h"
#include "common/ProgramState.h"
#include "common/RecordAccess.h"
#include "common/RecordHelpers.h"
#include "common/SettingsSnapshot.h"
#include "common/SettingsSource.h"
#include "common/ValueHelpers.h"
#include "common/ZymAgentIni.h"

#include "platform/secrets/SecretStore.h"

#include <optional>

namespace {

// Reads single fields of a mailbox's zmtMailbox row and works out the names of the mail-store
// folders. The mailbox getters go through mailboxSetting, which picks one of two readers by the
// program's rules: one serves fields from the run's snapshot where there is one, the other asks
// the database each time and reports errors under its own name. Folder names come from the INI
// file, from a Param, or from a Param filled from the INI file or a default, so some of these
// getters write settings as they read. Text getters turn Null into an empty text, so a missing
// value and an empty one look alike to their callers.
QString textOf(const QVariant &value) { return zym::valueText(value); }

QString ownIni(QLatin1String section, QLatin1String key) { return Get_ParamINI(QString(), QString(), section, key); }

QString paramText(const QString &name) { return zym::valueText(Nz(zym::SettingsSource::current().param(name), QString())); }

void setParam(const QString &name, const QString &value) { zym::SettingsSource::current().setParam(name, value); }

// The filer's read: Empty when the e-mail file is not open (it has reported that) or nothing matches.
zym::Result<QVariant> reportedRead(qint32 mailboxId, const QString &field)
{
    if (mailboxId == 0)
        return QVariant();
    zym::Database *emailData = MailboxDB();
    if (!emailData)
        return QVariant();
    zym::Result<QVariant> value =
        zym::findFirst(*emailData, QStringLiteral("zmtMailbox"), field, mailboxId, QStringLiteral("MailboxID"));
    if (!value)
        return value;
    // No matching row gives an empty text, which leaves Empty to mean that nothing was looked up:
    // MailboxID 0 or an e-mail file that is not open.
    if (zym::isEmptyValue(value.value()))
        return QVariant(QStringLiteral(""));
    return Nz(value.value(), QStringLiteral(""));
}

QVariant reportedField(const QString &prefix, qint32 mailboxId, const QString &field)
{
    const zym::Result<QVariant> value = reportedRead(mailboxId, field);
    // The error goes no further than this report; the caller gets the same Empty as for MailboxID
    // 0.
    if (!value) {
        ShowErr(prefix + value.errorText());
        return QVariant();
    }
    return value.value();
}

// A mailbox field through the program's reader.
QVariant mailboxSetting(qint32 mailboxId, const QString &field)
{
    // This reader passes by the snapshot, so a field changed during the run shows at the next
    // call; the other reader may go on giving the value the run kept.
    if (zym::programRules().mailboxReader == zym::ProgramRules::MailboxReader::ReportedField)
        return prmGetf_Mailbox_FieldValue2(mailboxId, field);
    return prmGetf_Mailbox_FieldValue(mailboxId, field);
}

// The folder a Param names, or else an INI key (or the default), which then becomes the Param.
QString paramOrIniFolder(const QString &param, QLatin1String iniKey, const QString &defaultValue)
{
    QString folder = paramText(param);
    // A Param that is missing, Null or empty counts as not set. With the Param empty and the INI
    // key "Junk", "Junk" is stored and returned, and a later change of the INI key has no effect.
    // If the INI key and the default are empty too, an empty text is stored and the next call
    // looks at the INI file again.
    if (folder.isEmpty()) {
        folder = ownIni(zym::ini::kFolders, iniKey);
        if (folder.isEmpty())
            folder = defaultValue;
        setParam(param, folder);
    }
    return folder;
}

// The run's first reading of a field of a mailbox keeps the mailbox's whole row: one statement for
// every field the run reads of it. A field the row lacks (or a row not found, a read that fails)
// is read on its own, which reports what is wrong.
void keepMailboxRow(zym::SettingsSnapshot &snapshot, qint32 mailboxId)
{
    zym::Database *mailboxData = MailboxDB();
    if (!mailboxData)
        return;
    // Marked before the query runs, so a missing row or a failed query is not tried again for
    // every field. A file that is not open returns above, unmarked, and the next reading tries
    // again.
    snapshot.setMailboxRowKept(mailboxId);
    zym::Result<zym::Cursor> rows =
        mailboxData->cursor(QStringLiteral("SELECT * FROM zmtMailbox WHERE MailboxID = ? LIMIT 1"), {mailboxId});
    if (!rows || !rows.value().next())
        return;
    const zym::Cursor &row = rows.value();
    const QStringList fields = row.columnNames();
    for (int column = 0; column < fields.size(); ++column) {
        // A field may have been kept on its own before the row could be read; that value stays, so
        // the run goes on seeing one value.
        if (snapshot.mailboxField(mailboxId, fields.at(column)))
            continue;
        const QVariant value = row.value(column);
        // A database Null is kept as the program's Null, so it counts as a field that was found
        // and is not read again.
        snapshot.keepMailboxField(mailboxId, fields.at(column), value.isNull() ? zym::nullValue() : value);
    }
}

} // namespace

std::optional<QVariant> keptMailboxField(qint32 mailboxId, const QString &field)
{
    zym::SettingsSnapshot *snapshot = zym::SettingsSnapshot::current();
    if (!snapshot)
        return std::nullopt;
    if (!snapshot->mailboxRowKept(mailboxId))
        keepMailboxRow(*snapshot, mailboxId);
    return snapshot->mailboxField(mailboxId, field);
}

QVariant prmGetf_Mailbox_FieldValue(qint32 mailboxId, const QString &field)
{
    std::optional<QVariant> value = keptMailboxField(mailboxId, field);
    // Reached without a snapshot or when the snapshot lacks the field. Null is kept as it came and
    // becomes an empty text only on return, so keptMailboxField can still tell the two apart.
    if (!value) {
        zym::SettingsSnapshot *snapshot = zym::SettingsSnapshot::current();
        value = Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), field, mailboxId, QStringLiteral("MailboxID"));
        // Nothing found (no row, or a failure already reported) is looked for again next time.
        if (snapshot && !zym::isEmptyValue(*value))
            snapshot->keepMailboxField(mailboxId, field, *value);
    }
    if (zym::isNullValue(*value) || zym::isEmptyValue(*value))
        return QStringLiteral("");
    return *value;
}

QVariant prmGetf_Mailbox_FieldValue2(qint32 mailboxId, const QString &field)
{
    return reportedField(QStringLiteral("prmGetf_Mailbox_FieldValue2(): "), mailboxId, field);
}

// Uses the reporting read whatever reader the program's rules name, and does not look in the
// snapshot.
QVariant Get_ParamMB(const QString &field) { return reportedField(QStringLiteral("Get_ParamMB(): "), gnMailboxID, field); }

QString prmGetf_MailboxName(qint32 mailboxId) { return textOf(mailboxSetting(mailboxId, QStringLiteral("MailboxName"))); }

QString prmGetf_OutlookPSTFile(qint32 mailboxId)
{
    return textOf(mailboxSetting(mailboxId, QStringLiteral("OutlookPSTFile")));
}

QString emGetf_EmailStore(qint32 mailboxId)
{
    if (zym::programRules().logsGettingFolderStore)
        LogIt(QStringLiteral("Getting Folder Store.. "));
    return Getf_EmailStoreName(mailboxId);
}

QString Getf_EmailStoreName(qint32 mailboxId)
{
    return textOf(Nz(mailboxSetting(mailboxId, QStringLiteral("EmailStore")), QString()));
}

QString prmGetf_MailboxPassword(qint32 mailboxId)
{
    const QString stored = textOf(mailboxSetting(mailboxId, QStringLiteral("MailboxPassword")));
    // Only a value that carries the sealed form goes to decrypt; other text is returned unchanged.
    if (stored.isEmpty() || !zym::SecretStore::isEncrypted(stored))
        return stored;
    const zym::Result<QString> plain = zym::SecretStore().decrypt(stored);
    if (!plain) {
        // The report names the key file and why it failed, never the stored value.
        ShowErr(QStringLiteral("The mail-store password of mailbox %1 cannot be read: %2").arg(mailboxId).arg(plain.errorText()));
        // The caller cannot tell this from a mailbox without a password; only the report shows the
        // difference.
        return QString();
    }
    return plain.value();
}

QString Getx_FolderName_Inbox() { return QStringLiteral("Inbox"); }

QString Getx_FolderName_SentItems() { return QStringLiteral("Sent Items"); }

QString Getx_FolderName_Internal() { return QStringLiteral("Internal"); }

QString prmGetf_Folder_InboxHold() { return ownIni(zym::ini::kFolders, zym::ini::kFolderLorn_Inbox_Hold); }

QString Getx_FolderName_InboxHold()
{
    const QString hold = prmGetf_Folder_InboxHold();
    return hold.isEmpty() ? Getx_FolderName_Inbox() : hold;
}

bool Getx_InboxIsHoldFolderYN()
{
    // An empty key compares "Inbox" with itself and gives true; "INBOX" gives true as well, "Inbox
    // Hold" false.
    return Getx_FolderName_InboxHold().compare(Getx_FolderName_Inbox(), Qt::CaseInsensitive) == 0;
}

QString prmGetf_Folder_Inbox() { return ownIni(zym::ini::kFolders, zym::ini::kFolderLorn_Inbox); }

QString prmGetf_Folder_SentItems() { return ownIni(zym::ini::kFolders, zym::ini::kFolderLorn_SentItems); }

QString prmGetf_Folder_InboxJunk(QString &sub)
{
    const QString folder = paramOrIniFolder(QStringLiteral("OutlookFolder_Inbox_Junk"), zym::ini::kFolderLorn_JunkMail, QString());
    // The sub-folder has no INI key to fall back on: it comes from its Param even when the folder
    // was just taken from the INI file.
    sub = paramText(QStringLiteral("OutlookFolder_Inbox_Junk_Sub"));
    return folder;
}

QString prmGetf_Folder_SentItemsJunk(QString &sub)
{
    const QString folder = paramOrIniFolder(QStringLiteral("OutlookFolder_SentItems_Junk"),
                                            zym::ini::kFolderLorn_JunkMail_SentItems, QString());
    sub = paramText(QStringLiteral("OutlookFolder_SentItems_Junk_Sub"));
    return folder;
}

QString prmGetf_Folder_InboxPersonal(QString &sub)
{
    const QString folder =
        paramOrIniFolder(QStringLiteral("OutlookFolder_Inbox_Personal"), zym::ini::kFolderLorn_Personal, QString());
    sub = paramText(QStringLiteral("OutlookFolder_Inbox_Personal_Sub"));
    // An empty folder was also stored as an empty Param, which counts as not set, so this write is
    // repeated at each call until the Param or the key gets a name.
    if (folder.isEmpty())
        Set_ParamINI(QString(), zym::ini::kFolders, zym::ini::kFolderLorn_Personal, QString());
    return folder;
}

QString prmGetf_Folder_InboxInternal()
{
    // The one folder here with a default to pass on, so the first call settles the Param even when
    // the INI key is missing.
    return paramOrIniFolder(QStringLiteral("OutlookFolder_Inbox_Internal"), zym::ini::kFolderLorn_Internal,
                            zym::ini::kDefaultInternalFolder);
}

QString prmGetf_Folder_SentItemsPersonal(QString &sub)
{
    static const QString folderParam = QStringLiteral("OutlookFolder_SentItems_Personal");
    static const QString subParam = QStringLiteral("OutlookFolder_SentItems_Personal_Sub");
    QString folder = paramText(folderParam);
    // A folder that is set decides alone: its sub-folder is handed back as stored, even when
    // empty, without "Archive" in its place.
    if (!folder.isEmpty()) {
        sub = paramText(subParam);
        return folder;
    }
    // No INI key is asked here. Both Params are written together, so a sub-folder stored earlier
    // without a folder is replaced by "Archive".
    folder = Getx_FolderName_SentItems();
    sub = QStringLiteral("Archive");
    setParam(folderParam, folder);
    setParam(subParam, sub);
    return folder;
}
