// AllocationSave: the save of pending allocations and favourites, the favourites rebuild and the e-mail bulk updates.
#include "filer/core/AllocationSave.h"

#include "filer/core/ChangedMeanwhile.h"
#include "filer/core/DataFiles.h"
#include "filer/core/EmailList.h"
#include "filer/core/FavouriteFolders.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"
#include "filer/core/SqlExecute.h"

#include "common/CurrentUser.h"
#include "common/DocumentFolders.h"
#include "common/Messages.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Filed e-mails keep what they were filed with; a list loaded before the agent filed one would
// otherwise put it back to Ready To File or Not Allocated. Each row saved is stamped with the time
// and the user (the first two values), as every other change of an e-mail row is.
const QString kSaveAllocations = QStringLiteral(
    "UPDATE Email SET FiledStatusID = l.FiledStatusID, ReadyToFileYN = l.ReadyToFileYN, DiscardYN = l.DiscardYN, "
    "PersonalYN = l.PersonalYN, JobID = l.JobID, FileToJobYN = l.FileToJobYN, CompanyContactID = l.CompanyContactID, "
    "CompanyID_TEMP = l.CompanyID, StaffGroupID = l.StaffGroupID, EmailSubjectForFilename = l.EmailSubjectForFilename, "
    "LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
    "FROM work.yyEmail_List AS l "
    "WHERE Email.EmailID = l.EmailID AND l.fUpdatedYN <> 0 "
    "AND (coalesce(Email.FiledStatusID, 3) <> 2 OR l.FiledStatusID = 2)");

// What an e-mail is allocated to, as one value that compares whole: of a row of Email (its company
// is CompanyID_TEMP) or of the work list (CompanyID, which the save writes there). A status left
// Null or 0 counts as Not Allocated, as the filer's status fix makes it.
QString allocationOf(const QString &row, const QString &company = QStringLiteral("CompanyID_TEMP"))
{
    return QStringLiteral("json_array(coalesce(nullif(%1.FiledStatusID, 0), 3), %1.DiscardYN, %1.PersonalYN, %1.JobID, "
                          "%1.FileToJobYN, %1.CompanyContactID, %1.%2, %1.StaffGroupID)")
        .arg(row, company);
}

// True for a list row l whose e-mail (%1) holds neither the allocation the list loaded nor the
// list's own: someone else changed it meanwhile. A row loaded before its load was kept (a list of
// an older version) is never held back.
const QString kChangedSinceLoaded = QStringLiteral("(NOT ") + emList_UnchangedSql(QStringLiteral("%1")) +
                                    QStringLiteral(" AND ") + allocationOf(QStringLiteral("%1")) + QStringLiteral(" <> ") +
                                    allocationOf(QStringLiteral("l"), QStringLiteral("CompanyID")) + QLatin1Char(')');

// What a list row l allocated to a record names that is gone (deleted by another user after the
// allocation, or never there): 'company', 'contact' or 'job'; Null when every one is there, and for
// junk, personal mail and rows not allocated, which go to no record's folder.
const QString kRecordGone = QStringLiteral(
    "CASE WHEN l.FiledStatusID <> 1 OR coalesce(l.DiscardYN, 0) <> 0 OR coalesce(l.PersonalYN, 0) <> 0 THEN NULL "
    "WHEN nullif(l.CompanyID, 0) IS NOT NULL AND NOT EXISTS (SELECT 1 FROM crm.Company AS c WHERE c.CompanyID = l.CompanyID) "
    "THEN 'company' "
    "WHEN nullif(l.CompanyContactID, 0) IS NOT NULL AND NOT EXISTS (SELECT 1 FROM crm.CompanyContact AS cc "
    "WHERE cc.CompanyContactID = l.CompanyContactID) THEN 'contact' "
    "WHEN nullif(l.JobID, 0) IS NOT NULL AND NOT EXISTS (SELECT 1 FROM crm.Job AS j WHERE j.JobID = l.JobID) THEN 'job' "
    "END");

// Puts the list rows (ids as a JSON array) back to the allocation their e-mail holds, no longer
// pending: an allocation refused at the save is not shown as made.
const QString kListBackToSaved = QStringLiteral(
    "UPDATE work.yyEmail_List SET FiledStatusID = e.FiledStatusID, ReadyToFileYN = e.ReadyToFileYN, "
    "DiscardYN = e.DiscardYN, PersonalYN = e.PersonalYN, JobID = e.JobID, "
    "JobNo = (SELECT JobNo FROM crm.Job WHERE JobID = e.JobID), FileToJobYN = e.FileToJobYN, "
    "CompanyContactID = e.CompanyContactID, "
    "CompanyID = (SELECT CompanyID FROM crm.CompanyContact WHERE CompanyContactID = e.CompanyContactID), "
    "StaffGroupID = e.StaffGroupID, EmailSubjectForFilename = e.EmailSubjectForFilename, fUpdatedYN = 0 "
    "FROM Email AS e WHERE e.EmailID = yyEmail_List.EmailID AND yyEmail_List.EmailID IN (SELECT value FROM json_each(?))");

