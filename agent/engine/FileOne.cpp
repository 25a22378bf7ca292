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
#include "agent/engine/OrderedWorkers.h"
#include "agent/engine/StoreFiling.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/LogWriter.h"
#include "common/Messages.h"
#include "common/ProgramRules.h"
#include "common/ValueHelpers.h"

#include "platform/mail/MailError.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <deque>
#include <memory>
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

// Why an allocation cannot be filed because a record it names is gone (deleted after the e-mail was
// allocated, or never there): the folder would be made from an empty name. Empty when all are there.
QString missingRecordOf(qint32 companyId, qint32 contactId, qint32 jobId)
{
    const struct {
        qint32 id;
        const char *table;
        const char *key;
        const char *what;
    } named[] = {{companyId, "Company", "CompanyID", "company"},
                 {contactId, "CompanyContact", "CompanyContactID", "contact"},
                 {jobId, "Job", "JobID", "job"}};
    for (const auto &n : named) {
        if (n.id != 0 && !Getf_Find(QLatin1String(n.table), QLatin1String(n.key), n.id, QLatin1String(n.key)).isValid())
            return QStringLiteral("its %1 (%2 %3) no longer exists; allocate it again")
                .arg(QLatin1String(n.what), QLatin1String(n.key))
                .arg(n.id);
    }
    return QString();
}

// The row as it stands: the status says whether it may be filed, and its location names the file
// where an earlier filing may have moved it already.
bool loadFilingRow(zym::FilingRequest &r)
{
    zym::Database *email = EmailDB();
    if (!email)
        return false;
    const zym::Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT FiledStatusID, MailboxID, OutlookMsgUniqueID, CompanyID_TEMP, CompanyContactID, JobID, "
                       "DiscardYN, PersonalYN FROM Email WHERE EmailID = ?"), {r.emailId});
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
    // Junk and personal mail goes to no record's folder.
    if (Nz(row.value(QStringLiteral("DiscardYN")), 0).toInt() == 0 && Nz(row.value(QStringLiteral("PersonalYN")), 0).toInt() == 0) {
        const QString missing =
            missingRecordOf(company, contact, Nz(row.value(QStringLiteral("JobID")), 0).toInt());
        if (!missing.isEmpty()) {
            emFiling_ReportUnfiled(r.emailId,
                                   QStringLiteral("emFileIt_One(): The e-mail with EmailID %1 (%2) was not filed: %3.")
                                       .arg(r.emailId)
                                       .arg(r.subjectForFilename, missing),
                                   missing);
            return false;
        }
    }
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
    // The message file is the one the row names, never one a request names for it.
    r.emailDocPath = zym::valueText(location.value().first().value(QStringLiteral("EmailDocPath")));
    r.emailDocFileName = zym::valueText(location.value().first().value(QStringLiteral("EmailDocFileName")));
    return true;
}

} // namespace

namespace zym {

// What the start of one e-mail's filing found: the switches of its steps and its message.
struct FilingStart {
    FilingSwitches switches;
    mail::Message message;
};

} // namespace zym

namespace {

using zym::FilingStart;

// The row, the switches, the session and the message; false (said) when the e-mail is not filed
// now.
bool fileItStart(zym::FilingRequest &r, FilingStart &start)
{
    if (!loadFilingRow(r)) {
        ShowMessage(false, QString());
        return false;
    }

    zym::FilingSwitches &switches = start.switches;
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

    if (!r.discard) {
        const QString folderName =
            r.inbound ? Getx_FolderName_InboxHold().toUpper() : Getx_FolderName_SentItems().toUpper();
        bool ambiguous = false;
        start.message = emGetf_Message_Find(session, folderName, r.uniqueId, r.inbound, r.mailboxId, &ambiguous);
        // A message that cannot be told apart from another, or that another e-mail's row names, is
        // not moved, flagged or removed for this one: the e-mail stays unfiled (both reported).
        if (ambiguous || !emEmail_EntryId_Follow(r.emailId, r.uniqueId, start.message)) {
            LogIt(QStringLiteral("NOT FILED: its message cannot be told apart in the mail store."));
            ShowMessage(false, QString());
            return false;
        }
        const zym::mail::Message &message = start.message;
        if (!message.isNull() && message.unread() && !zym::paramSwitch(zym::switches::kFileUnReadYN)) {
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
        r.messageRead = !message.isNull() && !message.unread();
    }
    return true;
}

// The CRM step as the filing order calls it.
bool crmStep(zym::FilingRequest &r, bool filedOk, QString &filedPath)
{
    LogIt(QStringLiteral("Filing to CRM.."));
    const bool ok = emFileIt_One_1_ToCRM(filedOk, r.emailId, r.recordNo, r.recCount, filedPath, r.filingNote);
    if (gfDebugModeYN)
        ShowErr(QStringLiteral("CRM Filing: ") + (ok ? QStringLiteral("**SUCCESS**") : QStringLiteral("Failed!")));
    return ok;
}

// What the outcome leaves on the row and in the log.
void fileItEnd(zym::FilingRequest &r, const zym::FilingOutcome &outcome)
{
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
            emFiledStatus_Update(r.emailId, true, r.discard, r.messageRead);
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
    ShowMessage(false, QString());
}

// The steps after fileItStart, in the filing order, and what their outcome leaves.
void fileItRest(zym::FilingRequest &r, FilingStart &start);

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
        own->nextEmail();
    }
    FilingStart start;
    if (!fileItStart(r, start))
        return false;
    fileItRest(r, start);
    return true;
}

