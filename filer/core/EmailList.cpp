// EmailList: loading, trimming and allocating the workstation's e-mail list.
#include "filer/core/EmailList.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/Globals.h"
#include "filer/core/SqlExecute.h"

#include "common/DataFiles.h"
#include "common/Messages.h"
#include "common/WriteScope.h"

#include <QDateTime>
#include <QVariantList>

namespace {

// The 36 loaded columns of yyEmail_List, and their sources in the same order. The e-mail
// handle reaches the work list and the CRM tables through their schema names.
const QString kLoad = QStringLiteral(
    "INSERT INTO work.yyEmail_List (EmailID, CompanyID, CompanyName, JobNo, JobNoCode, CompanyContactID, JobID, "
    "ActionID, InOutName1, EmailSentDateTime, ContactName, DiscardYN, PersonalYN, ReadyToFileYN, DuplicateYN, "
    "InboundYN, ReadYN, EmailDocFileName, EmailDocPath, EmailSubjectForFilename, EmailSubject, ContactEmailAddress, "
    "InOutID, OutlookMsgUniqueID, FiledStatusID, EmailReadDateTime, MailboxID, BodyText, GroupID_Primary, "
    "FileToJobYN, FileToExploreYN, FileToCRMYN, FileToOutlookYN, StaffGroupID, MandatoryFieldsDoneYN, FilingNote) "
    "SELECT Email.EmailID, CompanyContact.CompanyID, Company.CompanyName, Job.JobNo, 'J' || coalesce(Job.JobNo, ''), "
    "Email.CompanyContactID, Email.JobID, Email.ActionID, xInOut.InOutName, Email.EmailSentDateTime, "
    "Email.ContactName, Email.DiscardYN, Email.PersonalYN, Email.ReadyToFileYN, Email.DuplicateYN, Email.InboundYN, "
    "Email.ReadYN, Email.EmailDocFileName, Email.EmailDocPath, Email.EmailSubjectForFilename, Email.EmailSubject, "
    "Email.ContactEmailAddress, Email.InOutID, Email.OutlookMsgUniqueID, Email.FiledStatusID, "
    "Email.EmailReadDateTime, Email.MailboxID, Email.BodyText, Email.GroupID_Primary, Email.FileToJobYN, "
    "Email.FileToExploreYN, Email.FileToCRMYN, Email.FileToOutlookYN, Email.StaffGroupID, "
    "Email.MandatoryFieldsDoneYN, Email.FilingNote "
    "FROM Email "
    "LEFT JOIN work.yxInOut AS xInOut ON Email.InOutID = xInOut.InOutID "
    "LEFT JOIN crm.CompanyContact AS CompanyContact ON Email.CompanyContactID = CompanyContact.CompanyContactID "
    "LEFT JOIN crm.Company AS Company ON Company.CompanyID = CompanyContact.CompanyID "
    "LEFT JOIN crm.Job AS Job ON Email.JobID = Job.JobID "
    "WHERE (1=1)");

// The rows the automatic allocation takes: not allocated, not yet ready, with a contact, and with
// a job when they file to their job.
const QString kAutoAllocatable = QStringLiteral(
    "l.FiledStatusID = 3 AND l.ReadyToFileYN = 0 AND l.CompanyContactID IS NOT NULL "
    "AND (l.FileToJobYN = 0 OR l.JobID IS NOT NULL)");

// A LIKE pattern that finds the text as it is: its own wildcard characters match only themselves.
QString containsPattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QDateTime midnight(const QDate &date) { return QDateTime(date, QTime(0, 0)); }

// How often a load that another program's write keeps from the e-mail or main file past the wait
// is made again before it is given up.
constexpr int kLoadTries = 3;

// One try of the whole load, in one transaction on the e-mail handle: the rows of the last load
// go (but, with keepWaiting, those whose change waits to be saved), the rows the insert selects come
// in, and what their e-mails hold is noted as loaded, all from one reading of Email; nothing changes
// where a step fails. The rows inserted.
zym::Result<qint64> loadOnce(zym::Database &email, const QString &insert, const QVariantList &binds, bool keepWaiting)
{
    zym::WriteScope scope(email);
    ZYM_TRY(scope.started());
    ZYM_TRY(email.execute(keepWaiting ? QStringLiteral("DELETE FROM work.yyEmail_List WHERE fUpdatedYN = 0")
                                      : QStringLiteral("DELETE FROM work.yyEmail_List")));
    ZYM_TRY_ASSIGN(const qint64 rows, email.execute(insert, binds));
    ZYM_TRY(email.execute(emList_LoadedTakeSql(QStringLiteral("1 = 1"), false)));
    ZYM_TRY(scope.commit());
    return rows;
}

// The load of the whole list: a try that another program's write keeps from its files past the
// wait is made again, so that no list is shown from a load that went halfway; after the last try
// the work list keeps the rows of the last load, and the user is told once. The rows inserted, or
// -9 after the report.
qint64 loadWholeList(const QString &insert, const QVariantList &binds, bool keepWaiting)
{
    zym::Database *email = EmailDB();
    if (!email || !emList_LoadedTableMake() || !emList_FilingNoteColumnMake())
        return -9;
    // The rows' pages are left as they are, not zeroed (see emList_DeleteOne).
    (void)email->queryValue(QStringLiteral("PRAGMA work.secure_delete = FAST"));
    for (int tries = 1;; ++tries) {
        const zym::Result<qint64> loaded = loadOnce(*email, insert, binds, keepWaiting);
        if (loaded)
            return loaded.value();
        const bool held = zym::dbErrorKind(loaded.error()) == zym::DbErrorKind::FileLocked;
        if (held && tries < kLoadTries) {
            ShowMessage(true, QStringLiteral("Loading List.. (another program is writing the e-mail data; waiting for it)"));
            continue;
        }
        ShowErr(QStringLiteral("The e-mail list could not be loaded just now: %1. Refresh loads it again once that is "
                               "over.")
                    .arg(held ? QStringLiteral("another user or program (a filer, the agent) kept %1 in use for longer "
                                               "than the filer waits for it")
                                    .arg(email->path())
                              : loaded.errorText()));
        return -9;
    }
}

} // namespace

