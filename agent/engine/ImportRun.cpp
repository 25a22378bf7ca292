// ImportRun: runs stage 1, then stores the staged messages as e-mails of one batch with their files, addressees, matches and marks.
#include "agent/engine/ImportRun.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentParams.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/AgentSqlExecute.h"
#include "agent/core/AgentUser.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/FilingParams.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunStop.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/FileSpecial.h"
#include "agent/engine/HoldingArea.h"
#include "agent/engine/HoldingFolder.h"
#include "agent/engine/ImportScan.h"
#include "agent/engine/ImportTurn.h"
#include "agent/engine/Matching.h"

#include "common/Log.h"
#include "common/Messages.h"
#include "common/WriteScope.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"

#include <QDateTime>

namespace {

QVariant nowText() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// One statement; a failure names the routine it belongs to.
zym::Status run(zym::Database &email, const char *routine, const QString &sql, const QVariantList &binds)
{
    const zym::Result<qint64> done = email.execute(sql, binds);
    if (!done)
        return zym::Err(QLatin1String(routine) + QStringLiteral("(): "), done.error());
    return zym::Ok();
}

void tell(const ImportListener &listener, const QString &text, int mode)
{
    if (listener.progress)
        listener.progress(text, mode);
}

// What the stage-2 steps tell goes to the progress list, and their notes to a person watching in
// debug mode.
ImportListener runListener()
{
    ImportListener listener;
    listener.progress = [](const QString &text, int mode) { ShowMessageList(true, text, mode); };
    listener.debugNote = [](const QString &text) {
        if (gfDebugModeYN)
            ShowErr(text);
    };
    return listener;
}

// The steps after the e-mail rows are appended, in their order, up to the first that fails.
zym::Status matchAndLink(zym::Database &email, const ImportBatch &batch, bool fileToJob)
{
    ZYM_TRY(emEmails_Contact_Match(email, batch));
    ZYM_TRY(emEmails_ActionLink_ByReceivedTime(email));
    ZYM_TRY(emEmails_ActionLink_ByUniqueID(email));
    ShowMessageList(true, QStringLiteral("Updating Email records..."), 1);
    ZYM_TRY(emEmails_Update_FromYY2(email, batch));
    ShowMessageList(true, QStringLiteral("Appending Email File records ..."), 1);
    ZYM_TRY(emEmailFile_Append(email, batch));
    ShowMessage(false);
    ShowMessageList(true, QStringLiteral("Appending Email Contact records ..."), 1);
    ZYM_TRY(emEmailCoCo_Append(email, batch));
    ShowMessage(false);
    ZYM_TRY(emEmails_GroupFileToJob_Update(email, batch, fileToJob));
    return emEmails_ReadyToFile_Update(email, batch, gfAutoFileYN);
}

qint64 countOf(zym::Database &email, const QString &sql, const ImportBatch &batch)
{
    const zym::Result<QVariant> count = email.queryValue(sql, {batch.firstEmailId, batch.id});
    return count ? count.value().toLongLong() : 0;
}

} // namespace

zym::Result<qint64> emEmail_Append_One(zym::Database &email, const QVariantList &row)
{
    return email.execute(
        QStringLiteral("INSERT INTO Email (ReceivedTime, OutlookMsgUniqueID, EntryID_OOM, OriginatedInActionLogYN, "
                       "VeltoGUID, CompanyID_TEMP, CompanyContactID, ContactName, ContactEmailAddress, "
                       "EmailSentDateTime, EmailSubject, EmailSubjectForFilename, BodyText, UserIDNo, MailboxID, "
                       "InboundYN, InOutID, EmailDocPath, EmailDocFileName, EmailDocSHA256, EmailDocSize, EmailDocIdentity, "
                       "BatchID, yyEmailID_Source, ReadYN, FileToJobYN, InternalYN, FiledStatusID, CreatedTS, "
                       "CreatedByUserID, LastUpdatedTS, LastUpdatedBYUserID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 3, ?, ?, ?, ?)"),
        row);
}

