// DestTree: the destination tree's roots, the client/job query, the dispatch by grouping and the large-list question.
#include "filer/lists/DestTree.h"

#include "filer/lists/DestGroupings.h"
#include "filer/lists/FavTree.h"
#include "filer/lists/FilerGets.h"
#include "filer/lists/ListQuery.h"
#include "filer/lists/TreeKeys.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"

#include "platform/ui/UiServices.h"

namespace {

using zym::KeyedTree;
using zym::TreeAddError;
using zym::TreeRoot;

// Above this many companies grouping 7 asks for a filter first.
constexpr qint64 kLargeCompanyList = 1000;

// A mode without a root of its own gets the first entry of the table, so callers pass only modes
// that have one. The reference points into the table itself.
const TreeRoot &rootOfMode(qint32 mode)
{
    for (const TreeRoot &root : zym::kTreeRoots) {
        if (root.mode == mode)
            return root;
    }
    return zym::kTreeRoots.front();
}

// Decides which roots Filer_BuildTreeDEST2_NEW_Roots adds. The discipline grouping needs two
// switches on at once, and a mode not listed has no root.
bool rootShown(qint32 mode)
{
    switch (mode) {
    case zym::kTreeModeClientJob:
        return prmGetf_FileToClientJobYN();
    case zym::kTreeModeJob:
        return prmGetf_FileToJobYN();
    case zym::kTreeModeJobDiscipline:
        return zym::paramSwitch(zym::switches::kActivateStaffGroupYN) && prmGetf_FileToJobStaffGroupYN();
    case zym::kTreeModeSupplier:
        return zym::paramSwitch(zym::switches::kFileToSupplierYN);
    case zym::kTreeModeProspect:
        return zym::paramSwitch(zym::switches::kFileToProspectYN);
    case zym::kTreeModeCompanyContact:
        return zym::paramSwitch(zym::switches::kFileToAllCo);
    default:
        return false;
    }
}

// Adds the "New" node of the root of mode under parentKey; a failure is shown when report is set.
void addNewNode(KeyedTree &tree, qint32 mode, const QString &parentKey, const QString &imageKey, bool report)
{
    const TreeRoot &root = rootOfMode(mode);
    const TreeAddError added = tree.addNode(parentKey, root.newKey, root.newCaption, imageKey);
    // With report unset a failure leaves no trace, and the caller carries on as if the node were
    // there.
    if (added != TreeAddError::None && report)
        ShowErr(zym::treeErrorText(added));
}

// Open jobs of active companies with their company, in company-name then job-number order; each
// company's rows together even where two companies share a name.
zym::Result<QList<QVariantMap>> companyJobRows(const QString &searchText)
{
    zym::Database *work = TempDB();
    // Returned as an error and not shown here, so the caller can put its own prefix before the
    // text.
    if (!work)
        return zym::makeError(QStringLiteral("the work database is not open"));
    // The condition on Company.DeactivatedYN also drops jobs without a company: the LEFT JOIN
    // gives them NULL there, which is not equal to 0.
    zym::SqlStatement statement{QStringLiteral(
        "SELECT Company.CompanyName AS CompanyName1, Job.JobNo AS JobNo1, Job.JobName, Job.JobID AS JobID1, "
        "Company.CompanyID AS CompanyID1 "
        "FROM crm.Job AS Job LEFT JOIN crm.Company AS Company ON Company.CompanyID = Job.CompanyID "
        "WHERE Job.JobStatusID = 2 AND Company.DeactivatedYN = 0"), {}};
    statement += zym::containsAnyClause(
        {QStringLiteral("Job.JobNo"), QStringLiteral("Job.JobName"), QStringLiteral("Company.CompanyName")}, searchText);
    // Added last because the search condition extends the WHERE clause. The walk that reads these
    // rows groups neighbours by CompanyID1, hence the CompanyID right after the name.
    statement.sql += QStringLiteral(" ORDER BY Company.CompanyName, Company.CompanyID, Job.JobNo, Job.JobID");
    return work->query(statement.sql, statement.binds);
}

// Grouping 7 with an empty search box: the filter the user gives when there are too many companies.
QString largeListFilter(zym::FolderSearchBox &form, const QString &searchText)
{
    // A text already in the box is used as it is, without counting the companies.
    if (!searchText.isEmpty())
        return searchText;
    QString filter;
    // The whole Company table is counted, with no condition: 1000 companies build without a
    // question, 1001 bring it up. A cancelled input becomes an empty filter, and the full list is
    // then built.
    if (Getf_RecordCount_DB(CurrentDB(), QStringLiteral("Company")) > kLargeCompanyList)
        filter = zym::UiServices::current()
                     .input(QStringLiteral("There are too many records to show all rows. Please enter a filter"),
                            QString(), QStringLiteral("a"))
                     .value_or(QString());
    form.showFolderSearchText(filter);
    return filter;
}

} // namespace

