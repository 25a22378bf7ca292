// DestGroupings: the groupings' queries and the one walk that turns their rows into nodes.
#include "filer/lists/DestGroupings.h"

#include "filer/lists/DestTree.h"
#include "filer/lists/FilerGets.h"
#include "filer/lists/ListQuery.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"

#include "common/Messages.h"

namespace {

using zym::KeyedTree;
using zym::TreeAddError;

// One row of a grouping's query as the walk sees it. Consecutive rows with one groupId make one
// level-1 node; a row with a child key adds a child under it, and the rows right after it whose
// childMerge is the same (without case) add none.
struct WalkRow {
    // Only neighbouring rows are compared by this id, so a query must keep the rows of one record
    // together. The walk takes the key, caption and newJobKey of the node from the first row of
    // such a run and ignores them on the later rows.
    qint64 groupId = 0;
    QString groupKey;
    QString groupCaption;  // empty: the row makes no node
    QString newJobKey;     // the company's "<New Job>" node (clients only)
    QString childKey;      // empty: the row makes no child
    QString childCaption;
    // Compared only with the row that made the last child. With the values A, a, B, A the walk
    // adds three children, because the second row matches the first without case and the last one
    // no longer stands next to it.
    QString childMerge;
};

// groupFailureSkips: a level-1 node that cannot be added, for whatever reason, is passed over
// silently with its rows (the companies of groupings 5 and 7). Otherwise a key already present
// lends its node to the children, and a missing root ends the walk with a report.
void walk(KeyedTree &tree, const QString &rootKey, const QList<WalkRow> &rows, bool groupFailureSkips)
{
    // A child that cannot be added because its key is present is passed over; one whose parent is
    // missing ends the walk.
    const auto addChild = [&tree](const QString &parent, const QString &key, const QString &caption) {
        const TreeAddError added = tree.addNode(parent, key, caption, gsImgNode);
        // Any result other than a missing parent counts as done, so a child whose key is already
        // in the tree keeps its old caption and the walk goes on to the next row.
        if (added == TreeAddError::ParentNotFound) {
            ShowErr(zym::treeErrorText(added));
            return false;
        }
        return true;
    };

    // i is the first row not yet handled. Each pass finds the end of the run that starts there and
    // either jumps to groupEnd or moves through the run row by row, so an empty list adds nothing.
    qsizetype i = 0;
    while (i < rows.size()) {
        const WalkRow &first = rows.at(i);
        qsizetype groupEnd = i + 1;
        while (groupEnd < rows.size() && rows.at(groupEnd).groupId == first.groupId)
            ++groupEnd;
        // The whole run is dropped, children included, because without a level-1 node the children
        // would have no parent.
        if (first.groupCaption.isEmpty()) {
            i = groupEnd;
            continue;
        }
        const TreeAddError added = tree.addNode(rootKey, first.groupKey, first.groupCaption, gsImgNode);
        if (added != TreeAddError::None && groupFailureSkips) {
            i = groupEnd;
            continue;
        }
        // Reached with a key already present when groupFailureSkips is false: that is no error
        // here, and the children below go under the node that holds the key.
        if (added == TreeAddError::ParentNotFound) {
            ShowErr(zym::treeErrorText(added));
            return;
        }
        // Added before the child rows, so "<New Job>" comes ahead of the company's jobs.
        if (!first.newJobKey.isEmpty() && !addChild(first.groupKey, first.newJobKey, QStringLiteral("<New Job>")))
            return;
        while (i < groupEnd) {
            const WalkRow &row = rows.at(i++);
            // A row without a child key is passed over before its childMerge is used, so it cannot
            // suppress the next row. If contact 4 is deactivated and contacts 5 and 6 share its
            // address, 4 adds nothing, 5 makes the node and 6 is merged into it.
            if (row.childKey.isEmpty())
                continue;
            if (!addChild(first.groupKey, row.childKey, row.childCaption))
                return;
            while (i < groupEnd && rows.at(i).childMerge.compare(row.childMerge, Qt::CaseInsensitive) == 0)
                ++i;
        }
    }
}

// The rows of a grouping's query on the work database, which reaches the main file's tables as
// "crm."; a failure is reported with its own text and gives nothing.
std::optional<QList<QVariantMap>> queryRows(const QString &sql, const QVariantList &binds)
{
    zym::Database *work = TempDB();
    // Callers get the same empty optional as for a failed query. An optional that holds an empty
    // list means something else: the query ran and found no rows.
    if (!work)
        return std::nullopt;
    zym::Result<QList<QVariantMap>> rows = work->query(sql, binds);
    if (!rows) {
        ShowErr(rows.errorText());
        return std::nullopt;
    }
    return std::move(rows).value();
}

// " AND (...)" for a search text, which is bound; nothing for an empty one.
QString searchCondition(const QStringList &fields, const QString &searchText, QVariantList &binds)
{
    // The values are appended to binds in the order of the placeholders in the returned text. A
    // caller with a placeholder of its own before this text must already have put that value in
    // binds.
    const zym::SqlStatement clause = zym::containsAnyClause(fields, searchText);
    binds += clause.binds;
    return clause.sql;
}

// A NULL or absent column reads as an empty string here and as 0 in id(), which is how the rows of
// a LEFT JOIN without a partner reach the builders.
QString text(const QVariantMap &row, const char *column) { return row.value(QLatin1String(column)).toString(); }
qint64 id(const QVariantMap &row, const char *column) { return row.value(QLatin1String(column)).toLongLong(); }

// The mode is part of the call because one record can stand under several groupings. A supplier
// with an open job, for instance, gets a node in both, each made with kKeyCompany.
QString branchKey(QLatin1String prefix, qint64 recordId, qint32 mode)
{
    return zym::branchKey(Getx_NodeKey(recordId, prefix), mode);
}

// The companies with their contacts of groupings 5 and 7: a contact makes a node when it has an
// address and is not deactivated; consecutive contacts of one address make one.
QList<WalkRow> companyContactRows(const QList<QVariantMap> &rows, qint32 mode)
{
    QList<WalkRow> walkRows;
    for (const QVariantMap &row : rows) {
        WalkRow w;
        w.groupId = id(row, "CompanyID_Co");
        w.groupCaption = text(row, "CompanyName");
        const QString address = text(row, "Email");
        const qint64 contact = id(row, "CompanyContactID");
        if (mode == zym::kTreeModeProspect) {
            w.groupKey = branchKey(zym::kKeyCompany, w.groupId, mode);
            w.childKey = branchKey(zym::kKeyProspectContact, contact, mode);
        } else {
            w.groupKey = branchKey(zym::kKeyCompanyContact, w.groupId, mode);
            // Made from the contact and its company together, whereas the prospect grouping uses
            // the contact id alone.
            w.childKey = zym::branchKey(Getx_NodeKey2(contact, zym::kKeyCompanyContact, w.groupId), mode);
        }
        // The test is made here and not in the query, so a company whose contacts are all
        // deactivated or without address still gets its own node. A company with no contact at all
        // arrives as one row with an empty address and ends the same way.
        if (address.isEmpty() || id(row, "ContactDeactivatedYN") != 0)
            w.childKey.clear();
        w.childCaption = zym::blankCaption(address);
        w.childMerge = address;
        walkRows << w;
    }
    return walkRows;
}

// Ends inside its WHERE clause, so a caller can append " AND ..." conditions and then
// kCompanyContactOrder. The LEFT JOIN keeps companies that have no contact.
const QString kCompanyContactSelect = QStringLiteral(
    "SELECT Company.CompanyName, Company.CompanyID AS CompanyID_Co, CompanyContact.CompanyContactID, "
    "CompanyContact.Email, CompanyContact.DeactivatedYN AS ContactDeactivatedYN "
    "FROM crm.Company AS Company "
    "LEFT JOIN crm.CompanyContact AS CompanyContact ON Company.CompanyID = CompanyContact.CompanyID "
    "WHERE Company.DeactivatedYN = 0");
// CompanyID follows the name to keep namesakes apart. With companies 7 and 9 of one name, rows in
// the order 7, 9, 7 would make the second run of 7 find its key present and lose its contacts.
// Contacts are sorted by last name, so a shared address merges only where those contacts are
// neighbours.
const QString kCompanyContactOrder = QStringLiteral(
    " ORDER BY Company.CompanyName, Company.CompanyID, CompanyContact.LastName, CompanyContact.CompanyContactID");

// Relies on the alias Job in the query that uses it. companyJobRows in DestTree.cpp spells out the
// same condition itself, so a change here has to be made there as well.
const QString kOpenJobs = QStringLiteral("Job.JobStatusID = 2");

} // namespace