qint64 emList_LOAD(const QString &searchText, qint32 companyId, qint32 statusSelection, qint32 emailId,
                   qint32 mailboxId, const QDate &from, const QDate &to)
{
    // What cannot be saved now (the agent is filing its e-mail, another program keeps the e-mail
    // file past the wait) has been said and stays marked in its row. One row is reloaded only once
    // its allocation is saved; a whole load then keeps the marked rows as they are and loads every
    // other one. Once everything is saved, a whole load replaces every row.
    const bool saved = emChanges_Save();
    if (emailId != 0)
        return saved ? emList_LoadOne(emailId) : -9;
    ShowMessage(true, QStringLiteral("Loading List.."));

    QString sql = kLoad + QStringLiteral(" AND Email.EmailID NOT IN (SELECT EmailID FROM work.yyEmail_List)");
    QVariantList binds;
    {
        if (statusSelection == 2) {
            sql += QStringLiteral(" AND (Email.FiledStatusID = 2 OR Email.FiledStatusID IS NULL)"
                                  " AND Email.EmailSentDateTime BETWEEN ? AND ?");
            binds << midnight(from) << midnight(to);
        } else {
            sql += QStringLiteral(" AND (Email.FiledStatusID = 3 OR Email.FiledStatusID = 1)");
        }
        if (companyId != 0) {
            sql += QStringLiteral(" AND CompanyContact.CompanyID = ?");
            binds << companyId;
        }
        if (mailboxId != 0) {
            sql += QStringLiteral(" AND Email.MailboxID = ?");
            binds << mailboxId;
        }
        if (!searchText.isEmpty()) {
            sql += QStringLiteral(" AND (Email.BodyText LIKE ? ESCAPE '\\' OR Email.EmailSubject LIKE ? ESCAPE '\\'"
                                  " OR Email.ContactEmailAddress LIKE ? ESCAPE '\\')");
            const QString pattern = containsPattern(searchText);
            binds << pattern << pattern << pattern;
        }
        if (gnFilter_JobID != 0) {
            sql += QStringLiteral(" AND Email.JobID = ?");
            binds << gnFilter_JobID;
        } else if (gnFilter_CompanyContactID != 0) {
            sql += QStringLiteral(" AND Email.CompanyContactID = ?");
            binds << gnFilter_CompanyContactID;
        } else if (gnFilter_MailboxID != 0) {
            sql += QStringLiteral(" AND Email.MailboxID = ?");
            binds << gnFilter_MailboxID;
        }
    }
    const qint64 loaded = loadWholeList(sql, binds, !saved);
    ShowMessage(false);
    return loaded;
}

qint64 emList_LoadOne(qint32 emailId)
{
    if (!emList_FilingNoteColumnMake())
        return -9;
    ShowMessage(true, QStringLiteral("Loading List.."));
    emList_DeleteOne(emailId);
    const qint64 loaded = DB_Email_Execute(kLoad + QStringLiteral(" AND Email.EmailID = ?"), {emailId});
    if (loaded >= 0)
        emList_LoadedTake(emailId, false);
    ShowMessage(false);
    return loaded;
}

