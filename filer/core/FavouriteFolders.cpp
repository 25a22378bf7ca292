// FavouriteFolders: keeping the workstation's favourites cache yyEmailFolder in step with EmailFolder.
#include "filer/core/FavouriteFolders.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/DataFiles.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/RecordHelpers.h"
#include "filer/core/SqlExecute.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

#include "platform/ui/UiServices.h"

#include <QDateTime>
#include <QVariantList>

namespace {

// The flag keeps build and reload from calling each other without end: emEmailFolder_Build
// finishes by reloading with afterBuild true, which skips the empty check, so an EmailFolder still
// empty after a build is not built again.
void loadFolderList(bool afterBuild)
{
    ShowMessage(true, QStringLiteral("Setting up Folder List..."));
    if (!afterBuild && Getf_RecordCount_DB(CurrentDB(), QStringLiteral("email.EmailFolder")) == 0) {
        // The build ends with the reload itself.
        emEmailFolder_Build(false, 0);
        // This early exit has to take the message down itself, as it never reaches the call at the
        // end.
        ShowMessage(false);
        return;
    }
    // Entries added here and not yet saved stay: the next save takes them to EmailFolder.
    DB_Temp_Execute(QStringLiteral("DELETE FROM yyEmailFolder WHERE fAppendedYN = 0"));
    DB_Temp_Execute(QStringLiteral("INSERT INTO yyEmailFolder (CompanyContactID, JobID, CompanyID, CompanyName, JobNo, "
                                   "JobName, EmailFolderID) SELECT CompanyContactID, JobID, CompanyID, CompanyName, "
                                   "JobNo, JobName, EmailFolderID FROM email.EmailFolder"));
    // Has to follow the copy, which brings the job ids of closed jobs back in from EmailFolder.
    emFolderList_DropCompletedJobs();
    ShowMessage(false);
}

} // namespace

// The ids passed in only decide whether an entry is needed and narrow the two updates; the new row
// takes its own ids from yyEmail_List.
void emFolder_Add(qint32 emailId, qint32 contactId, qint32 jobId, qint32 companyId)
{
    if (jobId == 0 && contactId == 0)
        return;
    zym::Database *work = TempDB();
    if (!work)
        return;
    // An entry of the job, whoever its contact; without a job, any entry of the contact.
    const zym::Result<QVariant> cached =
        jobId != 0 ? work->queryValue(QStringLiteral("SELECT 1 FROM yyEmailFolder WHERE JobID = ? LIMIT 1"), {jobId})
                   : work->queryValue(QStringLiteral("SELECT 1 FROM yyEmailFolder WHERE CompanyContactID = ? LIMIT 1"),
                                      {contactId});
    // A failed lookup stops here, since adding without knowing the answer could duplicate an
    // entry.
    if (!cached) {
        ShowErr(cached.errorText());
        return;
    }
    if (!cached.value().isNull())
        return;

    // One time serves all three statements, so the new row and the names filled in after it carry
    // the same stamp.
    const QDateTime now = QDateTime::currentDateTime();
    // fAppendedYN = 1 is what spares the row from the delete in loadFolderList until it is saved.
    DB_Temp_Execute(QStringLiteral("INSERT INTO yyEmailFolder (CompanyContactID, JobID, CompanyID, LastUpdatedTS, "
                                   "fAppendedYN) SELECT CompanyContactID, JobID, CompanyID, ?, 1 FROM yyEmail_List "
                                   "WHERE EmailID = ?"),
                    {now, emailId});

    // The time is bound first because its placeholder stands in SET, ahead of any filter added
    // below.
    QString names = QStringLiteral("UPDATE yyEmailFolder SET CompanyName = c.CompanyName, LastUpdatedTS = ? "
                                   "FROM crm.Company AS c WHERE c.CompanyID = yyEmailFolder.CompanyID");
    QVariantList nameBinds{now};
    if (companyId != 0) {
        names += QStringLiteral(" AND yyEmailFolder.CompanyID = ?");
        nameBinds << companyId;
    }
    DB_Temp_Execute(names, nameBinds);

    // The filters add up: contact 5 with job 7 updates only entries holding both, while contact 0
    // with job 7 updates every entry of job 7. The check at the top ensures at least one filter
    // applies.
    QString jobs = QStringLiteral("UPDATE yyEmailFolder SET JobNo = j.JobNo, JobName = j.JobName, LastUpdatedTS = ? "
                                  "FROM crm.Job AS j WHERE j.JobID = yyEmailFolder.JobID");
    QVariantList jobBinds{now};
    if (contactId != 0) {
        jobs += QStringLiteral(" AND yyEmailFolder.CompanyContactID = ?");
        jobBinds << contactId;
    }
    if (jobId != 0) {
        jobs += QStringLiteral(" AND yyEmailFolder.JobID = ?");
        jobBinds << jobId;
    }
    DB_Temp_Execute(jobs, jobBinds);
}

void emFolderList_Load() { loadFolderList(false); }

// The entry stays under its contact, but with JobID null emFolder_Add no longer finds it by that
// job.
void emFolderList_DropCompletedJobs()
{
    ShowMessage(true, QStringLiteral("Deleting Completed Jobs"));
    DB_Temp_Execute(QStringLiteral("UPDATE yyEmailFolder SET JobID = NULL "
                                   "WHERE JobID IN (SELECT JobID FROM crm.Job WHERE JobStatusID IN (3, 4))"));
    ShowMessage(false);
}

void emFolderList_Refresh(bool clear, bool ask)
{
    qint32 days = 0;
    if (ask) {
        const std::optional<QString> answer = zym::UiServices::current().input(
            QStringLiteral("Scan Days on Email database"), QString(), QString::number(prmGetf_ScanDaysDefault()));
        if (!answer)
            return;
        const std::optional<double> number = zym::strictNumber(*answer);
        // Either conversion can come back empty, and both cases end in the same message before
        // anything is rebuilt.
        const std::optional<qint32> whole = number ? zym::toLong(*number) : std::nullopt;
        if (!whole) {
            ShowErr(QStringLiteral("Type mismatch: '") + *answer + QStringLiteral("' is not a number of days"));
            return;
        }
        days = *whole;
        if (!ShowConfirm(QStringLiteral("Refresh Email folder List for Favourites box (existing favourites will ") +
                         (clear ? QStringLiteral("NOT") : QString()) + QStringLiteral(" be kept)")))
            return;
    }
    const qint64 created = emEmailFolder_Build(clear, days);
    // Passing true means a build that created nothing is not started a second time.
    loadFolderList(true);
    ShowInformation(QStringLiteral("*** Refresh Completed *** ") + QString::number(created) + QStringLiteral(" created"));
}

namespace zym {

void emFolderList_LoadAfterBuild() { loadFolderList(true); }

} // namespace zym