zym::Result<qint64> emEmails_Append(zym::Database &email, ImportBatch &batch, bool reFile, const ImportListener &listener)
{
    qint64 added = 0;
    tell(listener, QStringLiteral("Appending Email records..."), 1);
    // A staged message whose user has no zmtUser row is not imported; a message whose address two
    // contacts share takes the company of the first of them. The rows are read one at a time: a
    // large batch's texts are never all in memory at once.
    const QString staged = QStringLiteral("FROM work.yyEmail2 AS y WHERE y.UserIDNo IN (SELECT UserIDNo FROM crm.zmtUser)");
    const zym::Result<QVariant> counted = email.queryValue(QStringLiteral("SELECT COUNT(*) ") + staged);
    if (!counted)
        return zym::Err(QStringLiteral("emEmails_Append(): "), counted.error());
    zym::Result<zym::Cursor> rows = email.cursor(
        QStringLiteral("SELECT y.*, (SELECT cc.CompanyID FROM crm.CompanyContact AS cc WHERE cc.Email = y.ContactEmailAddress "
                       "COLLATE NOCASE ORDER BY cc.CompanyContactID LIMIT 1) AS ContactCompanyID ") +
        staged + QStringLiteral(" ORDER BY y.Email2ID"));
    if (!rows)
        return zym::Err(QStringLiteral("emEmails_Append(): "), rows.error());
    const qint64 count = counted.value().toLongLong();
    if (count == 0 && listener.debugNote)
        listener.debugNote(
            QStringLiteral("No new emails to import! Turn off Debug Mode in MyOptions if you no longer require this."));
    const QString now = nowText().toString();
    const qint32 user = Get_UserIDNo();
    const qint32 rowNoMax = prmGetf_RowNoMax();
    // The columns are found by their names once: a map of the whole row made for each row costs
    // more than its insert.
    enum Column { EmailSubject, VeltoGUID, InboundYN, InOutID, ReceivedTime, OutlookMsgUniqueID, EntryID_OOM, OriginatedInActionLogYN, ContactCompanyID, CompanyContactID, ContactName, ContactEmailAddress, EmailSentDateTime, BodyText, UserIDNo, MailboxID, EmailDocPath, EmailDocFileName, EmailDocSHA256, EmailDocSize, EmailDocIdentity, Email2ID, ReadYN, InternalYN, ColumnCount };
    static const char *const kColumnNames[ColumnCount] = {"EmailSubject", "VeltoGUID", "InboundYN", "InOutID", "ReceivedTime", "OutlookMsgUniqueID", "EntryID_OOM", "OriginatedInActionLogYN", "ContactCompanyID", "CompanyContactID", "ContactName", "ContactEmailAddress", "EmailSentDateTime", "BodyText", "UserIDNo", "MailboxID", "EmailDocPath", "EmailDocFileName", "EmailDocSHA256", "EmailDocSize", "EmailDocIdentity", "Email2ID", "ReadYN", "InternalYN"};
    int columnAt[ColumnCount];
    const QStringList columns = rows.value().columnNames();
    for (int c = 0; c < ColumnCount; ++c)
        columnAt[c] = static_cast<int>(columns.indexOf(QLatin1String(kColumnNames[c])));
    const auto at = [&](Column c) { return columnAt[c] < 0 ? QVariant() : rows.value().value(columnAt[c]); };
    qsizetype j = 0;
    while (rows.value().next()) {
        tell(listener,
             QStringLiteral("  Record No: ") + QString::number(++j) + QStringLiteral(" of ") + QString::number(count) +
                 QStringLiteral("...  Max Rows: ") + QString::number(rowNoMax),
             3);
        const QString subject = at(EmailSubject).toString().left(250);
        const QString guid = at(VeltoGUID).toString();
        const QVariant inbound = at(InboundYN);
        const QVariant inOut = at(InOutID);
        const QVariantList binds = {
            at(ReceivedTime),
            at(OutlookMsgUniqueID).toString().left(255),
            at(EntryID_OOM).toString().left(255),
            at(OriginatedInActionLogYN).toInt() != 0,
            guid.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(guid.left(150)),
            at(ContactCompanyID),
            at(CompanyContactID),
            at(ContactName).toString().left(255),
            at(ContactEmailAddress),
            at(EmailSentDateTime),
            subject,
            subject,
            at(BodyText),
            at(UserIDNo),
            at(MailboxID),
            inbound.isNull() ? true : inbound.toInt() != 0,
            inOut.isNull() ? 1 : inOut.toInt(),
            at(EmailDocPath).toString(),
            at(EmailDocFileName).toString(),
            at(EmailDocSHA256),
            at(EmailDocSize),
            at(EmailDocIdentity),
            batch.id,
            at(Email2ID),
            at(ReadYN).toInt() != 0,
            at(InternalYN).toInt() != 0,
            now,
            user,
            now,
            user,
        };
        const zym::Result<qint64> stored = emEmail_Append_One(email, binds);
        if (stored) {
            if (added++ == 0)
                batch.firstEmailId = email.lastInsertId();
            continue;
        }
        if (zym::dbErrorKind(stored.error()) != zym::DbErrorKind::DuplicateKey)
            return stored.error();
        // Already imported (by this mailbox or another): the row moves to this run's mailbox and a
        // filed e-mail is offered for filing again.
        if (listener.debugNote)
            listener.debugNote(QStringLiteral("Email for Contact: ") + at(ContactEmailAddress).toString() +
                               QStringLiteral(" failed to be added! The reason could be that the email had been previously imported"));
        ZYM_TRY(run(email, "emEmails_Append",
                    QStringLiteral("UPDATE Email SET MailboxID = ?, FiledStatusID = CASE WHEN ? AND FiledStatusID = 2 "
                                   "THEN 1 ELSE FiledStatusID END, LastUpdatedTS = ?, LastUpdatedBYUserID = "
                                   "COALESCE(NULLIF(?, 0), LastUpdatedBYUserID) WHERE OutlookMsgUniqueID = ?"),
                    {gnMailboxID, reFile, now, user, at(OutlookMsgUniqueID).toString().left(255)}));
    }
    if (const zym::Status walked = rows.value().status(); !walked)
        return zym::Err(QStringLiteral("emEmails_Append(): "), walked.error());
    return added;
}

