// FileSpecial: putting away junk, personal and internal e-mails: their mail-store folders, holding files and rows.
#include "agent/engine/FileSpecial.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "common/SafePath.h"
#include "agent/engine/StoreFiling.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"
#include "common/OfficeFolders.h"
#include "common/StringHelpers.h"
#include "common/mail/EmailFileProof.h"
#include "platform/files/FileOps.h"

#include <QFileInfo>

#include <functional>

namespace {

QString sourceFolderOf(bool inbound)
{
    return inbound ? Getx_FolderName_InboxHold().toUpper() : Getx_FolderName_SentItems().toUpper();
}

// Deletes a holding-area file named by a row when it is the e-mail's own: refusalOf says why the
// file at a path is not (EmailFileProof). A name that would lead out of the holding area, or a file
// that is not the e-mail's, is refused and the file left alone.
void deleteHoldingFile(const QString &folder, const QString &name, const std::function<QString(const QString &)> &refusalOf)
{
    if (name.isEmpty())
        return;
    const QString path = folder + name;
    if (name.contains(QLatin1Char('/')) || !pathInsideHoldingArea(path)) {
        ShowErr(QStringLiteral("The file \"%1\" lies outside the holding area: it was not deleted.").arg(path));
        return;
    }
    if (!zym::files::fileExists(path) && !QFileInfo(path).isSymLink())
        return;
    if (const QString refusal = refusalOf(path); !refusal.isEmpty()) {
        ShowErr(QStringLiteral("The file \"%1\" was not deleted: it %2.").arg(path, refusal));
        return;
    }
    // Removed through its folder opened from the holding area with no link followed: a link put in
    // the way since the checks leads the removal nowhere. A read-only file stays, as ever.
    if (zym::files::isReadOnly(path))
        return;
    if (const zym::Status removed = zym::removeOfficeFile(path, {zym::withSlash(emGetf_DocPathHoldingArea())});
        !removed && removed.error().code != static_cast<int>(zym::files::FileError::NotFound))
        ShowErr(QStringLiteral("The file \"%1\" was not deleted: %2").arg(path, removed.errorText()));
}

// The move, and what follows it for junk and personal mail once it is confirmed or when there is no
// folder to move into.
bool putAway(zym::FilingRequest &r, const QString &folder, const QString &subFolder, bool deleteAttachments,
             const QString &what)
{
    if (folder.isEmpty()) {
        // Without a folder of its kind the message stays where it is in the mail store, which keeps
        // it; only the e-mail's row and its copies in the holding area go.
        LogIt(QStringLiteral("%1: no mail-store folder is set up for it, so the message of \"%2\" stays in %3; its "
                             "row and holding files are removed.")
                  .arg(what, r.subjectForFilename, sourceFolderOf(r.inbound)));
    } else if (!emFileIt_One_DiscardOrPersonalorInternal_MoveInOutlook(r.session, r.inbound, r.emailId, r.uniqueId,
                                                                      r.mailboxId, sourceFolderOf(r.inbound), subFolder,
                                                                      folder)) {
        LogIt(QStringLiteral("%1: the message of \"%2\" was not moved, so its files and its row were kept.")
                  .arg(what, r.subjectForFilename));
        return false;
    }
    if (r.emailDocPath.isEmpty())
        r.emailDocPath = emGetf_HoldingFolder(r.inbound, r.mailboxId);
    QString folderPath = r.emailDocPath;
    if (!folderPath.endsWith(QLatin1Char('/')))
        folderPath += QLatin1Char('/');
    // The attachments first: one imported before its bytes were recorded is told by the message.
    if (deleteAttachments)
        emFileIt_Attachments_Delete(r.emailId, r.inbound, r.mailboxId, folderPath + r.emailDocFileName);
    deleteHoldingFile(folderPath, r.emailDocFileName,
                      [&r](const QString &path) { return zym::messageFileRefusal(r.emailId, path); });
    if (!Email_DeleteWithChildren(r.emailId))
        ShowErr(QStringLiteral("Email failed to delete!"));
    else
        r.emailId = 0;
    return true;
}

} // namespace