// The closed jobs, on the main handle (Job) or another one (crm.Job). A closed job's favourite is
// its contact's entry without a job (JobID Null).
QString closedJobs(const QString &jobTable)
{
    return QStringLiteral("SELECT JobID FROM ") + jobTable + QStringLiteral(" WHERE JobStatusID IN (3, 4)");
}

// How a run of statements on the e-mail file is locked and reported.
struct RunTogether {
    // Runs inside the transaction before the statements; false from it ends the transaction with
    // nothing changed.
    std::function<bool()> first;
    // A table of the e-mail file that first reads before the statements write it: its file is
    // locked as the transaction begins.
    QString lockTable;
    // What the work file keeps marked for the next save ("allocations"): when another program kept
    // the e-mail file past the wait, the box says that they stay for the next save, which a later
    // step of the same request may be, rather than that nothing was done.
    QString unsaved;
};

// Runs the statements on the e-mail handle as one transaction: all of them, or none. Each failure
// is reported by DB_Email_Execute; a failed start or commit is reported the same way.
bool runTogetherOnEmailFile(const QList<std::pair<QString, QVariantList>> &statements, const RunTogether &how = {})
{
    zym::Database *emailData = EmailDB();
    if (!emailData)
        return false;
    const auto failed = [&how, emailData](const zym::Status &status) {
        if (!how.unsaved.isEmpty() && zym::dbErrorKind(status.error()) == zym::DbErrorKind::FileLocked)
            ShowErr(QStringLiteral("Your %1 were not saved just now: another user or program (a filer, the agent) kept "
                                   "%2 in use for longer than the filer waits for it. They are kept on this "
                                   "workstation and saved at the next save, once the file is free.")
                        .arg(how.unsaved, emailData->path()));
        else
            ShowErr(QStringLiteral("DB_Email_Execute:- ") + status.errorText());
        return false;
    };
    zym::WriteScope scope(*emailData, how.lockTable);
    if (!scope.started())
        return failed(scope.started());
    if (how.first && !how.first())
        return false;
    for (const auto &[sql, binds] : statements) {
        if (DB_Email_Execute(sql, binds) < 0)
            return false;
    }
    if (const zym::Status saved = scope.commit(); !saved)
        return failed(saved);
    return true;
}

QDateTime midnight(const QDate &date) { return QDateTime(date, QTime(0, 0)); }

// What a refused save of the list row would have made of its e-mail, as the refusal names it.
QString refusedChange(const QVariantMap &listRow)
{
    if (Nz(listRow.value(QStringLiteral("DiscardYN")), 0).toLongLong() != 0)
        return QStringLiteral("your allocation of it to Junk");
    if (Nz(listRow.value(QStringLiteral("PersonalYN")), 0).toLongLong() != 0)
        return QStringLiteral("your allocation of it to Personal");
    return QStringLiteral("your allocation of it");
}

// An allocation the save refused, and what is known of its e-mail from the save.
struct RefusedSave {
    qint32 emailId = 0;
    QString subject;
    QString change;  // the user's change, as refusedChange names it
    QVariant loaded; // what the list had loaded of the e-mail
    QString seenJunkOrPersonal;
};

// The sentence of the refusal, with what became of the e-mail read now.
QString refusedSaveText(const RefusedSave &refusal)
{
    const std::optional<zym::EmailChange> now =
        zym::emailChangedMeanwhile(refusal.emailId, refusal.loaded, 3, refusal.seenJunkOrPersonal);
    QString text = QStringLiteral("\"%1\" %2 after your list was loaded, so %3 was not saved.")
                       .arg(refusal.subject, now ? now->what : QStringLiteral("was changed by another user or by the agent"),
                            refusal.change);
    if (now && now->gone)
        return text;
    return text + (now && now->filed ? QStringLiteral(" Refresh shows it as it is now.")
                                     : QStringLiteral(" Refresh shows it as it is now; allocate it again if need be."));
}

// The SaveOnce scopes open, and the result of the save made inside them.
int &saveOnceDepth()
{
    static int depth = 0;
    return depth;
}

std::optional<bool> &savedOnce()
{
    static std::optional<bool> saved;
    return saved;
}

// The save itself (emChanges_Save).
bool saveChangesNow()
{
    bool saved = true;
    if (gnPendingAllocations > 0) {
        const bool allocationsSaved = emAllocations_Save();
        ShowMessage(false);
        // The favourites go to the same file: after a refused allocation save they wait with the
        // allocations for the next one, so that the user waits for the file, and is told, once.
        const bool favouritesSaved = allocationsSaved && emFolderList_Save();
        saved = allocationsSaved && favouritesSaved;
        if (saved)
            gnPendingAllocations = 0;
    }
    ShowMessage(false);
    return saved;
}

} // namespace

zym::SaveOnce::SaveOnce() { ++saveOnceDepth(); }

zym::SaveOnce::~SaveOnce()
{
    if (--saveOnceDepth() == 0)
        savedOnce().reset();
}

