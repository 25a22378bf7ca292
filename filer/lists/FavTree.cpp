// FavTree: the favourites tree built from the favourites cache, and the cache's first load.
#include "filer/lists/FavTree.h"

#include "filer/lists/FilerGets.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FavouriteFolders.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

namespace {

using zym::KeyedTree;
using zym::TreeAddError;

void reportBuildFailure(const QString &text) { ShowErr(QStringLiteral("Fn: Filer_BuildTreeDEST3_NEW() ") + text); }

// Adds a top-level favourite; false when it is not in the tree afterwards as this row's node.
bool addFavourite(KeyedTree &tree, const QString &key, const QString &caption)
{
    // The empty parent key puts the node at the top level, and the image is the same for companies
    // and jobs.
    const TreeAddError added = tree.addNode(QString(), key, caption, gsImgNode);
    // A repeated key is expected here and passes without a message. The false result tells the job
    // branch to add no disciplines a second time under the existing node.
    if (added == TreeAddError::DuplicateKey)
        return false;
    if (added != TreeAddError::None) {
        ShowErr(zym::treeErrorText(added));
        return false;
    }
    return true;
}

} // namespace

void Filer_BuildTreeDEST3_NEW(KeyedTree &tree)
{
    // The global is read once, so the zero check and the query below work with the same contact.
    const qint32 contactId = gnCurCompanyContactID;
    tree.clear();
    // The two fixed nodes go in before anything that can end the build, so they head the tree even
    // with no contact, no work database or a failed query.
    tree.addNode(QString(), zym::kKeyJunk, QStringLiteral("Junk"), gsImgNode);
    tree.addNode(QString(), zym::kKeyPersonal, QStringLiteral("Personal"), gsImgNode);
    if (contactId == 0)
        return;

    zym::Database *work = TempDB();
    if (!work)
        return;
    // The grouping folds cache rows that agree in all six columns into one. Rows for one company
    // under two spellings of its name still come through separately, and the second is then
    // stopped by its duplicate key.
    const zym::Result<QList<QVariantMap>> favourites = work->query(
        QStringLiteral("SELECT CompanyID, CompanyContactID, CompanyName, JobID, JobNo, JobName FROM yyEmailFolder "
                       "WHERE CompanyContactID = ? "
                       "GROUP BY CompanyID, CompanyContactID, CompanyName, JobID, JobNo, JobName "
                       "ORDER BY CompanyName, JobNo"),
        {contactId});
    if (!favourites) {
        reportBuildFailure(favourites.errorText());
        return;
    }
    const bool disciplines = zym::paramSwitch(zym::switches::kActivateStaffGroupYN);

    for (const QVariantMap &row : favourites.value()) {
        const QString jobNo = row.value(QStringLiteral("JobNo")).toString();
        // The job number decides the kind of node: a row without one is a company favourite, even
        // if it carries a JobID.
        if (jobNo.isEmpty()) {
            const qint64 companyId = row.value(QStringLiteral("CompanyID")).toLongLong();
            if (companyId == 0)
                continue;
            const QString key = Getx_NodeKey(companyId, zym::kKeyCompany);
            const QString name = row.value(QStringLiteral("CompanyName")).toString();
            addFavourite(tree, key, name.isEmpty() ? key : name);
            continue;
        }

        // A Null JobID also reads as 0 here, so both cases go to the lookup by job number.
        qint64 jobId = row.value(QStringLiteral("JobID")).toLongLong();
        if (jobId == 0)
            jobId = Getf_FindValue(QStringLiteral("Job"), QStringLiteral("JobID"), jobNo, QStringLiteral("JobNo"))
                        .toLongLong();
        const QString jobKey = Getx_NodeKey(jobId, zym::kKeyClientJob);
        // A job in two favourite rows has its node, and its disciplines, from the first.
        if (!addFavourite(tree, jobKey, zym::blankCaption(jobNo)) || !disciplines)
            continue;

        // No condition links the two tables: the Job row only acts as a gate. An existing job gets
        // every staff group, while an id with no Job row, such as 0, gets none.
        const zym::Result<QList<QVariantMap>> staffGroups = work->query(
            QStringLiteral("SELECT zmtStaffGroup.StaffGroupID, zmtStaffGroup.StaffGroupCode "
                           "FROM crm.zmtStaffGroup AS zmtStaffGroup, crm.Job AS Job WHERE Job.JobID = ? "
                           "ORDER BY zmtStaffGroup.StaffGroupName, zmtStaffGroup.StaffGroupID"),
            {jobId});
        if (!staffGroups) {
            reportBuildFailure(staffGroups.errorText());
            return;
        }
        // The job id is part of the key because the same staff group recurs under other jobs:
        // group 3 gives "Stg3:57" under job 57 and "Stg3:58" under job 58.
        for (const QVariantMap &staffGroup : staffGroups.value())
            tree.addNode(jobKey,
                         Getx_NodeKey2(staffGroup.value(QStringLiteral("StaffGroupID")).toLongLong(), zym::kKeyDiscipline,
                                       jobId),
                         staffGroup.value(QStringLiteral("StaffGroupCode")).toString(), gsImgNode);
    }
}

void Filer_BuildTreeDEST2_NEW_yyAppends()
{
    // A cache that already holds rows is left as it is, so calling this again does not refresh it.
    if (Getf_RecordCount_DB(TempDB(), QStringLiteral("yyEmailFolder")) == 0)
        emFolderList_Load();
}

namespace zym {

qint32 listedEmailContactId(qint32 emailId)
{
    // A missing row or a Null contact converts to 0, the value at which Filer_BuildTreeDEST3_NEW
    // stops after its two fixed nodes.
    return static_cast<qint32>(Getf_Find_DB(TempDB(), QStringLiteral("yyEmail_List"), QStringLiteral("CompanyContactID"),
                                            emailId, QStringLiteral("EmailID"))
                                   .toLongLong());
}

} // namespace zym
