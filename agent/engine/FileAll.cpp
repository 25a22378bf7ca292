// FileAll: filing every ready e-mail of a mailbox from its filing start date on, one after the other.
#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/FilingParams.h"
#include "agent/core/GroupSwitches.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunStop.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EngineEntryPoints.h"
#include "agent/engine/FileOne.h"
#include "agent/engine/FilingBatch.h"
#include "agent/engine/FilingNote.h"
#include "agent/engine/FilingPlan.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamTable.h"
#include "common/ValueHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QScopeGuard>

namespace {

QString dashes(int n) { return QString(n, QLatin1Char('-')); }

// A NULL or a column that is not in the row reads as 0 and so as false, and every non-zero number,
// -1 as well as 1, is true.
bool flag(const QVariantMap &row, const char *field) { return row.value(QLatin1String(field)).toInt() != 0; }
// NULL becomes 0 here, so callers treat 0 as "none allocated". Where NULL must be told from 0, as
// with MailboxID in requestFromRow, the row value has to be tested itself.
qint32 number(const QVariantMap &row, const char *field) { return Nz(row.value(QLatin1String(field)), 0).toInt(); }
QString text(const QVariantMap &row, const char *field) { return zym::valueText(row.value(QLatin1String(field))); }

// Gives the earliest sent date that a run takes up. A start date that is not set, or is the zero
// date 30 December 1899 or earlier, is replaced by midnight 15 days before today: a run on 20
// March then goes back to 5 March 00:00.
QDateTime cutOff(qint32 mailboxId)
{
    QDateTime date = prmGetf_EmailActionLink_StartDate(mailboxId);
    if (!date.isValid() || date.date() <= QDate(1899, 12, 30))
        date = QDateTime(QDate::currentDate().addDays(-15), QTime(0, 0));
    return date;
}

// The request for one row; a row that cannot be filed as it stands gives the reason instead.
zym::Result<zym::FilingRequest> requestFromRow(const QVariantMap &row, qint32 companyId, qint32 mailboxId)
{
    // Fields that the row does not supply, such as the session and the two filing switches, are
    // left for emFileIt_All to set once the request is known to be good. The company comes in as a
    // parameter because the caller may have found it through the contact after this row was read.
    zym::FilingRequest r;
    r.emailId = number(row, "EmailID");
    r.companyId = companyId;
    r.discard = flag(row, "DiscardYN");
    r.personal = flag(row, "PersonalYN");
    r.internal = flag(row, "InternalYN");
    r.jobId = number(row, "JobID");
    r.companyContactId = number(row, "CompanyContactID");
    r.uniqueId = text(row, "OutlookMsgUniqueID");
    if (r.uniqueId.isEmpty())
        return zym::makeError(QStringLiteral("it has no OutlookMsgUniqueID"));
    // Tested before number() is used, which would turn NULL into 0 and give the less exact reason
    // that the e-mail belongs to mailbox 0.
    if (row.value(QStringLiteral("MailboxID")).isNull())
        return zym::makeError(QStringLiteral("it has no MailboxID"));
    r.mailboxId = number(row, "MailboxID");
    // The fresh read of the row selects by EmailID and status alone, so the mailbox is checked
    // again here: the row may have changed since the keys were chosen.
    if (r.mailboxId != mailboxId)
        return zym::makeError(QStringLiteral("it belongs to mailbox %1").arg(r.mailboxId));
    r.inbound = flag(row, "InboundYN");
    r.actionId = number(row, "ActionID");
    r.emailDocPath = text(row, "EmailDocPath");
    r.emailDocFileName = text(row, "EmailDocFileName");
    r.subjectForFilename = text(row, "EmailSubjectForFilename");
    if (r.subjectForFilename.isEmpty())
        r.subjectForFilename = text(row, "EmailSubject");
    // The blank between date and time becomes a "T" for the ISO parser: "2024-03-05 14:30:00" is
    // read as "2024-03-05T14:30:00". An empty value is not an error but gives the zero date, so
    // the refusal below is for text that does not parse.
    QString sent = text(row, "EmailSentDateTime");
    sent.replace(QLatin1Char(' '), QLatin1Char('T'));
    r.emailDateTime = sent.isEmpty() ? QDateTime(QDate(1899, 12, 30), QTime(0, 0)) : QDateTime::fromString(sent, Qt::ISODate);
    if (!r.emailDateTime.isValid())
        return zym::makeError(QStringLiteral("its EmailSentDateTime \"%1\" is not a date").arg(text(row, "EmailSentDateTime")));
    r.duplicate = flag(row, "DuplicateYN");
    // Looked up only when a job is allocated; otherwise jobNo stays empty. The staff group code
    // below works the same way, and whether it is given decides between the job form and the
    // company form of the filed message name.
    if (r.jobId != 0)
        r.jobNo = zym::valueText(Getf_Find(QStringLiteral("Job"), QStringLiteral("JobNo"), r.jobId, QStringLiteral("JobID")));
    const qint32 staffGroup = number(row, "StaffGroupID");
    if (staffGroup != 0)
        r.staffGroupCode = zym::valueText(Getf_Find(QStringLiteral("zmtStaffGroup"), QStringLiteral("StaffGroupCode"),
                                                    staffGroup, QStringLiteral("StaffGroupID")));
    r.addressTypeId = 1;
    r.showErr = true;
    return r;
}

} // namespace