bool emChanges_Save()
{
    if (saveOnceDepth() > 0 && savedOnce())
        return *savedOnce();
    const bool saved = saveChangesNow();
    if (saveOnceDepth() > 0)
        savedOnce() = saved;
    return saved;
}

qint32 emChanges_PendingCount()
{
    zym::Database *work = TempDB();
    if (!work)
        return 0;
    const zym::Result<QVariant> pending = work->queryValue(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM yyEmail_List WHERE fUpdatedYN <> 0) + "
                       "(SELECT COUNT(*) FROM yyEmailFolder WHERE fAppendedYN <> 0)"));
    if (!pending) {
        ShowErr(pending.errorText());
        return 0;
    }
    return static_cast<qint32>(pending.value().toLongLong());
}

bool emAllocations_Save()
{
    ShowMessage(true, QStringLiteral("Saving Allocations..."));
    // An e-mail the agent is filing has its files on the way to the folder of the allocation it
    // was filed with: a new allocation waits, pending, until that filing is saved.
    QJsonArray busy;
    for (const qint64 id : emailsWithFilingPlans())
        busy.append(id);
    const QString ids = QString::fromUtf8(QJsonDocument(busy).toJson(QJsonDocument::Compact));
    const QString notBusy = QStringLiteral(" AND %1EmailID NOT IN (SELECT value FROM json_each(?))");
    // Held by a run of the agent that works on the e-mail's mailbox now, or by a plan a stopped run
    // left, which waits for the mailbox's next run.
    QStringList held;
    QStringList left;
    if (!busy.isEmpty()) {
        if (zym::Database *email = EmailDB()) {
            const zym::Result<QList<QVariantMap>> rows = email->query(
                QStringLiteral("SELECT l.EmailID, l.EmailSubject, e.MailboxID FROM work.yyEmail_List l LEFT JOIN Email e "
                               "ON e.EmailID = l.EmailID WHERE l.fUpdatedYN <> 0 AND l.EmailID IN "
                               "(SELECT value FROM json_each(?)) ORDER BY l.EmailID"),
                {ids});
            for (const QVariantMap &row : rows.valueOr({})) {
                const QString subject = QLatin1Char('"') + row.value(QStringLiteral("EmailSubject")).toString() + QLatin1Char('"');
                if (agentRunHoldsMailbox(row.value(QStringLiteral("MailboxID")).toInt()))
                    held << subject;
                else
                    left << QStringLiteral("%1 (%2)").arg(
                        subject, filingPlanFolder() + filingPlanFileName(row.value(QStringLiteral("EmailID")).toLongLong()));
            }
        }
    }
    zym::Database *emailData = EmailDB();
    if (!emailData)
        return false;
    if (!emList_LoadedTableMake())
        return false;
    // Another workstation (or the agent) may have changed or deleted a changed row's e-mail since
    // this list was loaded: the list's allocation of it would silently undo that one, so it is
    // not saved, and the user is told. An e-mail that already holds the list's allocation is no
    // conflict. The check and the save run under one write lock, so nothing comes in between.
    QList<QVariantMap> conflicts;
    QList<QVariantMap> recordsGone;
    const bool saved = runTogetherOnEmailFile(
        {
            {kSaveAllocations + notBusy.arg(QStringLiteral("l.")) + QStringLiteral(" AND NOT ") +
                 kChangedSinceLoaded.arg(QStringLiteral("Email")),
             {QDateTime::currentDateTime(), Get_UserIDNo(), ids}},
            // What the e-mails hold now is what the next save compares with: the allocation just
            // saved, or the one another user made, which this user has now been told of.
            {QStringLiteral("INSERT OR REPLACE INTO work.yyEmail_Loaded (EmailID, Allocation) SELECT e.EmailID, ") +
                 allocationOf(QStringLiteral("e")) +
                 QStringLiteral(" FROM Email AS e JOIN work.yyEmail_List AS l ON l.EmailID = e.EmailID "
                                "WHERE l.fUpdatedYN <> 0") +
                 notBusy.arg(QStringLiteral("l.")),
             {ids}},
            {QStringLiteral("UPDATE work.yyEmail_List SET fUpdatedYN = 0 WHERE fUpdatedYN <> 0") + notBusy.arg(QString()),
             {ids}},
        },
        {.first = [&] {
            const auto rowsOf = [&](const QString &sql, QList<QVariantMap> &rows) {
                const zym::Result<QList<QVariantMap>> found = emailData->query(sql, {ids});
                if (!found)
                    ShowErr(QStringLiteral("DB_Email_Execute:- ") + found.errorText());
                rows = found.valueOr({});
                return found.ok();
            };
            // An allocation to a company, contact or job that is gone would be filed into a folder
            // without a name: it is refused, and the row shows what its e-mail holds.
            if (!rowsOf(QStringLiteral("SELECT * FROM (SELECT l.EmailID, l.EmailSubject, ") + kRecordGone +
                            QStringLiteral(" AS Gone FROM work.yyEmail_List AS l WHERE l.fUpdatedYN <> 0") +
                            notBusy.arg(QStringLiteral("l.")) +
                            QStringLiteral(") WHERE Gone IS NOT NULL ORDER BY EmailID"),
                        recordsGone))
                return false;
            if (!recordsGone.isEmpty()) {
                QJsonArray refused;
                for (const QVariantMap &row : std::as_const(recordsGone))
                    refused.append(row.value(QStringLiteral("EmailID")).toLongLong());
                if (DB_Email_Execute(kListBackToSaved, {QString::fromUtf8(QJsonDocument(refused).toJson(QJsonDocument::Compact))}) < 0)
                    return false;
            }
            // What the list loaded of each, and what its e-mail is allocated to now: the box that tells
            // of it reads the e-mail again when it is shown, against that.
            return rowsOf(QStringLiteral("SELECT l.EmailID, l.EmailSubject, l.DiscardYN, l.PersonalYN, e.EmailID IS NULL AS Gone, "
                                         "e.FiledStatusID, (SELECT ld.Allocation FROM work.yyEmail_Loaded AS ld "
                                         "WHERE ld.EmailID = l.EmailID) AS Loaded, CASE WHEN e.FiledStatusID = 1 THEN "
                                         "CASE WHEN coalesce(e.DiscardYN, 0) <> 0 THEN 'Junk' "
                                         "WHEN coalesce(e.PersonalYN, 0) <> 0 THEN 'Personal' END END AS SeenJunkOrPersonal "
                                         "FROM work.yyEmail_List AS l LEFT JOIN Email AS e ON e.EmailID = l.EmailID "
                                         "WHERE l.fUpdatedYN <> 0") +
                              notBusy.arg(QStringLiteral("l.")) + QStringLiteral(" AND (e.EmailID IS NULL OR ") +
                              kChangedSinceLoaded.arg(QStringLiteral("e")) + QStringLiteral(") ORDER BY l.EmailID"),
                          conflicts);
        },
         .lockTable = QStringLiteral("Email"),
         .unsaved = QStringLiteral("allocations")});
    if (!saved)
        return false;
    QList<qint32> refused;
    QList<qint32> refusedGone;
    QList<RefusedSave> told;
    for (const QVariantMap &row : std::as_const(conflicts)) {
        const bool gone = row.value(QStringLiteral("Gone")).toLongLong() != 0;
        const qint32 emailId = static_cast<qint32>(row.value(QStringLiteral("EmailID")).toLongLong());
        (gone ? refusedGone : refused) << emailId;
        told.append({emailId, row.value(QStringLiteral("EmailSubject")).toString(), refusedChange(row),
                     row.value(QStringLiteral("Loaded")), zym::valueText(row.value(QStringLiteral("SeenJunkOrPersonal")))});
    }
    // An allocation to a record that is gone leaves a node in the trees as a changed one does.
    for (const QVariantMap &row : std::as_const(recordsGone))
        refused << static_cast<qint32>(row.value(QStringLiteral("EmailID")).toLongLong());
    emAllocations_RefusedTake(refused, refusedGone);
    // One box for the save, each e-mail in it as it is when the box is shown: a box held until a
    // walk over selected e-mails ends names what became of an e-mail meanwhile (deleted, filed).
    if (!told.isEmpty())
        ShowErrRead([told] {
            QStringList lines;
            for (const RefusedSave &e : told)
                lines << refusedSaveText(e);
            return lines.join(QLatin1Char('\n'));
        });
    if (!recordsGone.isEmpty()) {
        QStringList named;
        for (const QVariantMap &row : std::as_const(recordsGone))
            named << QStringLiteral("\"%1\" (its %2)")
                           .arg(row.value(QStringLiteral("EmailSubject")).toString(), row.value(QStringLiteral("Gone")).toString());
        ShowErr(QStringLiteral("%1 was allocated to a record that no longer exists (another user deleted it), so the "
                               "allocation was not saved and the e-mail is back as it was (Not Allocated unless it was "
                               "allocated before). Allocate it again.")
                    .arg(named.join(QStringLiteral(", "))));
    }
    if (held.isEmpty() && left.isEmpty())
        return true;
    if (!held.isEmpty())
        ShowErr(QStringLiteral("The agent is filing %1 just now, with the allocation it had, so your change to it was not "
                               "saved. Once the filing is done the list shows where it went; change it then if need be.")
                    .arg(held.join(QStringLiteral(", "))));
    if (!left.isEmpty())
        ShowErr(QStringLiteral("Your change to %1 was not saved: a run of the agent that stopped part way through filing it "
                               "left its filing plan (named after it), and no run of the agent is working on its mailbox "
                               "now. The agent's next run for the mailbox (the scheduled one, or File It of the e-mail) "
                               "finishes or clears the plan; change it after that if need be.")
                    .arg(left.join(QStringLiteral(", "))));
    return false;
}