zym::Status emEmails_Update_FromYY2(zym::Database &email, const ImportBatch &batch)
{
    return run(email, "emEmails_Update_FromYY2",
               QStringLiteral("UPDATE Email SET ContactName = substr(CASE WHEN y.InboundYN <> 0 THEN y.SenderName "
                              "ELSE y.SendeeName END, 1, 255), InboundYN = y.InboundYN FROM work.yyEmail2 AS y "
                              "WHERE y.Email2ID = Email.yyEmailID_Source AND Email.EmailID >= ? AND Email.BatchID = ?"),
               {batch.firstEmailId, batch.id});
}

// The batch's e-mails lead (by their id range), each finding its staged rows: the staged tables
// are indexed for the statement, the e-mail table is not read beyond the batch.
zym::Status emEmailFile_Append(zym::Database &email, const ImportBatch &batch)
{
    const QVariant now = nowText();
    return run(email, "emEmailFile_Append",
                        QStringLiteral("INSERT INTO EmailFile (FileName, EmailID, FileSHA256, FileSize, FileIdentity, CreatedTS, "
                                       "CreatedByUserID, LastUpdatedTS, LastUpdatedBYUserID) "
                                       "SELECT f.FileName, e.EmailID, f.FileSHA256, f.FileSize, f.FileIdentity, ?, ?, ?, ? "
                                       "FROM Email AS e "
                                       "CROSS JOIN work.yyEmail2 AS y CROSS JOIN work.yyEmail2File AS f "
                                       "WHERE e.EmailID >= ? AND e.BatchID = ? AND y.Email2ID = e.yyEmailID_Source "
                                       "AND f.Email2ID = y.Email2ID AND y.UserIDNo = ? ORDER BY f.Email2FileID"),
                        {now, Get_UserIDNo(), now, Get_UserIDNo(), batch.firstEmailId, batch.id, Get_UserIDNo()});
}

zym::Status emEmailCoCo_Append(zym::Database &email, const ImportBatch &batch)
{
    const QVariant now = nowText();
    return run(email, "emEmailCoCo_Append",
                        QStringLiteral("INSERT INTO EmailCompanyContact (ContactEmailAddress, EmailID, CompanyContactID, "
                                       "AddresseeTypeID, CreatedTS, CreatedByUserID, LastUpdatedTS, LastUpdatedBYUserID) "
                                       "SELECT c.ContactEmailAddress, e.EmailID, c.CompanyContactID, c.RecipientType, "
                                       "?, ?, ?, ? FROM Email AS e CROSS JOIN work.yyEmail2CoCo AS c "
                                       "WHERE e.EmailID >= ? AND e.BatchID = ? AND c.Email2ID = e.yyEmailID_Source "
                                       "ORDER BY c.Email2CoCoID"),
                        {now, Get_UserIDNo(), now, Get_UserIDNo(), batch.firstEmailId, batch.id});
}