// The caller has run the query before this call, so a query that fails there leaves the old
// children of the root in place.
void Filer_BuildTreeDEST2_NEW_ClientJob(KeyedTree &tree, const QList<QVariantMap> &companyJobRows)
{
    constexpr qint32 mode = zym::kTreeModeClientJob;
    const QString root = zym::rootKeyOfMode(mode);
    Filer_TreeNode_RemoveChildren(tree, root);
    Filer_TreeNode_AddNewClient(tree, root, gsImgNode);

    QList<WalkRow> rows;
    for (const QVariantMap &row : companyJobRows) {
        WalkRow w;
        w.groupId = id(row, "CompanyID1");
        w.groupCaption = text(row, "CompanyName1");
        w.groupKey = branchKey(zym::kKeyCompany, w.groupId, mode);
        // The tail is joined to the company's key before the mode is applied, which gives the node
        // a key of its own beside the company's.
        w.newJobKey = zym::branchKey(Getx_NodeKey(w.groupId, zym::kKeyCompany) + zym::kKeyNewJobTail, mode);
        const QString jobNo = text(row, "JobNo1");
        // A job without a number leaves childKey empty and gets no node, but its company and the
        // company's "<New Job>" are still added.
        if (!jobNo.isEmpty())
            w.childKey = branchKey(zym::kKeyClientJob, id(row, "JobID1"), mode);
        w.childCaption = zym::blankCaption(jobNo);
        w.childMerge = QString::number(id(row, "JobID1"));
        rows << w;
    }
    walk(tree, root, rows, false);
}