namespace {

std::function<void(const QList<qint32> &)> &refusedHandler()
{
    static std::function<void(const QList<qint32> &)> handler;
    return handler;
}

} // namespace

void emAllocations_SetRefusedHandler(std::function<void(const QList<qint32> &)> handler)
{
    refusedHandler() = std::move(handler);
}

void emAllocations_RefusedTake(const QList<qint32> &changed, const QList<qint32> &gone)
{
    if (changed.isEmpty() && gone.isEmpty())
        return;
    // The work list would go on showing the refused allocation, and a later write of the screen
    // would take it for what the e-mail holds.
    for (const qint32 emailId : changed)
        emList_LoadOne(emailId);
    if (refusedHandler())
        refusedHandler()(changed + gone);
}

QString emList_UnchangedSql(const QString &row)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM work.yyEmail_Loaded AS ld WHERE ld.EmailID = %1.EmailID "
                          "AND ld.Allocation <> ")
               .arg(row) +
           allocationOf(row) + QLatin1Char(')');
}

void emList_LoadedNote(qint32 emailId)
{
    DB_Email_Execute(QStringLiteral("INSERT OR REPLACE INTO work.yyEmail_Loaded (EmailID, Allocation) SELECT e.EmailID, ") +
                         allocationOf(QStringLiteral("e")) + QStringLiteral(" FROM Email AS e WHERE e.EmailID = ?"),
                     {emailId});
}

