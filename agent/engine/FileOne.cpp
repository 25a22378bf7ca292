// FileOne: filing one allocated e-mail: the order of its steps, the CRM step, the filed status and the job-contact link.
#include "agent/engine/FileOne.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/AgentSqlExecute.h"
#include "agent/core/AgentUser.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/FilingParams.h"
#include "agent/core/GroupSwitches.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/engine/CrmFiling.h"
#include "agent/engine/EmailLogon.h"
#include "agent/engine/ExploreFiling.h"
#include "agent/engine/FileSpecial.h"
#include "agent/engine/FilingBatch.h"
#include "agent/engine/FilingNote.h"
#include "agent/engine/MessageLookup.h"
#include "agent/engine/StoreFiling.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ProgramRules.h"
#include "common/ValueHelpers.h"

#include "platform/mail/MailError.h"

#include <QDateTime>

#include <optional>

namespace zym {

FilingOutcome runFilingOrder(const FilingSwitches &s, const FilingSteps &steps)
{
    FilingOutcome o;
    if (s.discard) {
        // With mail-store filing off nothing is moved or deleted: the e-mail is only marked.
        o.discardRan = s.outlookOn;
        o.discardResult = s.outlookOn ? steps.discard() : true;
        o.filedOk = o.discardResult;
        o.cancelled = !o.discardResult;
        return o;
    }
    o.exploreWanted = !s.groupForbidsExplore && !s.duplicate;
    bool exploreOk = true;
    if (!s.personal && o.exploreWanted) {
        o.exploreRan = true;
        o.exploreResult = steps.explore();
        exploreOk = o.exploreResult;
        if (o.exploreResult && steps.afterExplore)
            steps.afterExplore();
    }
    bool storeOk = true;
    if (s.outlookOn) {
        // A message is put away only once its file is filed, so the two never disagree.
        storeOk = false;
        if (s.personal || exploreOk) {
            o.storeRan = true;
            o.storeResult = steps.store();
            storeOk = o.storeResult;
        }
    }
    if (!o.exploreWanted || s.personal)
        o.filedOk = o.storeResult || !s.outlookOn;
    else
        o.filedOk = (o.storeResult || !s.outlookOn) && o.exploreResult;
    o.cancelled = !storeOk || !exploreOk || s.duplicate;
    if (s.fileToCRM && !s.groupForbidsCRM && !o.cancelled && !s.personal) {
        o.crmRan = true;
        o.crmResult = steps.crm(o.filedOk);
        // Without its action the e-mail is not filed: it stays ready, and the next run, which finds
        // the file and the message already in place, records the action.
        if (!o.crmResult)
            o.cancelled = true;
    }
    return o;
}

QString filingCancelReason(const FilingOutcome &o, bool duplicate)
{
    if (duplicate)
        return QStringLiteral("Duplicate");
    if (o.discardRan && !o.discardResult)
        return QStringLiteral("Not Moved to the junk folder");
    if (o.exploreRan && !o.exploreResult)
        return QStringLiteral("Not Moved in Explore");
    if (o.storeRan && !o.storeResult)
        return QStringLiteral("Not Moved in Outlook");
    if (o.crmRan && !o.crmResult)
        return QStringLiteral("No Action recorded");
    return QStringLiteral("Not Moved in Outlook");
}

} // namespace zym