namespace {

void fileItRest(zym::FilingRequest &r, FilingStart &start)
{
    zym::mail::Message &message = start.message;

    QString filedPath;
    // A flag save cut short on the mail server leaves the message's new text beside the old one:
    // the message stays where it is until the next filing has finished the save.
    bool flagUnfinished = false;
    // The message was saved by this filing just now: the mail-store step takes it as it is.
    bool savedNow = false;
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
        } else {
            savedNow = true;
            if (batch && !oldText.isEmpty())
                batch->keepUntilFlushed(oldText);
        }
        // A mail server gives the saved message a new id.
        emEmail_EntryId_Follow(r.emailId, r.uniqueId, message);
    };
    steps.store = [&] {
        if (flagUnfinished)
            return false;
        LogIt(QStringLiteral("Moving In Outlook.."));
        const bool ok = emFileIt_One_2_ToOutlook(r, savedNow ? &message : nullptr);
        LogIt(QStringLiteral("Finished Move In Outlook.. - ") + (ok ? QStringLiteral("**SUCCESS**") : QStringLiteral("FAIL!!")));
        return ok;
    };
    steps.crm = [&](bool filedOk) { return crmStep(r, filedOk, filedPath); };

    const zym::FilingOutcome outcome = zym::runFilingOrder(start.switches, steps);
    message = zym::mail::Message();
    fileItEnd(r, outcome);
}

} // namespace

namespace {

int gFilingWorkers = 0;

int filingWorkerThreads() { return gFilingWorkers != 0 ? gFilingWorkers : std::min(4, QThread::idealThreadCount()); }

// The e-mails in flight at most: enough to keep the workers busy while the main thread prepares
// the next ones.
constexpr std::size_t kMostInFlight = 16;

// What a worker did with one e-mail's files.
struct FileWorkDone {
    zym::Status moved;        // the moves into the document folder
    bool flagged = false;     // the FILED rewrite ran
    zym::Status saved;
    QString oldText;          // the message's text before it, kept until the batch's flush
    zym::Status storeMoved;   // the move in the mail store (when it ran)
};

} // namespace

namespace zym {

struct FilingPipeline::State {
    // One e-mail from its beginning to its end: its log lines held while e-mails before it are
    // unfinished, and, once started, its file work on the workers.
    struct Entry {
        QStringList lines;
        bool inFlight = false;
        FilingRequest request;
        FilingStart start;
        ExploreWork explore;
        mail::Folder target;
        QString missingFolder;   // why there is no target
        QStringList targetLines; // said while the target was found: they belong to the store step
        QString source;          // the message file the row names
    };

    explicit State(int threads) : workers(threads) {}

