// KeyedTree: a tree of nodes found by their unique keys, as the folder-tree builders fill it.
#pragma once

#include "common/NodeTree.h"

#include <QString>

namespace zym {

// Why a node was not added. The texts are those of the tree control the screen stands on, which
// the builders show as they are.
enum class TreeAddError {
    None,
    DuplicateKey,   // the tree already holds a node with that key, in whatever branch
    ParentNotFound, // no node has the parent key
};

// "Key is not unique in collection", "Element not found"; empty for None.
QString treeErrorText(TreeAddError error);

// The read-only NodeTree (nodes numbered from 1 in the order they were added, which the key
// helpers search) with the keyed additions and removals the builders need. Keys are unique in
// one tree; a removal renumbers the nodes after it.
class KeyedTree : public NodeTree {
public:
    // Adds a node as the last child of the node keyed parentKey, or at the top level when
    // parentKey is empty. A key the tree already holds, or a parent key it does not hold, adds
    // nothing and says so.
    virtual TreeAddError addNode(const QString &parentKey, const QString &key, const QString &text,
                                 const QString &imageKey) = 0;
    // The number of the node with that key; 0 when none.
    virtual int indexOfKey(const QString &key) const = 0;
    // The number of a node's parent; 0 for a top-level node.
    virtual int parentIndex(int index) const = 0;
    virtual QString nodeImage(int index) const = 0;
    // Removes the node with its whole branch.
    virtual void removeNode(int index) = 0;
    virtual void clear() = 0;

    // The selected node, 0 when none; selecting 0 clears the selection.
    virtual int selectedIndex() const = 0;
    virtual void selectNode(int index) = 0;
    virtual bool isExpanded(int index) const = 0;
    virtual void setExpanded(int index, bool expanded) = 0;
};

// The tree as text, one line per node in tree order, indented two blanks per level: the key,
// " | ", the caption. With a key, only that node's branch (empty when the tree lacks the key).
// Tests compare built trees by it.
QString dumpTree(const KeyedTree &tree, const QString &key = QString());

} // namespace zym