void emEmail_EmailFileRef_Update(qint64 emailId, const QString &folder, const QString &fileName)
{
    if (emailId == 0)
        return;
    DB_Email_Execute(QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
                     {folder, fileName, emailId});
}

ImportRunCounts emEmails_Import_Run(qint32 mailboxId, zym::SessionRef session)
{
    ImportRunCounts counts;
    if (!session && mailboxId != 0)
        session = emGetf_Session2(mailboxId);
    if (mailboxId == 0 || !session) {
        ShowErr(QStringLiteral("Outlook failed to start!"));
        return counts;
    }
    ShowMessageList(true, QStringLiteral("Importing..."), 2);
    // The staging tables are this run's from here until its rows are stored and gone. A run that
    // does not get them, or no longer holds its mailbox, changes nothing: its mail waits in the
    // store, under marks that have not moved.
    const std::unique_ptr<zym::ImportTurn> turn = zym::ImportTurn::take(mailboxId);
    if (!turn || !Run_StillHolds()) {
        counts.foundNothing = true;
        ShowMessageList(false, QString());
        return counts;
    }
    const qint32 errorsBefore = gnErrorCount;
    const QString storeName = Getf_EmailStoreName(mailboxId);

    ImportMarks marks;
    // A holding folder that leads out of the holding area took nothing of this run (the pass
    // refused it): what lies there is not the run's to flush, keep or remove. The folders the
    // passes opened are the run's, wherever a link put since may lead their paths.
    QList<std::shared_ptr<zym::HoldingFolder>> holdingFolders;
    counts.staged = emImport_aStart(mailboxId, session, storeName, marks, &holdingFolders);
    LogIt(QStringLiteral("Emails imported into temporary table - ") + QString::number(counts.staged));
    if (gfDebugModeYN)
        ShowErr(QStringLiteral("Emails imported into temporary table - ") + QString::number(counts.staged));

    zym::Database *email = EmailDB();
    const bool found = counts.staged > 0 || marks.inbox.set || marks.sentItems.set;
    if (email && found) {
        ImportBatch batch;
        bool ok = true;
        if (counts.staged > 0) {
            batch.id = Batch_Append(1);
            // Without a batch the rows could not be told from earlier imports: nothing is stored and
            // the marks stay, so the next run takes these messages again.
            ok = batch.id > 0;
        } else if (gfDebugModeYN) {
            ShowErr(QStringLiteral("No new emails to import!"));
        }
        // Settings are read before the transaction: reading one can add its row to the main data file.
        const bool reFile = prmGetf_FileToOutlookYN();
        const bool fileToJob = prmGetf_FileToJobYN();
        // The holding files the e-mails will name reach the disk before the e-mails are stored,
        // and before the e-mail file is locked for the store: a flush may take a while, and other
        // programs would wait for it.
        for (const std::shared_ptr<zym::HoldingFolder> &folder : std::as_const(holdingFolders)) {
            if (!ok)
                break;
            if (const zym::Status flushed = folder->flush(); !flushed) {
                ShowErr(QStringLiteral("emEmails_Import_One(): ") + flushed.errorText());
                ok = false;
            }
        }
        if (ok) {
            zym::WriteScope scope(*email, QStringLiteral("Email"));
            zym::Status stored = scope.started();
            if (!stored)
                stored = zym::Err(QStringLiteral("emEmails_Import_One(): "), stored.error());
            if (stored && batch.id > 0) {
                ShowMessageList(true, QStringLiteral("Updating Email Log..."), 2);
                const zym::Result<qint64> appended = emEmails_Append(*email, batch, reFile, runListener());
                if (appended) {
                    counts.added = appended.value();
                    ShowMessage(false);
                } else {
                    ShowErr(appended.errorText());
                    stored = appended.error();
                }
                if (gfDebugModeYN)
                    ShowErr(QStringLiteral("New Emails: ") + QString::number(counts.added));
                LogIt(QStringLiteral("Emails Appended:- ") + QString::number(counts.added));
                if (stored) {
                    stored = matchAndLink(*email, batch, fileToJob);
                    if (!stored)
                        ShowErr(stored.errorText());
                }
            } else if (!stored) {
                ShowErr(stored.errorText());
            }
            if (stored) {
                stored = zym::writeImportMarks(*email, mailboxId, marks);
                if (!stored)
                    ShowErr(stored.errorText());
            }
            // The folders of the holding files still stand where the e-mails name them: one swapped
            // for a link since the pass stores nothing.
            for (const std::shared_ptr<zym::HoldingFolder> &folder : std::as_const(holdingFolders)) {
                if (!stored)
                    break;
                stored = folder->stillInPlace();
                if (!stored)
                    ShowErr(QStringLiteral("emEmails_Import_One(): ") + stored.errorText());
            }
            // Stored only while the run still holds its mailbox and the staging tables: a run whose
            // lock file was taken away may have another beside it now.
            if (stored && !Run_StillHolds())
                stored = zym::Err(QStringLiteral("emEmails_Import_One(): nothing was stored: ") + Run_StopReason());
            if (stored) {
                stored = scope.commit();
                if (!stored)
                    ShowErr(QStringLiteral("emEmails_Import_One(): ") + stored.errorText());
            }
            ok = stored.ok();
        }
        counts.stored = ok;
        // Once stored, the e-mails name their holding files; files of e-mails that were not
        // stored go, as the next import saves them afresh. A run that lost its hold leaves them to
        // the next run, which knows them by the run's record.
        for (const std::shared_ptr<zym::HoldingFolder> &folder : std::as_const(holdingFolders)) {
            if (!ok && Run_HoldLost())
                break;
            if (ok) {
                folder->forget();
                continue;
            }
            // The files go from the folder they were written in, never through what took its
            // place.
            if (const zym::Status inPlace = folder->stillInPlace(); !inPlace)
                ShowErr(QStringLiteral("emEmails_Import_One(): %1: the files of the e-mails that were not stored are taken "
                                       "from the folder the import wrote them in, and nothing where its path leads now")
                            .arg(inPlace.errorText()));
            folder->removeUnstored();
        }
        if (ok) {
            zym::writeImportMarkDatesIni(marks);
            if (batch.id > 0) {
                counts.contactsMatched = countOf(
                    *email,
                    QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID >= ? AND BatchID = ? AND CompanyContactID IS NOT NULL"),
                    batch);
                counts.readyToFile = countOf(
                    *email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID >= ? AND BatchID = ? AND FiledStatusID = 1"),
                    batch);
                counts.attachments = countOf(*email,
                                             QStringLiteral("SELECT COUNT(*) FROM EmailFile WHERE EmailID IN "
                                                            "(SELECT EmailID FROM Email WHERE EmailID >= ? AND BatchID = ?)"),
                                             batch);
            }
            // The staged rows are stored: a large import's rows would otherwise stay in the work
            // file, which every run checks at its start, until the next import.
            if (counts.staged > 0)
                zym::emptyStoredStaging();
        } else {
            counts.added = 0;
        }
    } else if (counts.staged <= 0 && gfDebugModeYN) {
        ShowErr(QStringLiteral("No new emails to import!"));
    }

    // An import that found nothing has changed nothing: it writes nothing for its time either.
    counts.foundNothing = email && !found && gnErrorCount == errorsBefore;
    if (counts.foundNothing)
        Set_Param_Held(QStringLiteral("ImportDateTime_Last"), QDateTime::currentDateTime());
    else
        Set_Param(QStringLiteral("ImportDateTime_Last"), QDateTime::currentDateTime());
    // The moves into the hold folder.
    emMailStore_Notices_Log(session);
    LogIt(QStringLiteral("Imported: %1 messages, %2 contacts matched, %3 ready to file, %4 attachments saved")
              .arg(counts.added)
              .arg(counts.contactsMatched)
              .arg(counts.readyToFile)
              .arg(counts.attachments));
    ShowMessage(false);
    ShowMessageList(false, QString());
    return counts;
}