bool pathInsideHoldingArea(const QString &path)
{
    const QString root = emGetf_DocPathHoldingArea();
    return !root.isEmpty() && zym::pathInsideFolder(path, root);
}

bool emFileIt_One_Discard(zym::FilingRequest &r)
{
    ShowMessageList(true, QStringLiteral("Discarding   "), 1);
    QString subFolder;
    QString folder;
    if (r.inbound) {
        folder = prmGetf_Folder_InboxJunk(subFolder);
    } else {
        folder = prmGetf_Folder_SentItemsJunk(subFolder);
        if (folder.isEmpty()) {
            folder = Getx_FolderName_SentItems();
            subFolder = QStringLiteral("Archive");
        }
    }
    if (gfDebugModeYN)
        ShowErr(QStringLiteral("Junk Folder: ") + folder);
    // The attachment files of a discarded sent e-mail stay in the holding area.
    return putAway(r, folder, subFolder, r.inbound, QStringLiteral("Discarding"));
}

bool emFileIt_One_Personal(zym::FilingRequest &r)
{
    QString subFolder;
    const QString folder =
        r.inbound ? prmGetf_Folder_InboxPersonal(subFolder) : prmGetf_Folder_SentItemsPersonal(subFolder);
    LogIt(QStringLiteral("Filing Personal...    "));
    return putAway(r, folder, subFolder, true, QStringLiteral("Filing Personal"));
}

bool emFileIt_One_Internal(zym::FilingRequest &r)
{
    const QString folder = r.inbound ? prmGetf_Folder_InboxInternal() : Getx_FolderName_Internal();
    LogIt(QStringLiteral("Filing Internal...    "));
    return emFileIt_One_DiscardOrPersonalorInternal_MoveInOutlook(r.session, r.inbound, r.emailId, r.uniqueId,
                                                                  r.mailboxId, sourceFolderOf(r.inbound), QString(), folder);
}

void emFileIt_Attachments_Delete(qint32 emailId, bool inbound, qint32 mailboxId, const QString &messageFile)
{
    zym::Database *email = EmailDB();
    if (!email)
        return;
    const zym::Result<QList<QVariantMap>> rows =
        email->query(QStringLiteral("SELECT EmailFileID, FileName FROM EmailFile WHERE EmailID = ?"), {emailId});
    if (!rows) {
        ShowErr(rows.errorText());
        return;
    }
    const QString folder = emGetf_HoldingFolder(inbound, mailboxId);
    for (const QVariantMap &row : rows.value()) {
        const qint64 fileId = row.value(QStringLiteral("EmailFileID")).toLongLong();
        deleteHoldingFile(folder, zym::valueText(row.value(QStringLiteral("FileName"))), [&](const QString &path) {
            return zym::attachmentFileRefusal(*email, emailId, fileId, path, {messageFile});
        });
    }
}

bool Email_DeleteWithChildren(qint32 emailId)
{
    zym::Database *email = EmailDB();
    if (!email)
        return false;
    zym::WriteScope scope(*email, QStringLiteral("Email"));
    if (!scope.started()) {
        ShowErr(scope.started().errorText());
        return false;
    }
    for (const char *table : {"EmailFile", "EmailCompanyContact"}) {
        const zym::Result<qint64> done =
            email->execute(QStringLiteral("DELETE FROM %1 WHERE EmailID = ?").arg(QLatin1String(table)), {emailId});
        if (!done) {
            ShowErr(done.errorText());
            return false;
        }
    }
    const zym::Result<qint64> deleted = email->execute(QStringLiteral("DELETE FROM Email WHERE EmailID = ?"), {emailId});
    if (!deleted) {
        ShowErr(deleted.errorText());
        return false;
    }
    if (zym::Status committed = scope.commit(); !committed) {
        ShowErr(committed.errorText());
        return false;
    }
    return deleted.value() > 0;
}