bool emList_FilingNoteColumnMake()
{
    zym::Database *work = TempDB();
    if (!work)
        return false;
    if (work->hasColumn(QStringLiteral("main"), QStringLiteral("yyEmail_List"), QStringLiteral("FilingNote")))
        return true;
    return DB_Temp_Execute(QStringLiteral("ALTER TABLE yyEmail_List ADD COLUMN FilingNote TEXT")) >= 0;
}

void emList_DeleteOne(qint32 emailId)
{
    const bool noted = emList_LoadedTableMake();
    if (emailId == 0) {
        // The work list holds copies of Email rows: the pages they leave need not be overwritten
        // with zeros, which wrote the whole table once more at every reload of a long list (the
        // quit's compaction drops them from the file).
        if (zym::Database *work = TempDB())
            (void)work->queryValue(QStringLiteral("PRAGMA main.secure_delete = FAST"));
        // What this workstation knows of the e-mails stays: a node of its folder trees may stand
        // for an e-mail the new list does not hold, and a write through it checks against it.
        DB_Temp_Execute(QStringLiteral("DELETE FROM yyEmail_List"));
    } else {
        DB_Temp_Execute(QStringLiteral("DELETE FROM yyEmail_List WHERE EmailID = ?"), {emailId});
        if (noted)
            DB_Temp_Execute(QStringLiteral("DELETE FROM yyEmail_Loaded WHERE EmailID = ?"), {emailId});
    }
}

void emList_SetContact(qint32 emailId, qint32 companyId, qint32 contactId)
{
    if (emailId == 0 || contactId == 0)
        return;
    ShowMessage(true, QStringLiteral("Adding a Contact..."));
    if (companyId != 0)
        DB_Temp_Execute(QStringLiteral("UPDATE yyEmail_List SET CompanyContactID = ?, CompanyID = ?, fUpdatedYN = 1 "
                                       "WHERE EmailID = ?"),
                        {contactId, companyId, emailId});
    else
        DB_Temp_Execute(QStringLiteral("UPDATE yyEmail_List SET CompanyContactID = ?, fUpdatedYN = 1 WHERE EmailID = ?"),
                        {contactId, emailId});
    ShowMessage(false);
}

void emList_AutoAllocate()
{
    ShowMessage(true, QStringLiteral("Automatic Allocations..    "));
    const QString allocation = emList_AllocationSql(QStringLiteral("Email"));
    const bool noted = emList_LoadedTableMake();
    // Email first: it picks its rows by the list's values before the list changes them. An e-mail
    // another user or the agent changed since the list loaded it keeps that change (the save tells
    // of it); the others now hold what was loaded, Allocated, and that is noted as this
    // workstation's own change.
    DB_Execute(QStringLiteral("UPDATE email.Email SET ReadyToFileYN = 1, FiledStatusID = 1, LastUpdatedTS = ? "
                              "FROM work.yyEmail_List AS l WHERE Email.EmailID = l.EmailID AND ") +
                   kAutoAllocatable + QStringLiteral(" AND coalesce(Email.FiledStatusID, 3) <> 2") +
                   (noted ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM work.yyEmail_Loaded AS ld "
                                           "WHERE ld.EmailID = Email.EmailID AND ld.Allocation <> ") +
                                allocation + QLatin1Char(')')
                          : QString()),
               {QDateTime::currentDateTime()});
    if (noted)
        DB_Execute(QStringLiteral("UPDATE work.yyEmail_Loaded SET Allocation = json_set(Allocation, '$[0]', 1) "
                                  "FROM work.yyEmail_List AS l, email.Email AS Email "
                                  "WHERE l.EmailID = yyEmail_Loaded.EmailID AND Email.EmailID = l.EmailID AND ") +
                   kAutoAllocatable + QStringLiteral(" AND ") + allocation +
                   QStringLiteral(" = json_set(yyEmail_Loaded.Allocation, '$[0]', 1)"));
    DB_Temp_Execute(QStringLiteral("UPDATE yyEmail_List AS l SET ReadyToFileYN = 1, FiledStatusID = 1, fUpdatedYN = 1 "
                                   "WHERE ") +
                        kAutoAllocatable +
                        QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM email.Email AS e "
                                       "WHERE e.EmailID = l.EmailID AND e.FiledStatusID = 2)"));
    ShowMessage(false);
}