namespace {

QString yesNo(bool value) { return value ? QStringLiteral("YES") : QStringLiteral("NO"); }

// The row as it stands: the status says whether it may be filed, and its location names the file
// where an earlier filing may have moved it already.
bool loadFilingRow(zym::FilingRequest &r)
{
    zym::Database *email = EmailDB();
    if (!email)
        return false;
    const zym::Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT FiledStatusID, MailboxID, OutlookMsgUniqueID, CompanyID_TEMP, CompanyContactID FROM Email "
                       "WHERE EmailID = ?"), {r.emailId});
    if (!rows) {
        ShowErr(QStringLiteral("emFileIt_One(): ") + rows.errorText());
        return false;
    }
    if (rows.value().isEmpty()) {
        ShowErr(QStringLiteral("emFileIt_One(): There is no e-mail with EmailID %1 (%2): nothing was filed.")
                    .arg(r.emailId)
                    .arg(r.subjectForFilename));
        return false;
    }
    const QVariantMap &row = rows.value().first();
    const int status = Nz(row.value(QStringLiteral("FiledStatusID")), 0).toInt();
    if (status != 1) {
        ShowErr(QStringLiteral("emFileIt_One(): The e-mail with EmailID %1 (%2) is not ready to file (FiledStatusID %3): "
                               "nothing was filed.")
                    .arg(r.emailId)
                    .arg(r.subjectForFilename)
                    .arg(status));
        return false;
    }
    const qint32 mailbox = Nz(row.value(QStringLiteral("MailboxID")), 0).toInt();
    if (mailbox != r.mailboxId) {
        ShowErr(QStringLiteral("emFileIt_One(): The e-mail with EmailID %1 (%2) belongs to mailbox %3, not %4: "
                               "nothing was filed.")
                    .arg(r.emailId)
                    .arg(r.subjectForFilename)
                    .arg(mailbox)
                    .arg(r.mailboxId));
        return false;
    }
    // The request moves the message it names into the folder of the company it names: both must be
    // the row's, or another e-mail's message would be filed under this row.
    const QString uniqueId = zym::valueText(row.value(QStringLiteral("OutlookMsgUniqueID")));
    // A row without a company files under its contact's, as the batch filing takes it.
    const qint32 company = Nz(row.value(QStringLiteral("CompanyID_TEMP")), 0).toInt();
    const qint32 contact = Nz(row.value(QStringLiteral("CompanyContactID")), 0).toInt();
    const bool companyMatches =
        r.companyId == company || (company == 0 && contact != 0 && r.companyId == Getf_CompanyID_FromCoCoID(contact));
    if (uniqueId != r.uniqueId || !companyMatches) {
        ShowErr(QStringLiteral("emFileIt_One(): The request for the e-mail with EmailID %1 (%2) names the message \"%3\" "
                               "and the company %4, but the e-mail's message is \"%5\" and its company %6: nothing "
                               "was filed.")
                    .arg(r.emailId)
                    .arg(r.subjectForFilename, r.uniqueId)
                    .arg(r.companyId)
                    .arg(uniqueId)
                    .arg(company));
        return false;
    }
    // Files that an earlier filing of this e-mail was moving when it stopped go where it meant them
    // to go first, and the row then names where they are.
    if (!emFileIt_One_FinishPlan(r))
        return false;
    const zym::Result<QList<QVariantMap>> location = email->query(
        QStringLiteral("SELECT EmailDocPath, EmailDocFileName FROM Email WHERE EmailID = ?"), {r.emailId});
    if (!location || location.value().isEmpty()) {
        ShowErr(QStringLiteral("emFileIt_One(): ") + (location ? QStringLiteral("the e-mail %1 is gone").arg(r.emailId)
                                                               : location.errorText()));
        return false;
    }
    const QString path = zym::valueText(location.value().first().value(QStringLiteral("EmailDocPath")));
    const QString name = zym::valueText(location.value().first().value(QStringLiteral("EmailDocFileName")));
    if (!name.isEmpty()) {
        r.emailDocPath = path;
        r.emailDocFileName = name;
    }
    return true;
}

} // namespace