bool emList_LoadedTableMake()
{
    return DB_Temp_Execute(QStringLiteral("CREATE TABLE IF NOT EXISTS yyEmail_Loaded "
                                          "(EmailID INTEGER PRIMARY KEY, Allocation TEXT)")) >= 0;
}

namespace {

// Notes what the listed e-mails that pass the filter (on Email AS e) hold now as loaded.
void takeLoaded(const QString &filter, const QVariantList &binds, bool pendingToo)
{
    if (!emList_LoadedTableMake())
        return;
    DB_Email_Execute(emList_LoadedTakeSql(filter, pendingToo), binds);
}

} // namespace

void emList_LoadedTake(qint32 emailId, bool pendingToo)
{
    QString filter = QStringLiteral("1 = 1");
    QVariantList binds;
    if (emailId != 0) {
        filter += QStringLiteral(" AND e.EmailID = ?");
        binds << emailId;
    }
    takeLoaded(filter, binds, pendingToo);
}

QString emList_AllocationSql(const QString &row) { return allocationOf(row); }

QString emList_LoadedTakeSql(const QString &filter, bool pendingToo)
{
    QString sql = QStringLiteral("INSERT OR REPLACE INTO work.yyEmail_Loaded (EmailID, Allocation) SELECT e.EmailID, ") +
                  allocationOf(QStringLiteral("e")) +
                  QStringLiteral(" FROM Email AS e JOIN work.yyEmail_List AS l ON l.EmailID = e.EmailID WHERE ") + filter;
    if (!pendingToo)
        sql += QStringLiteral(" AND l.fUpdatedYN = 0");
    return sql;
}

void emList_LoadedCompanyMoved(qint32 contactId, qint32 companyId)
{
    if (!emList_LoadedTableMake())
        return;
    // Only the company of an e-mail loaded with that contact and holding it now is taken: any other
    // change made to it since the load stays to be told of at the save.
    DB_Email_Execute(QStringLiteral("UPDATE work.yyEmail_Loaded SET Allocation = json_set(Allocation, '$[6]', ?) "
                                    "WHERE json_extract(Allocation, '$[5]') = ? AND EmailID IN "
                                    "(SELECT EmailID FROM Email WHERE CompanyContactID = ? AND CompanyID_TEMP = ?)"),
                     {companyId, contactId, contactId, companyId});
}

void emList_OwnFieldsWritten(qint32 emailId, const QStringList &fields)
{
    // The fields of Email the list's allocation holds: the list's column, and the place in what the
    // list loaded (-1: not compared).
    static const struct {
        const char *field;
        const char *listColumn;
        int loadedAt;
        const char *loadedValue;
    } kFields[] = {
        {"FiledStatusID", "FiledStatusID", 0, "coalesce(nullif(e.FiledStatusID, 0), 3)"},
        {"DiscardYN", "DiscardYN", 1, "e.DiscardYN"},
        {"PersonalYN", "PersonalYN", 2, "e.PersonalYN"},
        {"JobID", "JobID", 3, "e.JobID"},
        {"FileToJobYN", "FileToJobYN", 4, "e.FileToJobYN"},
        {"CompanyContactID", "CompanyContactID", 5, "e.CompanyContactID"},
        {"CompanyID_TEMP", "CompanyID", 6, "e.CompanyID_TEMP"},
        {"StaffGroupID", "StaffGroupID", 7, "e.StaffGroupID"},
        {"ReadyToFileYN", "ReadyToFileYN", -1, nullptr},
        {"EmailSubjectForFilename", "EmailSubjectForFilename", -1, nullptr},
    };
    QStringList listed;
    QStringList loaded;
    for (const auto &f : kFields) {
        if (!fields.contains(QLatin1String(f.field), Qt::CaseInsensitive))
            continue;
        listed << QStringLiteral("%1 = e.%2").arg(QLatin1String(f.listColumn), QLatin1String(f.field));
        if (f.loadedAt >= 0)
            loaded << QStringLiteral("'$[%1]', %2").arg(f.loadedAt).arg(QLatin1String(f.loadedValue));
    }
    if (emailId == 0 || listed.isEmpty() || !emList_LoadedTableMake())
        return;
    QList<std::pair<QString, QVariantList>> statements{
        {QStringLiteral("UPDATE work.yyEmail_List SET ") + listed.join(QStringLiteral(", ")) +
             QStringLiteral(" FROM Email AS e WHERE e.EmailID = yyEmail_List.EmailID AND yyEmail_List.EmailID = ? "
                            "AND yyEmail_List.fUpdatedYN <> 0"),
         {emailId}}};
    if (!loaded.isEmpty())
        statements.append(std::make_pair(QStringLiteral("UPDATE work.yyEmail_Loaded SET Allocation = json_set(Allocation, ") +
                                             loaded.join(QStringLiteral(", ")) +
                                             QStringLiteral(") FROM Email AS e WHERE e.EmailID = yyEmail_Loaded.EmailID "
                                                            "AND yyEmail_Loaded.EmailID = ?"),
                                         QVariantList{emailId}));
    runTogetherOnEmailFile(statements);
}

