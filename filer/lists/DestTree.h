// DestTree: the destination tree of the filing screen: its roots, "New" nodes and the build of one grouping.
#pragma once

#include "filer/lists/KeyedTree.h"

#include <QString>

namespace zym {

// What the destination-tree builder needs of the filing screen: its folder search box.
class FolderSearchBox {
public:
    virtual ~FolderSearchBox() = default;
    virtual QString folderSearchText() const = 0;
    // Shows the text in the box and gives the box the focus.
    virtual void showFolderSearchText(const QString &text) = 0;
};

} // namespace zym

// Builds the destination tree: the roots with their "New" nodes when fRebuildRoots is set or the
// tree is empty (the builder never removes nodes itself), the favourites cache when fRebuildRoots
// is set (Filer_BuildTreeDEST2_NEW_yyAppends), then the grouping of mode (TreeKeys.h) filtered by
// the search box's text; 0, 4 and unknown modes build no grouping, and grouping 1 only while the
// setting FileToClientJobYN is on. Grouping 7 with an empty search box first counts the companies:
// above 1000 it asks for a filter ("a" offered; Cancel lists them all), and the box then shows
// the text the grouping is built with. The stages show in the status line, which is closed at
// the end. A failure of the client/job query is shown as "Fn: Filer_BuildTreeDEST2_NEW() " and its
// text; the groupings report their own (DestGroupings.h).
void Filer_BuildTreeDEST2_NEW(zym::FolderSearchBox &form, zym::KeyedTree &tree, bool fRebuildRoots, qint32 mode);

// Selects the root of mode and builds its grouping without rebuilding the roots; nothing for a mode
// without a root. A root the tree lacks is reported as "Filer_BuildTreeDEST2_NEW_Build_One(): " and
// the tree's error text, and nothing is built.
void Filer_BuildTreeDEST2_NEW_Build_One(zym::FolderSearchBox &form, zym::KeyedTree &tree, qint32 mode);

// A node of the destination tree was expanded (fExpandYN) or collapsed: it becomes the selected
// node. For a root, gnTreeMode takes the root's grouping by its caption (0 for any other caption),
// and a root expanded while it holds at most two children (its "New" node, perhaps one more) has
// its grouping built; a root with more is taken as built. A node below a root is only selected.
void zTreeView2_ExpandCollapse(zym::FolderSearchBox &form, zym::KeyedTree &tree, bool fExpandYN, int index);

// Adds, in the order of kTreeRoots, each root whose setting is on (FileToClientJobYN, FileToJobYN,
// ActivateStaffGroupYN and FileToJobStaffGroupYN, FileToSupplierYN, FileToProspectYN, FileToAllCo;
// a setting without a value is on) with its "New" node. A root that cannot be added is reported
// with the tree's error text and no further root is added.
void Filer_BuildTreeDEST2_NEW_Roots(zym::KeyedTree &tree);

// Removes every child of the node with that key, with their branches; nothing for a missing key.
void Filer_TreeNode_RemoveChildren(zym::KeyedTree &tree, const QString &key);

// The "New" nodes of the roots, each added as the last child of parentKey. A failure is reported
// with the tree's error text, except by Filer_TreeNode_AddNewJob, which passes over it.
void Filer_TreeNode_AddNewClient(zym::KeyedTree &tree, const QString &parentKey, const QString &imageKey);
void Filer_TreeNode_AddNewJob(zym::KeyedTree &tree, const QString &parentKey, const QString &imageKey);
void Filer_TreeNode_AddNewJob1(zym::KeyedTree &tree, const QString &parentKey, const QString &imageKey);
void Filer_TreeNode_AddNewSupplier(zym::KeyedTree &tree, const QString &parentKey, const QString &imageKey);
void Filer_TreeNode_AddNewProspect(zym::KeyedTree &tree, const QString &parentKey, const QString &imageKey);
void Filer_TreeNode_AddNewCompany(zym::KeyedTree &tree, const QString &parentKey, const QString &imageKey);
