// HoldingFiles: deleting the old files of the holding folders that no unfiled e-mail still needs.
#include "filer/lists/HoldingFiles.h"

#include "filer/core/DataFiles.h"

#include "common/DocumentFolders.h"
#include "common/Messages.h"
#include "common/OfficeFolders.h"
#include "common/StringHelpers.h"
#include "common/SafePath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace {

// The file names the e-mails of the mailbox not yet filed (status 2) still name; nullopt after a
// reported failure.
std::optional<QSet<QString>> namesStillNeeded(qint32 mailboxId)
{
    zym::Database *email = EmailDB();
    if (!email)
        return std::nullopt;
    const zym::Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT EmailDocFileName AS Name FROM Email WHERE MailboxID = ? AND IFNULL(FiledStatusID, 0) <> 2 "
                       "UNION SELECT f.FileName FROM EmailFile f JOIN Email e ON e.EmailID = f.EmailID "
                       "WHERE e.MailboxID = ? AND IFNULL(e.FiledStatusID, 0) <> 2"),
        {mailboxId, mailboxId});
    if (!rows) {
        ShowErr(QStringLiteral("zHoldingFiles_DeleteOld: ") + rows.errorText());
        return std::nullopt;
    }
    QSet<QString> names;
    for (const QVariantMap &row : rows.value())
        names.insert(row.value(QStringLiteral("Name")).toString());
    return names;
}

bool daysAllowed(qint32 days)
{
    if (days >= zym::kHoldingFilesMinimumDays)
        return true;
    ShowErr(QStringLiteral("Holding Area files younger than %1 day(s) are never deleted: they may belong to an import "
                           "still running")
                .arg(zym::kHoldingFilesMinimumDays));
    return false;
}

// Clears one holding folder of the mailbox (inbound or outbound) of its files last modified before
// the moment given, keeping those still needed. The number deleted.
qint64 zHoldingFiles_DeleteOld_Folder(qint32 mailboxId, bool fInbound, const QDateTime &before,
                                      const QSet<QString> &needed)
{
    const QString folder = emGetf_HoldingFolder(fInbound, mailboxId);
    if (folder.isEmpty())
        return 0;
    // The folder is opened from the holding area with no link followed: a holding folder replaced
    // by a link, now or while the files are deleted, leads the deletion nowhere else.
    const zym::Result<zym::files::FolderHandle> opened = zym::openOfficeFolder(folder, {zym::withSlash(emGetf_DocPathHoldingArea())});
    if (!opened) {
        if (opened.error().code != static_cast<int>(zym::files::FileError::NotFound))
            ShowErr(QStringLiteral("The holding folder %1 leads out of the holding area: nothing in it was deleted (%2)")
                        .arg(folder, opened.errorText()));
        return 0;
    }
    const zym::files::FolderHandle &held = opened.value();
    qint64 deleted = 0;
    for (const QString &name : held.names().valueOr({})) {
        const zym::Result<std::optional<zym::files::FolderHandle::Entry>> entry = held.look(name);
        if (!entry || !entry.value() || entry.value()->kind != zym::files::FolderHandle::Entry::Kind::File ||
            entry.value()->modified >= before || needed.contains(name))
            continue;
        if (held.remove(name))
            ++deleted;
        else
            ShowErr(QStringLiteral("Cannot delete ") + held.filePath(name));
    }
    return deleted;
}

qint64 deleteOld(qint32 mailboxId, qint32 days)
{
    const std::optional<QSet<QString>> needed = namesStillNeeded(mailboxId);
    if (!needed)
        return 0;
    const QDateTime before = QDateTime::currentDateTime().addDays(-days);
    return zHoldingFiles_DeleteOld_Folder(mailboxId, true, before, *needed) +
           zHoldingFiles_DeleteOld_Folder(mailboxId, false, before, *needed);
}

} // namespace

qint64 zHoldingFiles_DeleteOld_One(qint32 mailboxId, qint32 days)
{
    if (!daysAllowed(days))
        return 0;
    ShowMessage(true, QStringLiteral("Deleting old Holding Files..."));
    const qint64 deleted = deleteOld(mailboxId, days);
    ShowMessage(false);
    return deleted;
}

qint64 zHoldingFiles_DeleteOld_All(qint32 days)
{
    if (!daysAllowed(days))
        return 0;
    ShowMessage(true, QStringLiteral("Deleting old Holding Files ..."));
    qint64 deleted = 0;
    zym::Database *mailboxes = MailboxDB();
    const zym::Result<QList<QVariantMap>> rows =
        mailboxes ? mailboxes->query(QStringLiteral("SELECT MailboxID FROM zmtMailbox ORDER BY MailboxID"))
                  : zym::Result<QList<QVariantMap>>(zym::makeError(QStringLiteral("The data file is not open")));
    if (!rows)
        ShowErr(QStringLiteral("zHoldingFiles_DeleteOld_All: ") + rows.errorText());
    for (const QVariantMap &row : rows ? rows.value() : QList<QVariantMap>()) {
        const qint32 id = row.value(QStringLiteral("MailboxID")).toInt();
        ShowMessage(true, QStringLiteral("Deleting old Holding Files for Mailbox ID ") + QString::number(id) +
                              QStringLiteral("..."));
        deleted += deleteOld(id, days);
    }
    ShowMessage(false);
    return deleted;
}