bool emFileIt_One(zym::FilingRequest &r)
{
    // Filed alone, the e-mail is a batch of its own: its writes are one transaction, committed
    // when it is done.
    std::optional<zym::FilingBatch> own;
    if (!zym::FilingBatch::current()) {
        zym::Database *email = EmailDB();
        if (!email)
            return false;
        own.emplace(*email);
    }
    bool result = false;
    if (!loadFilingRow(r)) {
        ShowMessage(false, QString());
        return false;
    }

    zym::FilingSwitches switches;
    switches.outlookOn = prmGetf_FileToOutlookYN();
    switches.discard = r.discard;
    switches.personal = r.personal;
    switches.duplicate = r.duplicate;
    switches.fileToCRM = r.fileToCRM;
    const qint32 group = Getf_PrimaryGroupID_FromID(r.companyId);
    LogIt(QStringLiteral("Got GroupID .."));
    if (group != 0 && r.jobId == 0) {
        // A job filing ignores the group's switches.
        switches.groupForbidsCRM = Getf_Group_NotFileToCRMYN(group);
        switches.groupForbidsExplore = Getf_Group_NotFileToExploreYN(group);
    }

    zym::SessionRef session = r.session;
    if (!session) {
        Getf_rdoSession(session);
        if (!session) {
            session = emGetf_Session2(r.mailboxId);
            if (session)
                Set_rdoSession(session);
        }
    }
    if (!session || !session->loggedOn()) {
        LogIt(QStringLiteral("Failed Outlook Log On 2"));
        ShowMessage(false, QString());
        return false;
    }
    r.session = session;
    LogIt(QStringLiteral("Step Test - emFileIt_One 1"));

    zym::mail::Message message;
    if (!r.discard) {
        const QString folderName =
            r.inbound ? Getx_FolderName_InboxHold().toUpper() : Getx_FolderName_SentItems().toUpper();
        bool ambiguous = false;
        message = emGetf_Message_Find(session, folderName, r.uniqueId, r.inbound, r.mailboxId, &ambiguous);
        // A message that cannot be told apart from another, or that another e-mail's row names, is
        // not moved, flagged or removed for this one: the e-mail stays unfiled (both reported).
        if (ambiguous || !emEmail_EntryId_Follow(r.emailId, r.uniqueId, message)) {
            LogIt(QStringLiteral("NOT FILED: its message cannot be told apart in the mail store."));
            ShowMessage(false, QString());
            return false;
        }
        if (!message.isNull() && message.unread() && !zym::agentParamFlag(QStringLiteral("FileUnReadYN"), false)) {
            ShowMessageList(true, QStringLiteral(".. Not Filed as Unread"), 1);
            LogIt(QStringLiteral("NOT FILED as UNREAD!!"));
            // Kept on the row, so that the filing screen says why the e-mail waits.
            Email_FilingNote_Update(r.emailId, QStringLiteral("it is still unread; unread e-mails are filed once they "
                                                              "have been read (FileUnReadYN)"));
            if (gfDebugModeYN)
                ShowErr(QStringLiteral("Email unread so not filed - ") + r.subjectForFilename);
            ShowMessage(false, QString());
            return false;
        }
    }

    QString filedPath;
    // A flag save cut short on the mail server leaves the message's new text beside the old one:
    // the message stays where it is until the next filing has finished the save.
    bool flagUnfinished = false;
    zym::FilingSteps steps;
    steps.discard = [&] { return emFileIt_One_Discard(r); };
    steps.explore = [&] {
        LogIt(QStringLiteral("Filing To Explore.."));
        const bool ok = emFileIt_One_2_ToExplore(r, filedPath);
        LogIt(QStringLiteral("Finished Moving In Explore.."));
        return ok;
    };
    steps.afterExplore = [&] {
        if (message.isNull())
            return;
        message.setFlagRequest(QStringLiteral("FILED"));
        // In a batch the new text is flushed with the batch's files, the old one kept till then.
        zym::FilingBatch *batch = zym::FilingBatch::current();
        QString oldText;
        if (zym::Status saved = message.save(batch ? &oldText : nullptr); !saved) {
            LogIt(QStringLiteral("The message could not be flagged FILED: ") + saved.errorText());
            flagUnfinished = zym::mail::mailError(saved.error()) == zym::mail::MailError::Unfinished;
            if (flagUnfinished)
                ShowErr(QStringLiteral("The message of \"%1\" could not be flagged FILED: %2. It is left where it is "
                                       "for the next filing.")
                            .arg(r.subjectForFilename, saved.errorText()));
        } else if (batch && !oldText.isEmpty()) {
            batch->keepUntilFlushed(oldText);
        }
        // A mail server gives the saved message a new id.
        emEmail_EntryId_Follow(r.emailId, r.uniqueId, message);
    };
    steps.store = [&] {
        if (flagUnfinished)
            return false;
        LogIt(QStringLiteral("Moving In Outlook.."));
        const bool ok = emFileIt_One_2_ToOutlook(r);
        LogIt(QStringLiteral("Finished Move In Outlook.. - ") + (ok ? QStringLiteral("**SUCCESS**") : QStringLiteral("FAIL!!")));
        return ok;
    };
    steps.crm = [&](bool filedOk) {
        LogIt(QStringLiteral("Filing to CRM.."));
        const bool ok = emFileIt_One_1_ToCRM(filedOk, r.emailId, r.recordNo, r.recCount, filedPath, r.filingNote);
        if (gfDebugModeYN)
            ShowErr(QStringLiteral("CRM Filing: ") + (ok ? QStringLiteral("**SUCCESS**") : QStringLiteral("Failed!")));
        return ok;
    };

    const zym::FilingOutcome outcome = zym::runFilingOrder(switches, steps);
    message = zym::mail::Message();

    if (!r.discard && !outcome.filedOk)
        LogIt(!outcome.exploreWanted || r.personal ? QStringLiteral("Not Filed in Outlook!!")
                                                   : QStringLiteral("Not Filed in Explore and Outlook!!"));
    if (outcome.cancelled) {
        LogIt(QStringLiteral("Filing Status Update Cancelled. Reason:- ") + zym::filingCancelReason(outcome, r.duplicate));
        if (r.duplicate)
            r.filingNote = QStringLiteral("it duplicates an e-mail that is filed already");
        const QString cancelled = QStringLiteral("Filing Cancelled for ") + r.subjectForFilename +
                                  QStringLiteral("!   Duplicate=") + yesNo(r.duplicate) +
                                  QStringLiteral("Filed To Outlook: ") + yesNo(outcome.storeResult) +
                                  QStringLiteral("Filed To Explore:") + yesNo(outcome.exploreResult);
        // A reason that stays from run to run is said once and kept on the row; it is not an error
        // of the run, so it cannot use up the run's error limit and starve the e-mails after it.
        if (r.filingNote.isEmpty())
            ShowErr(cancelled);
        else
            emFiling_ReportUnfiled(r.emailId, cancelled + QStringLiteral("  Not filed: ") + r.filingNote, r.filingNote);
    } else {
        // Said once, when the e-mail is filed: an e-mail that stays unfiled says its own reason.
        if (r.messageGone)
            ShowErr(QStringLiteral("The message of \"%1\" is no longer in the mail store: the e-mail was filed without "
                                   "moving it.")
                        .arg(r.subjectForFilename));
        if (r.emailId != 0) {
            emFiledStatus_Update(r.emailId, true, r.discard);
            Email_FilingNote_Update(r.emailId, r.filingNote);
        }
        if (!r.personal && !r.discard) {
            if (r.emailId != 0) {
                LogIt(QStringLiteral("Append to Job CoCo's..."));
                zym::FilingBatch::current()->linkJobContact(r.emailId);
            }
            LogIt(QStringLiteral("**FILED** - ") + r.subjectForFilename + QStringLiteral("!"));
        }
    }
    result = true;
    ShowMessage(false, QString());
    return result;
}