void Filer_BuildTreeDEST2_NEW_Job(KeyedTree &tree, const QString &searchText)
{
    constexpr qint32 mode = zym::kTreeModeJob;
    const QString root = zym::rootKeyOfMode(mode);
    // The root is emptied before the query runs, so after a failed query it holds no jobs, just
    // the "<New Job>" node.
    Filer_TreeNode_RemoveChildren(tree, root);
    Filer_TreeNode_AddNewJob(tree, root, gsImgNode);

    QVariantList binds;
    const QString sql = QStringLiteral("SELECT Job.JobID, Job.JobNo, Job.JobName FROM crm.Job AS Job WHERE ") + kOpenJobs +
                        searchCondition({QStringLiteral("Job.JobNo"), QStringLiteral("Job.JobName")}, searchText, binds) +
                        QStringLiteral(" ORDER BY Job.JobNo, Job.JobID");
    const std::optional<QList<QVariantMap>> found = queryRows(sql, binds);
    if (!found)
        return;
    QList<WalkRow> rows;
    for (const QVariantMap &row : *found) {
        WalkRow w;
        w.groupId = id(row, "JobID");
        w.groupKey = branchKey(zym::kKeyJob, w.groupId, mode);
        const QString jobNo = text(row, "JobNo");
        // The caption stays empty for a job without a number, and the walk then makes no node for
        // it.
        if (!jobNo.isEmpty())
            w.groupCaption = Getx_NoDashName(jobNo, text(row, "JobName"));
        rows << w;
    }
    walk(tree, root, rows, false);
}

void Filer_BuildTreeDEST2_NEW_Supplier_Nodes(KeyedTree &tree, const QList<QVariantMap> &supplierRows)
{
    constexpr qint32 mode = zym::kTreeModeSupplier;
    QList<WalkRow> rows;
    for (const QVariantMap &row : supplierRows) {
        WalkRow w;
        w.groupId = id(row, "CompanyID");
        w.groupKey = branchKey(zym::kKeyCompany, w.groupId, mode);
        w.groupCaption = text(row, "CompanyName");
        rows << w;
    }
    // Nothing is removed first: companies from an earlier search stay, and those found again keep
    // their existing node.
    walk(tree, zym::rootKeyOfMode(mode), rows, false);
}

void Filer_BuildTreeDEST2_NEW_Supplier(KeyedTree &tree, const QString &searchText)
{
    // The group id must be the first bind, since its placeholder stands before those of the search
    // condition. Membership comes from CompanyGroup, so a company can be listed here whatever its
    // primary group is. The join to zmtGroup drops memberships whose group has no row there.
    QVariantList binds{gnGroupID_Supplier};
    const QString sql =
        QStringLiteral("SELECT Company.CompanyID, Company.CompanyName FROM crm.Company AS Company "
                       "JOIN crm.CompanyGroup AS CompanyGroup ON Company.CompanyID = CompanyGroup.CompanyID "
                       "JOIN crm.zmtGroup AS zmtGroup ON zmtGroup.GroupID = CompanyGroup.GroupID "
                       "WHERE Company.DeactivatedYN = 0 AND CompanyGroup.GroupID = ?") +
        searchCondition({QStringLiteral("Company.CompanyName")}, searchText, binds) +
        QStringLiteral(" ORDER BY Company.CompanyName, Company.CompanyID");
    if (const std::optional<QList<QVariantMap>> found = queryRows(sql, binds))
        Filer_BuildTreeDEST2_NEW_Supplier_Nodes(tree, *found);
}

void Filer_BuildTreeDEST2_NEW_Prospect_Nodes(KeyedTree &tree, const QList<QVariantMap> &rows)
{
    constexpr qint32 mode = zym::kTreeModeProspect;
    // A company already in the tree is skipped together with its contacts, so a later build with
    // another search text adds no further contacts to it.
    walk(tree, zym::rootKeyOfMode(mode), companyContactRows(rows, mode), true);
}