void Filer_BuildTreeDEST2_NEW(zym::FolderSearchBox &form, KeyedTree &tree, bool fRebuildRoots, qint32 mode)
{
    QString searchText = form.folderSearchText();
    ShowMessage(true, QStringLiteral("Building Folder List..."));
    // A caller that sets fRebuildRoots has to pass an emptied tree, because
    // Filer_BuildTreeDEST2_NEW_Roots stops with a report at the first root whose key is already
    // present.
    if (fRebuildRoots || tree.nodeCount() == 0)
        Filer_BuildTreeDEST2_NEW_Roots(tree);
    if (fRebuildRoots) {
        ShowMessage(true, QStringLiteral("Building Folder List... - Folder Favorites"));
        Filer_BuildTreeDEST2_NEW_yyAppends();
    }
    ShowMessage(true, QStringLiteral("Building Folder List....."));
    switch (mode) {
    case zym::kTreeModeClientJob:
        // With this root switched off the query is not run and the tree stays as it is.
        if (rootShown(mode)) {
            const zym::Result<QList<QVariantMap>> rows = companyJobRows(searchText);
            if (!rows) {
                ShowErr(QStringLiteral("Fn: Filer_BuildTreeDEST2_NEW() ") + rows.errorText());
                // Leaves the switch and not the function, so the closing ShowMessage(false) still
                // takes down the progress message.
                break;
            }
            Filer_BuildTreeDEST2_NEW_ClientJob(tree, rows.value());
        }
        break;
    case zym::kTreeModeJob:
        Filer_BuildTreeDEST2_NEW_Job(tree, searchText);
        break;
    case zym::kTreeModeSupplier:
        Filer_BuildTreeDEST2_NEW_Supplier(tree, searchText);
        break;
    case zym::kTreeModeProspect:
        Filer_BuildTreeDEST2_NEW_Prospect(tree, searchText);
        break;
    case zym::kTreeModeJobDiscipline:
        Filer_BuildTreeDEST2_NEW_JobDiscipline(tree, searchText);
        break;
    case zym::kTreeModeCompanyContact:
        // May ask the user, so the text searched for can differ from the one read at the start.
        searchText = largeListFilter(form, searchText);
        Filer_BuildTreeDEST2_NEW_CompanyContact(tree, searchText);
        break;
    default:
        break;
    }
    ShowMessage(false);
}

// Builds one grouping under a root that is already there. It passes false for fRebuildRoots, so
// the other roots and the favourites are left alone. A mode without a root key is ignored
// silently, while a root missing from the tree is reported.
void Filer_BuildTreeDEST2_NEW_Build_One(zym::FolderSearchBox &form, KeyedTree &tree, qint32 mode)
{
    const QString rootKey = zym::rootKeyOfMode(mode);
    if (rootKey.isEmpty())
        return;
    const int root = tree.indexOfKey(rootKey);
    if (root == 0) {
        ShowErr(QStringLiteral("Filer_BuildTreeDEST2_NEW_Build_One(): ") +
                zym::treeErrorText(TreeAddError::ParentNotFound));
        return;
    }
    tree.selectNode(root);
    Filer_BuildTreeDEST2_NEW(form, tree, false, mode);
}