bool emFolderList_Save()
{
    ShowMessage(true, QStringLiteral("Setting Up Folder List..."));
    return runTogetherOnEmailFile({
        {QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID, JobID) "
                        "SELECT DISTINCT f.CompanyContactID, f.CompanyID, -1 FROM work.yyEmailFolder AS f "
                        "WHERE f.fAppendedYN <> 0 AND f.JobID IS NULL AND NOT EXISTS (SELECT 1 FROM EmailFolder AS e "
                        "WHERE e.CompanyContactID IS f.CompanyContactID AND e.JobID = -1)"),
         {}},
        {QStringLiteral("INSERT INTO EmailFolder (CompanyContactID, CompanyID, JobID) "
                        "SELECT DISTINCT f.CompanyContactID, f.CompanyID, f.JobID FROM work.yyEmailFolder AS f "
                        "WHERE f.fAppendedYN <> 0 AND f.JobID IS NOT NULL AND NOT EXISTS (SELECT 1 FROM EmailFolder AS e "
                        "WHERE e.CompanyContactID IS f.CompanyContactID AND e.JobID = f.JobID)"),
         {}},
        {QStringLiteral("UPDATE EmailFolder SET CompanyName = c.CompanyName FROM crm.Company AS c "
                        "WHERE c.CompanyID = EmailFolder.CompanyID AND EmailFolder.CompanyContactID IN "
                        "(SELECT CompanyContactID FROM work.yyEmailFolder WHERE fAppendedYN <> 0)"),
         {}},
        {QStringLiteral("UPDATE work.yyEmailFolder SET fAppendedYN = 0 WHERE fAppendedYN <> 0"), {}},
    },
        {.first = {}, .lockTable = QStringLiteral("EmailFolder"), .unsaved = QStringLiteral("new favourites")});
}

qint64 emEmailFolder_Build(bool clearFirst, qint32 days)
{
    if (days == 0)
        days = 200;
    ShowMessage(true, QStringLiteral("Setting up Folders..."));
    if (clearFirst) {
        DB_Email_Execute(QStringLiteral("DELETE FROM EmailFolder"));
        DB_Temp_Execute(QStringLiteral("DELETE FROM yyEmailFolder"));
    }

    const QDate today = QDate::currentDate();
    const QVariantList window{midnight(today.addDays(-days)), midnight(today.addDays(1))};
    const QString recentMail = QStringLiteral(
        "coalesce(e.ContactEmailAddress, '') <> '' AND e.CreatedTS BETWEEN ? AND ?");
    // The job an entry gets: its own, or none (Null) for a closed job.
    const QString entryJob =
        QStringLiteral("CASE WHEN e.JobID IN (") + closedJobs(QStringLiteral("Job")) +
        QStringLiteral(") THEN NULL ELSE e.JobID END");

    qint64 created = 0;
    created += qMax<qint64>(0, DB_Execute(
        QStringLiteral("INSERT INTO email.EmailFolder (CompanyContactID, JobID) SELECT DISTINCT e.CompanyContactID, ") +
            entryJob + QStringLiteral(" FROM email.Email AS e WHERE e.JobID IS NOT NULL AND ") + recentMail +
            QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM email.EmailFolder AS f "
                           "WHERE f.CompanyContactID IS e.CompanyContactID AND f.JobID IS ") +
            entryJob + QStringLiteral(")"),
        window));
    created += qMax<qint64>(0, DB_Execute(
        QStringLiteral("INSERT INTO email.EmailFolder (CompanyContactID, JobID) SELECT DISTINCT e.CompanyContactID, -1 "
                       "FROM email.Email AS e WHERE e.JobID IS NULL AND ") +
            recentMail +
            QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM email.EmailFolder AS f "
                           "WHERE f.CompanyContactID IS e.CompanyContactID AND f.JobID = -1)"),
        window));

    DB_Execute(QStringLiteral("UPDATE email.EmailFolder SET CompanyID = cc.CompanyID FROM CompanyContact AS cc "
                              "WHERE cc.CompanyContactID = EmailFolder.CompanyContactID"));
    DB_Execute(QStringLiteral("UPDATE email.EmailFolder SET CompanyName = c.CompanyName FROM Company AS c "
                              "WHERE c.CompanyID = EmailFolder.CompanyID"));
    DB_Execute(QStringLiteral("UPDATE email.EmailFolder SET JobNo = j.JobNo, JobName = j.JobName FROM Job AS j "
                              "WHERE j.JobID = EmailFolder.JobID"));
    DB_Temp_Execute(QStringLiteral("UPDATE email.EmailFolder SET JobID = NULL WHERE JobID IN (") +
                    closedJobs(QStringLiteral("crm.Job")) + QStringLiteral(")"));
    emContactEmails_Fill();
    zym::emFolderList_LoadAfterBuild();
    ShowMessage(false);
    return created;
}