bool emFileIt_One_1_ToCRM(bool filedOk, qint32 emailId, qint32 recordNo, qint32 recCount, QString &filedPath,
                          QString &failure)
{
    QString folderPart;
    QString filePart;
    if (filedOk && !filedPath.isEmpty()) {
        folderPart = fleGet_Path(filedPath);
        filePart = fleGet_FileName(filedPath);
    }
    ShowMessageList(true, QStringLiteral(" Updating Action Log..."), 1);
    if (emailId == 0)
        return false;
    qint64 actionId = ActionLog_Append(emailId, recordNo, recCount);
    zym::Database *email = EmailDB();
    if (!email)
        return false;
    const zym::Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT ActionID, EmailSubject, OriginatedInActionLogYN FROM Email WHERE EmailID = ?"), {emailId});
    if (!rows)
        ShowErr(QStringLiteral("emFileIt_One_1_ToCRM(): ") + rows.errorText());
    const QVariantMap row = rows && !rows.value().isEmpty() ? rows.value().first() : QVariantMap();
    if (actionId == 0) {
        actionId = Nz(row.value(QStringLiteral("ActionID")), 0).toLongLong();
        if (actionId == 0)
            failure = QStringLiteral("emFileIt_One_Action1_Append - Email Subject with ") +
                      zym::valueText(row.value(QStringLiteral("EmailSubject"))) +
                      QStringLiteral(" failed to append to Action Log");
    }
    const bool result = actionId != 0;
    const QVariant originated = row.value(QStringLiteral("OriginatedInActionLogYN"));
    const bool fromActionLog = zym::isNullValue(originated) || originated.toInt() != 0;
    if (fromActionLog && result) {
        // The CRM's own action now names the filed file, written with the e-mail's other writes.
        filedPath = (folderPart + filePart).left(255);
        const zym::Result<qint64> pointed = email->execute(
            QStringLiteral("UPDATE action.Action SET EmailDocPath = ?, EmailDocFileName = ?, FileRef = ?, "
                           "LastUpdatedTS = ?, LastUpdatedBYUserID = ? WHERE ActionID = ?"),
            {folderPart, filePart, filedPath, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             Get_UserIDNo(), actionId});
        if (!pointed && zym::programRules().updateFailureReported)
            ShowErr(pointed.errorText());
    }
    return result;
}