void zTreeView2_ExpandCollapse(zym::FolderSearchBox &form, KeyedTree &tree, bool fExpandYN, int index)
{
    // A root holding no more than this many children has not had its grouping built.
    constexpr int kUnbuiltRootChildren = 2;
    tree.selectNode(index);
    // Index 0 means no node, and a node with a parent is not a root. In both cases the selection
    // has changed but gnTreeMode keeps its value.
    if (index == 0 || tree.parentIndex(index) != 0)
        return;
    // Set on collapse as well as on expand. The node's text can be looked up as a root key because
    // roots are added with their caption as key.
    gnTreeMode = zym::modeOfRootKey(tree.nodeText(index));
    // A fresh root holds one child, its "New" node, and is built. A root with that node and one
    // record has two and is built again on the next expand; from three children on it is left as
    // it is.
    if (gnTreeMode != zym::kTreeModeNone && fExpandYN &&
        Getx_NodeChildren(tree, tree.nodeKey(index)) <= kUnbuiltRootChildren)
        Filer_BuildTreeDEST2_NEW_Build_One(form, tree, gnTreeMode);
}

// Each root gets its "New" node straight away, so it has a child before its grouping is built. A
// root that cannot be added ends the loop, and the roots after it are not added.
void Filer_BuildTreeDEST2_NEW_Roots(KeyedTree &tree)
{
    for (const TreeRoot &root : zym::kTreeRoots) {
        if (!rootShown(root.mode))
            continue;
        const TreeAddError added = tree.addNode(QString(), root.caption, root.caption, gsImgNode);
        if (added != TreeAddError::None) {
            ShowErr(zym::treeErrorText(added));
            return;
        }
        // Only the "<New Job>" adder passes over its failure.
        addNewNode(tree, root.mode, root.caption, gsImgNode, root.mode != zym::kTreeModeJob);
    }
}

void Filer_TreeNode_RemoveChildren(KeyedTree &tree, const QString &key)
{
    // An unknown key is no error: the builders call this without first checking that their root
    // exists.
    const int index = tree.indexOfKey(key);
    if (index == 0)
        return;
    // The last child first: a removal renumbers only the nodes after the removed branch.
    const QList<int> children = tree.childIndexes(index);
    // Take children at 2, 5 and 9, where node 2 has 3 and 4 below it. Removing 2 first would move
    // the child at 5 to 2, and the collected indexes would then point at the wrong nodes.
    for (auto child = children.crbegin(); child != children.crend(); ++child)
        tree.removeNode(*child);
}

void Filer_TreeNode_AddNewClient(KeyedTree &tree, const QString &parentKey, const QString &imageKey)
{
    // The mode selects the key and caption from the root table, and parentKey says where the node
    // goes. Filer_BuildTreeDEST2_NEW_ClientJob calls this right after emptying the root, since the
    // old node went with the other children.
    addNewNode(tree, zym::kTreeModeClientJob, parentKey, imageKey, true);
}

void Filer_TreeNode_AddNewJob(KeyedTree &tree, const QString &parentKey, const QString &imageKey)
{
    // A failure is not shown here. If the root is missing, the walk that follows in
    // Filer_BuildTreeDEST2_NEW_Job reports it as soon as it has a job to add.
    addNewNode(tree, zym::kTreeModeJob, parentKey, imageKey, false);
}

void Filer_TreeNode_AddNewJob1(KeyedTree &tree, const QString &parentKey, const QString &imageKey)
{
    addNewNode(tree, zym::kTreeModeJobDiscipline, parentKey, imageKey, true);
}

void Filer_TreeNode_AddNewSupplier(KeyedTree &tree, const QString &parentKey, const QString &imageKey)
{
    // Filer_BuildTreeDEST2_NEW_Supplier keeps the root's children, so it has no need to call this:
    // the node added along with the root is still there.
    addNewNode(tree, zym::kTreeModeSupplier, parentKey, imageKey, true);
}

void Filer_TreeNode_AddNewProspect(KeyedTree &tree, const QString &parentKey, const QString &imageKey)
{
    addNewNode(tree, zym::kTreeModeProspect, parentKey, imageKey, true);
}

void Filer_TreeNode_AddNewCompany(KeyedTree &tree, const QString &parentKey, const QString &imageKey)
{
    addNewNode(tree, zym::kTreeModeCompanyContact, parentKey, imageKey, true);
}