void emContactEmails_Fill()
{
    DB_Execute(QStringLiteral("UPDATE CompanyContact SET Email = e.ContactEmailAddress FROM email.Email AS e "
                              "WHERE e.CompanyContactID = CompanyContact.CompanyContactID "
                              "AND CompanyContact.Email IS NULL AND e.ContactEmailAddress IS NOT NULL"));
}

void emFiledStatus_Fix(qint32 mailboxId)
{
    const QString mailbox = mailboxId != 0 ? QStringLiteral(" AND MailboxID = ?") : QString();
    const QVariantList binds = mailboxId != 0 ? QVariantList{mailboxId} : QVariantList{};
    DB_Email_Execute(QStringLiteral("UPDATE Email SET FiledStatusID = 3 WHERE FiledStatusID IS NULL") + mailbox, binds);
    DB_Email_Execute(QStringLiteral("UPDATE Email SET FiledStatusID = 3 WHERE FiledStatusID = 0") + mailbox, binds);
}

void emCompanyID_TEMP_Set(qint32 emailId)
{
    QString sql = QStringLiteral("UPDATE email.Email SET CompanyID_TEMP = cc.CompanyID FROM CompanyContact AS cc "
                                 "WHERE cc.CompanyContactID = Email.CompanyContactID AND Email.CompanyID_TEMP IS NULL");
    QVariantList binds;
    if (emailId != 0) {
        sql += QStringLiteral(" AND Email.EmailID = ?");
        binds << emailId;
    }
    DB_Execute(sql, binds);
    emList_LoadedTake(emailId, false);
}

bool emEmail_Delete(qint32 emailId)
{
    zym::Database *emailData = EmailDB();
    if (!emailData || !emList_LoadedTableMake())
        return false;
    zym::WriteScope scope(*emailData);
    if (!scope.started()) {
        ShowErr(scope.started().errorText());
        return false;
    }
    // The row goes only while it holds what this workstation last knew of it: an e-mail that
    // another user or the agent allocated or filed since is not deleted unseen, with its filed
    // document and action left behind nameless.
    const qint64 deleted = DB_Email_Execute(QStringLiteral("DELETE FROM Email WHERE EmailID = ? AND ") +
                                                emList_UnchangedSql(QStringLiteral("Email")),
                                            {emailId});
    if (deleted < 0)
        return false;
    if (deleted == 0) {
        ShowErr(QStringLiteral("The e-mail was changed or deleted by another user or by the agent after your list was "
                               "loaded, so it was not deleted. Refresh shows it as it is now."));
        return false;
    }
    if (DB_Email_Execute(QStringLiteral("DELETE FROM EmailFile WHERE EmailID = ?"), {emailId}) < 0 ||
        DB_Email_Execute(QStringLiteral("DELETE FROM EmailCompanyContact WHERE EmailID = ?"), {emailId}) < 0)
        return false;
    if (const zym::Status saved = scope.commit(); !saved) {
        ShowErr(saved.errorText());
        return false;
    }
    return true;
}