    OrderedWorkers<FileWorkDone> workers;
    std::unique_ptr<Entry> current;
    // Oldest first; the oldest is always one in flight.
    std::deque<std::unique_ptr<Entry>> queue;
};

namespace {

using Entry = FilingPipeline::State::Entry;

// After the Explore step: the FILED rewrite, and the move in the mail store when it is on and the
// rewrite was not cut short. Any thread.
void workAfterExplore(Entry &e, FileWorkDone &done)
{
    done.flagged = true;
    e.start.message.setFlagRequest(QStringLiteral("FILED"));
    done.saved = e.start.message.save(&done.oldText);
    const bool unfinished = !done.saved && mail::mailError(done.saved.error()) == mail::MailError::Unfinished;
    if (e.start.switches.outlookOn && !unfinished && !e.target.isNull())
        done.storeMoved = emFileIt_One_2_ToOutlook_Move(e.start.message, e.target);
}

// A worker's part: no data file, no log line, no setting.
FileWorkDone fileWork(Entry &e)
{
    FileWorkDone done;
    using Kind = ExploreWork::Kind;
    if (e.explore.kind == Kind::Failed)
        return done;
    if (e.explore.kind == Kind::Moves) {
        done.moved = emFileIt_One_2_ToExplore_Move(e.explore);
        // A failed move fails the step; one left to the main thread is finished there first.
        if (!done.moved)
            return done;
    }
    workAfterExplore(e, done);
    return done;
}

// The main thread's part once the worker is done: the rows, the log lines and the steps after,
// in the filing order, as emFileIt_One does them.
void finishFiled(Entry &e, FileWorkDone &done)
{
    FilingRequest &r = e.request;
    QString filedPath;
    bool flagUnfinished = false;
    FilingSteps steps;
    steps.explore = [&] {
        const Status moved = e.explore.kind == ExploreWork::Kind::Moves ? emFileIt_One_2_ToExplore_Moved(e.explore, done.moved)
                                                                        : Status();
        const bool ok = emFileIt_One_2_ToExplore_Finish(r, e.explore, moved, filedPath);
        LogIt(QStringLiteral("Finished Moving In Explore.."));
        // Moves finished here: the worker stopped before the message.
        if (ok && !done.flagged)
            workAfterExplore(e, done);
        return ok;
    };
    steps.afterExplore = [&] {
        if (!done.saved) {
            LogIt(QStringLiteral("The message could not be flagged FILED: ") + done.saved.errorText());
            flagUnfinished = mail::mailError(done.saved.error()) == mail::MailError::Unfinished;
            if (flagUnfinished)
                ShowErr(QStringLiteral("The message of \"%1\" could not be flagged FILED: %2. It is left where it is "
                                       "for the next filing.")
                            .arg(r.subjectForFilename, done.saved.errorText()));
        }
        // A mail server gives the saved message a new id.
        emEmail_EntryId_Follow(r.emailId, r.uniqueId, e.start.message);
    };
    steps.store = [&] {
        if (flagUnfinished)
            return false;
        LogIt(QStringLiteral("Moving In Outlook.."));
        const bool ok = emFileIt_One_2_ToOutlook_Moved(r, e.start.message, done.storeMoved, e.targetLines, e.missingFolder);
        LogIt(QStringLiteral("Finished Move In Outlook.. - ") + (ok ? QStringLiteral("**SUCCESS**") : QStringLiteral("FAIL!!")));
        return ok;
    };
    steps.crm = [&](bool filedOk) { return crmStep(r, filedOk, filedPath); };
    const FilingOutcome outcome = runFilingOrder(e.start.switches, steps);
    // The message's old text goes once the new one is flushed, also when the step failed after it.
    if (done.flagged && done.saved && !done.oldText.isEmpty())
        FilingBatch::current()->keepUntilFlushed(done.oldText);
    e.start.message = mail::Message();
    fileItEnd(r, outcome);
}

} // namespace

FilingPipeline::FilingPipeline()
{
    const int threads = filingWorkerThreads();
    if (threads > 0)
        m = std::make_unique<State>(threads);
}

FilingPipeline::~FilingPipeline()
{
    endEmail();
    finishAll();
}

void FilingPipeline::beginEmail()
{
    endEmail();
    if (!m)
        return;
    m->current = std::make_unique<State::Entry>();
    LogWriter::current().hold(&m->current->lines);
}

void FilingPipeline::endEmail()
{
    if (!m || !m->current)
        return;
    LogWriter::current().hold(nullptr);
    std::unique_ptr<State::Entry> entry = std::move(m->current);
    if (!entry->inFlight && m->queue.empty()) {
        LogWriter::current().writeHeld(entry->lines);
        return;
    }
    m->queue.push_back(std::move(entry));
    while (m->queue.size() > kMostInFlight)
        finishOldest();
}

void FilingPipeline::finishOldest()
{
    std::unique_ptr<State::Entry> e = std::move(m->queue.front());
    m->queue.pop_front();
    if (e->inFlight) {
        FileWorkDone done = m->workers.takeOldest();
        // The e-mail's lines are written together once it is finished.
        LogWriter::current().hold(&e->lines);
        finishFiled(*e, done);
        LogWriter::current().hold(nullptr);
    }
    LogWriter::current().writeHeld(e->lines);
    // The e-mails after it that needed no file work are done too.
    while (!m->queue.empty() && !m->queue.front()->inFlight) {
        LogWriter::current().writeHeld(m->queue.front()->lines);
        m->queue.pop_front();
    }
}

void FilingPipeline::finishAll()
{
    if (!m)
        return;
    const bool holding = m->current != nullptr;
    if (holding)
        LogWriter::current().hold(nullptr);
    while (!m->queue.empty())
        finishOldest();
    if (holding)
        LogWriter::current().hold(&m->current->lines);
}

void FilingPipeline::fileAlone(FilingRequest &r, FilingStart *started)
{
    std::unique_ptr<State::Entry> entry;
    if (m && m->current) {
        finishAll();
        LogWriter::current().hold(nullptr);
        LogWriter::current().writeHeld(m->current->lines);
        entry = std::move(m->current);
    }
    if (started)
        fileItRest(r, *started);
    else
        emFileIt_One(r);
}

bool FilingPipeline::takes(const FilingRequest &r) const
{
    // The workers take the file work of a plain filing into a company's or job's folder; the
    // others (junk, personal and internal mail, duplicates, public folders, a plan left by a
    // stopped run, the debug mode's questions) are filed alone as before.
    return m && m->current && !gfDebugModeYN && !r.discard && !r.personal && !r.duplicate && !r.internal &&
           r.fileToExplore && !prmGetf_FileToOutlookPublicFolderYN() && !QFileInfo::exists(filingPlanPath(r.emailId));
}

void FilingPipeline::file(FilingRequest r)
{
    if (!takes(r)) {
        fileAlone(r, nullptr);
        return;
    }
    State::Entry &e = *m->current;
    // The same message, or the same message file, in flight twice: the first is finished first.
    const QString source = r.emailDocPath + r.emailDocFileName;
    for (const std::unique_ptr<State::Entry> &other : m->queue) {
        if (other->inFlight && (other->request.uniqueId == r.uniqueId || other->source == source)) {
            finishAll();
            break;
        }
    }
    if (!fileItStart(r, e.start)) {
        endEmail();
        return;
    }
    // A message the workers may not touch (or none), or a step that goes another way: the rest is
    // done here, after the e-mails in flight.
    if (e.start.switches.groupForbidsExplore || e.start.message.isNull() || !e.start.message.savableOnAnyThread()) {
        FilingStart start = std::move(e.start);
        fileAlone(r, &start);
        return;
    }
    LogIt(QStringLiteral("Filing To Explore.."));
    e.explore = emFileIt_One_2_ToExplore_Plan(r);
    // The mail-store step's folders are found (made) here; its lines are said in its place.
    if (e.start.switches.outlookOn && e.explore.kind != ExploreWork::Kind::Failed) {
        LogWriter::current().hold(&e.targetLines);
        e.target = emFileIt_One_2_ToOutlook_Target(r, e.missingFolder);
        LogWriter::current().hold(&e.lines);
    }
    e.source = source;
    e.request = std::move(r);
    e.inFlight = true;
    State::Entry *entry = &e;
    m->workers.give([entry] { return fileWork(*entry); });
    m->workers.start();
    endEmail();
}

void setFilingWorkers(int count) { gFilingWorkers = count; }

} // namespace zym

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

void emFiledStatus_Update(qint32 emailId, bool filed, bool discard, bool read)
{
    if (emailId == 0)
        return;
    LogIt(QStringLiteral("EmailDB Execute Start!"));
    DB_Email_Execute(QStringLiteral("UPDATE Email SET FiledStatusID = ?, ReadYN = CASE WHEN ? THEN 1 ELSE ReadYN END "
                                    "WHERE EmailID = ?"),
                     {Getf_FiledStatusID(discard, filed), read, emailId});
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