void emFiledStatus_Update(qint32 emailId, bool filed, bool discard)
{
    if (emailId == 0)
        return;
    LogIt(QStringLiteral("EmailDB Execute Start!"));
    DB_Email_Execute(QStringLiteral("UPDATE Email SET FiledStatusID = ? WHERE EmailID = ?"),
                     {Getf_FiledStatusID(discard, filed), emailId});
    LogIt(QStringLiteral("EmailDB Execute Finished!"));
}

void JobCompanyContact_Append(qint32 emailId) { JobCompanyContact_Append(QList<qint32>{emailId}); }

void JobCompanyContact_Append(const QList<qint32> &emailIds)
{
    if (emailIds.isEmpty())
        return;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const qint32 user = Get_UserIDNo();
    QVariantList binds{now, user, now, user};
    QStringList marks;
    for (const qint32 emailId : emailIds) {
        binds << emailId;
        marks << QStringLiteral("?");
    }
    // Grouped, so that e-mails of the same job and contact add one link.
    DB_Execute(QStringLiteral("INSERT INTO JobCompanyContact (CompanyContactID, JobID, CreatedTS, CreatedByUserID, "
                              "LastUpdatedTS, LastUpdatedBYUserID) "
                              "SELECT e.CompanyContactID, e.JobID, ?, ?, ?, ? FROM email.Email AS e "
                              "WHERE e.EmailID IN (%1) AND e.JobID IS NOT NULL AND e.JobID <> 0 "
                              "AND e.CompanyContactID IS NOT NULL AND e.CompanyContactID <> 0 "
                              "AND NOT EXISTS (SELECT 1 FROM JobCompanyContact AS j "
                              "WHERE j.JobID = e.JobID AND j.CompanyContactID = e.CompanyContactID) "
                              "GROUP BY e.CompanyContactID, e.JobID")
                   .arg(marks.join(QLatin1String(", "))),
               binds);
}