namespace {

// Gives e-mails a contact by their sender's address: the update, on the handle given (the main one,
// where Email is email.Email, or the e-mail one), changes the e-mails that pick (on the same handle,
// its statement giving their EmailID) names, both run under one write lock (of emailTable's file,
// taken before the pick reads) so that no other e-mail comes in between. Those e-mails, and only they, are this workstation's change: what they were
// loaded with takes the contact and company they hold now, whether an allocation of them is
// pending or not, so that the save does not count the contact given here as another user's change.
// What another user did to them or to any other listed e-mail since the load stays to be told of.
// The rows changed; -9 after a reported failure (prefix names the runner in the report; whenHeld,
// when given, is the report of a file another program held past the wait).
qint64 contactsGivenByAddress(zym::Database *database, const QString &emailTable, const QString &prefix,
                              const QString &pick, const QVariantList &pickBinds, const QString &update,
                              const QVariantList &updateBinds, const QString &whenHeld = QString())
{
    if (!database)
        return -9;
    QJsonArray given;
    qint64 updated = 0;
    {
        zym::WriteScope scope(*database, emailTable);
        if (!scope.started()) {
            const bool held = zym::dbErrorKind(scope.started().error()) == zym::DbErrorKind::FileLocked;
            ShowErr(held && !whenHeld.isEmpty() ? whenHeld : prefix + scope.started().errorText());
            return -9;
        }
        const zym::Result<QList<QVariantMap>> picked = database->query(pick, pickBinds);
        if (!picked) {
            ShowErr(prefix + picked.errorText());
            return -9;
        }
        for (const QVariantMap &row : picked.value())
            given.append(row.value(QStringLiteral("EmailID")).toLongLong());
        const zym::Result<qint64> changed = database->execute(update, updateBinds);
        if (!changed) {
            ShowErr(prefix + changed.errorText());
            return -9;
        }
        updated = changed.value();
        if (const zym::Status committed = scope.commit(); !committed) {
            ShowErr(prefix + committed.errorText());
            return -9;
        }
    }
    if (!given.isEmpty() && emList_LoadedTableMake())
        DB_Email_Execute(QStringLiteral("UPDATE work.yyEmail_Loaded SET Allocation = json_set(Allocation, '$[5]', "
                                        "e.CompanyContactID, '$[6]', e.CompanyID_TEMP) FROM Email AS e "
                                        "WHERE e.EmailID = yyEmail_Loaded.EmailID "
                                        "AND coalesce(json_extract(yyEmail_Loaded.Allocation, '$[5]'), e.CompanyContactID) "
                                        "= e.CompanyContactID "
                                        "AND e.EmailID IN (SELECT value FROM json_each(?))"),
                         {QString::fromUtf8(QJsonDocument(given).toJson(QJsonDocument::Compact))});
    return updated;
}

} // namespace

qint64 emContacts_Match()
{
    const QString matching = QStringLiteral("Email.ContactEmailAddress = cc.Email "
                                            "AND (Email.CompanyContactID IS NULL OR Email.CompanyID_TEMP IS NULL) "
                                            "AND Email.FiledStatusID IN (1, 3)");
    const qint64 updated = contactsGivenByAddress(
        CurrentDB(), QStringLiteral("email.Email"), QStringLiteral("DB_Execute:- "),
        QStringLiteral("SELECT Email.EmailID FROM email.Email JOIN CompanyContact AS cc ON ") + matching, {},
        QStringLiteral("UPDATE email.Email SET CompanyContactID = cc.CompanyContactID, CompanyID_TEMP = cc.CompanyID, "
                       "LastUpdatedTS = ? FROM CompanyContact AS cc WHERE ") +
            matching,
        {QDateTime::currentDateTime()});
    return qMax<qint64>(updated, 0);
}

qint64 emContacts_CopyToSameAddress(const QString &address)
{
    zym::Database *emailData = EmailDB();
    if (address.isEmpty() || !emailData)
        return 0;
    // The address is bound, so one holding quotes matches as it is.
    const QString pick = QStringLiteral("SELECT EmailID FROM Email WHERE ContactEmailAddress = ? "
                                        "AND CompanyContactID IS NULL AND FiledStatusID IN (1, 3) "
                                        "AND EXISTS (SELECT 1 FROM Email AS s WHERE s.ContactEmailAddress = ? "
                                        "AND s.CompanyContactID IS NOT NULL)");
    // Looked at first without the file's write lock: mostly there is nothing to give, and then
    // nothing is written, nothing waits for another program's write, and nothing is said.
    const zym::Result<QVariant> any = emailData->queryValue(pick + QStringLiteral(" LIMIT 1"), {address, address});
    if (any && any.value().isNull())
        return 0;
    return contactsGivenByAddress(
        emailData, QStringLiteral("Email"), QStringLiteral("DB_Email_Execute:- "), pick, {address, address},
        emContacts_CopyToSameAddressSql(), {QDateTime::currentDateTime(), address, address},
        QStringLiteral("The other e-mails from %1 were not given their contact just now: another user or program (a "
                       "filer, the agent) kept %2 in use for longer than the filer waits for it. The next allocation "
                       "of an e-mail from %1 gives it to them.")
            .arg(address, emailData->path()));
}

QString emContacts_CopyToSameAddressSql()
{
    return QStringLiteral("UPDATE Email SET CompanyContactID = s.CompanyContactID, CompanyID_TEMP = s.CompanyID_TEMP, "
                          "LastUpdatedTS = ? FROM (SELECT CompanyContactID, CompanyID_TEMP FROM Email "
                          "WHERE ContactEmailAddress = ? AND CompanyContactID IS NOT NULL ORDER BY EmailID LIMIT 1) AS s "
                          "WHERE Email.ContactEmailAddress = ? AND Email.CompanyContactID IS NULL "
                          "AND Email.FiledStatusID IN (1, 3)");
}