// Files the mailbox's waiting e-mails in EmailID order. It picks the keys, reads each row again at
// its turn, settles the company, builds a request and hands it to the pipeline, then waits for the
// pipeline and commits the batch. A row that cannot be filed is passed over and the loop goes on;
// only a lost mailbox or a requested stop ends it early.
void emFileIt_All(qint32 mailboxId)
{
    // The settings the filing reads for the first time get their rows in one transaction.
    zym::ParamAddsTogether settingsAdded;
    ShowMessageList(true, QStringLiteral("Filing ..."), 2);
    zym::SessionRef session = emGetf_Session2(mailboxId);
    // The database is asked for only with a logged-on session. With no database, control goes
    // straight to the closing message calls at the end.
    zym::Database *email = session && session->loggedOn() ? EmailDB() : nullptr;
    if (!session || !session->loggedOn()) {
        LogIt(QStringLiteral("Failed Outlook Logon!"));
    } else if (email) {
        LogIt(dashes(31) + QStringLiteral(" Start Batch ") + dashes(41));
        LogIt(QStringLiteral("Opening Email"));
        // The keys first: each row is read afresh when its turn comes, as filing the ones before
        // it may have changed or removed it.
        const zym::Result<QList<QVariantMap>> keys = email->query(
            QStringLiteral("SELECT EmailID FROM Email WHERE EmailSentDateTime >= ? AND FiledStatusID = 1 AND MailboxID = ? "
                           "ORDER BY EmailID"),
            {cutOff(mailboxId).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), mailboxId});
        if (!keys) {
            ShowErr(QStringLiteral("emFileIt_All(): ") + keys.errorText());
        } else {
            // Counts the keys chosen, including rows that are skipped later, so it is the upper
            // limit for recordNo and not the number of e-mails filed.
            const qint32 count = static_cast<qint32>(keys.value().size());
            LogIt(QStringLiteral("Opened Email"));
            qint32 recordNo = 0;
            zym::clearFinishedFilingPlans(mailboxId);
            // Files of the office copied, restored or saved again since the import are the e-mails'
            // own at their places: known as such before the first of them moves.
            QList<qint64> emailIds;
            for (const QVariantMap &key : keys.value())
                emailIds << key.value(QStringLiteral("EmailID")).toLongLong();
            zym::recordHeldFilesAnew(mailboxId, emailIds);
            // The e-mails' writes are committed a batch at a time (FilingBatch); their file work
            // is done by the pipeline's workers.
            zym::FilingBatch batch(*email);
            batch.unfilesFinished();
            // Declared after batch and therefore destroyed before it, so the pipeline does not
            // outlive the batch its e-mails are saved in. Keep this order.
            zym::FilingPipeline pipeline;
            for (const QVariantMap &key : keys.value()) {
                batch.nextEmail();
                // Each e-mail is filed only while the run still holds its mailbox.
                if (!Run_StillHolds() || Run_StopRequested()) {
                    // What is in flight is finished, so that its moves are saved with the batch.
                    pipeline.finishAll();
                    LogIt(QStringLiteral("Filing stopped before the e-mail %1: ").arg(number(key, "EmailID")) +
                          Run_StopReason());
                    // Leaves the loop before beginEmail, so there is no endEmail owed. The
                    // finishing calls after the loop still run, and the e-mails not reached are
                    // left as they are for a later run.
                    break;
                }
                pipeline.beginEmail();
                // Pairs with beginEmail on every way out of this pass, including the many continue
                // statements below.
                const auto ended = qScopeGuard([&pipeline] { pipeline.endEmail(); });
                // Raised before the row is read and tested, so skipped e-mails count too: if the
                // second of five is not ready, the third still goes out as 3 of 5.
                ++recordNo;
                LogIt(dashes(31) + QStringLiteral("New Email ") + dashes(41));
                const zym::Result<QList<QVariantMap>> rows =
                    email->query(QStringLiteral("SELECT EmailID, ContactName, ReadyToFileYN, CompanyID_TEMP, DiscardYN, "
                                                "PersonalYN, InternalYN, CompanyContactID, EmailSubject, JobID, "
                                                "StaffGroupID, OutlookMsgUniqueID, MailboxID, InboundYN, ActionID, "
                                                "EmailDocPath, EmailDocFileName, EmailSubjectForFilename, "
                                                "EmailSentDateTime, DuplicateYN FROM Email "
                                                "WHERE EmailID = ? AND FiledStatusID = 1"),
                                 {key.value(QStringLiteral("EmailID"))});
                if (!rows) {
                    ShowErr(QStringLiteral("emFileIt_All(): ") + rows.errorText());
                    continue;
                }
                // The row was removed, or no longer has status 1, since the keys were read; there
                // is nothing left to file.
                if (rows.value().isEmpty())
                    continue;
                const QVariantMap &row = rows.value().first();
                ShowMessageList(true, QStringLiteral("Email - ") + text(row, "ContactName") + QStringLiteral("..."), 1);
                if (!flag(row, "ReadyToFileYN"))
                    continue;
                qint32 companyId = number(row, "CompanyID_TEMP");
                const bool discard = flag(row, "DiscardYN");
                const bool personal = flag(row, "PersonalYN");
                const qint32 contactId = number(row, "CompanyContactID");
                // Discarded and personal e-mails may go on without a company. For the others the
                // contact's company is tried, and one that is found is written back to the row, so
                // a later run need not look it up again.
                if (companyId == 0 && !discard && !personal) {
                    if (contactId != 0)
                        companyId = Getf_CompanyID_FromCoCoID(contactId);
                    if (companyId != 0)
                        rstRecord_Update_EmailDB(QStringLiteral("Email"), QStringLiteral("EmailID"), number(row, "EmailID"),
                                                 QStringLiteral("CompanyID_TEMP"), companyId);
                    else if (gfDebugModeYN)
                        ShowErr(QStringLiteral("Company Contact has not been allocated to a Company (Email Subject: ") +
                                text(row, "EmailSubject"));
                }
                // A job alone is enough: with company 0 and job 52 the e-mail goes on, and with
                // both 0 it gets a note and is skipped, unless it is discarded or personal.
                if (companyId == 0 && number(row, "JobID") == 0 && !discard && !personal) {
                    LogIt(QStringLiteral("No Company or Job allocated!"));
                    Email_FilingNote_Update(number(row, "EmailID"), QStringLiteral("it is allocated to no company or job"));
                    continue;
                }
                zym::Result<zym::FilingRequest> request = requestFromRow(row, companyId, mailboxId);
                if (!request) {
                    // One row that cannot be read does not hold up the others, nor does it count
                    // against the run: it stays as it is until someone mends it.
                    emFiling_ReportUnfiled(number(row, "EmailID"),
                                           QStringLiteral("emFileIt_All(): the e-mail %1 (%2) was skipped: %3")
                                               .arg(number(row, "EmailID"))
                                               .arg(text(row, "EmailSubject"), request.errorText()),
                                           request.errorText());
                    continue;
                }
                zym::FilingRequest r = std::move(request).value();
                r.session = session;
                r.fileToExplore = prmGetf_FileToExploreYN();
                r.fileToCRM = prmGetf_FileToCRMYN();
                r.recordNo = recordNo;
                r.recCount = count;
                LogIt(QStringLiteral("Filing..."));
                // The request is moved from, so r must not be used after this. The file work is
                // done by workers and may still be under way when the next row is read.
                pipeline.file(std::move(r));
            }
            // Must come before the commit, so that the row changes of moves still in flight are
            // part of the last batch. After a stop this is a second call, made when the pipeline
            // has already been finished.
            pipeline.finishAll();
            (void)batch.commit();
            emMailStore_Notices_Log(session);
            LogIt(dashes(31) + QStringLiteral(" End Batch ") + dashes(41));
        }
    }
    // Reached on every path, a failed logon or query included, so the message list shown at the
    // start is always taken down again.
    ShowMessage(false, QString());
    ShowMessageList(false, QString(), 0);
}