void Filer_BuildTreeDEST2_NEW_Prospect(KeyedTree &tree, const QString &searchText)
{
    // Takes the group from the company's own GroupID_Primary, unlike the supplier query, which
    // goes through CompanyGroup.
    QVariantList binds{gnGroupID_Prospect};
    const QString sql = kCompanyContactSelect + QStringLiteral(" AND Company.GroupID_Primary = ?") +
                        searchCondition({QStringLiteral("Company.CompanyName")}, searchText, binds) +
                        kCompanyContactOrder;
    if (const std::optional<QList<QVariantMap>> found = queryRows(sql, binds))
        Filer_BuildTreeDEST2_NEW_Prospect_Nodes(tree, *found);
}

void Filer_BuildTreeDEST2_NEW_JobDiscipline(KeyedTree &tree, const QString &searchText)
{
    // The two tables are joined without a condition, so 3 open jobs and 4 staff groups give 12
    // rows. With no staff group at all there are no rows, and no job is shown.
    QVariantList binds;
    // Every open job with every staff group.
    const QString sql = QStringLiteral("SELECT Job.JobID, Job.JobNo, Job.JobName, zmtStaffGroup.StaffGroupID, "
                                       "zmtStaffGroup.StaffGroupName, zmtStaffGroup.StaffGroupCode "
                                       "FROM crm.zmtStaffGroup AS zmtStaffGroup, crm.Job AS Job WHERE ") +
                        kOpenJobs +
                        searchCondition({QStringLiteral("Job.JobNo"), QStringLiteral("Job.JobName")}, searchText, binds) +
                        QStringLiteral(" ORDER BY Job.JobNo, Job.JobID, zmtStaffGroup.StaffGroupName, "
                                       "zmtStaffGroup.StaffGroupID");
    if (const std::optional<QList<QVariantMap>> found = queryRows(sql, binds))
        Filer_BuildTreeDEST2_NEW_JobDiscipline_Nodes(tree, *found);
}

void Filer_BuildTreeDEST2_NEW_JobDiscipline_Nodes(KeyedTree &tree, const QList<QVariantMap> &jobStaffGroupRows)
{
    constexpr qint32 mode = zym::kTreeModeJobDiscipline;
    const QString root = zym::rootKeyOfMode(mode);
    // Done here, after the query, so a failed query leaves the earlier children standing, while a
    // query without rows leaves just "<New Job1>".
    Filer_TreeNode_RemoveChildren(tree, root);
    Filer_TreeNode_AddNewJob1(tree, root, gsImgNode);

    QList<WalkRow> rows;
    for (const QVariantMap &row : jobStaffGroupRows) {
        WalkRow w;
        w.groupId = id(row, "JobID");
        w.groupKey = branchKey(zym::kKeyDisciplineJob, w.groupId, mode);
        const QString jobNo = text(row, "JobNo");
        // A job without a number is kept, with "0" in place of the number, while the "By Job"
        // grouping leaves such a job out.
        w.groupCaption = Getx_NoDashName(jobNo.isEmpty() ? QStringLiteral("0") : jobNo, text(row, "JobName"));
        const QString code = text(row, "StaffGroupCode");
        // Needs both ids, because the same staff group returns under every job and the key must
        // differ from one job to the next.
        if (!code.isEmpty())
            w.childKey = zym::branchKey(Getx_NodeKey2(id(row, "StaffGroupID"), zym::kKeyDiscipline, w.groupId), mode);
        w.childCaption = zym::blankCaption(code);
        // Rows come in staff-group-name order, so equal codes merge only when their names are
        // neighbours. The node then carries the id of the first of them.
        w.childMerge = code;
        rows << w;
    }
    walk(tree, root, rows, false);
}

void Filer_BuildTreeDEST2_NEW_CompanyContact_Nodes(KeyedTree &tree, const QList<QVariantMap> &rows)
{
    constexpr qint32 mode = zym::kTreeModeCompanyContact;
    walk(tree, zym::rootKeyOfMode(mode), companyContactRows(rows, mode), true);
}

void Filer_BuildTreeDEST2_NEW_CompanyContact(KeyedTree &tree, const QString &searchText)
{
    QVariantList binds;
    // The search condition is applied to each joined row. A match in the company name keeps all
    // its contacts, while a match in an address alone keeps just the contacts whose address
    // matches.
    const QString sql =
        kCompanyContactSelect +
        searchCondition({QStringLiteral("Company.CompanyName"), QStringLiteral("CompanyContact.Email")}, searchText, binds) +
        kCompanyContactOrder;
    if (const std::optional<QList<QVariantMap>> found = queryRows(sql, binds))
        Filer_BuildTreeDEST2_NEW_CompanyContact_Nodes(tree, *found);
}
