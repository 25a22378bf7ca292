// KeyedTree: the add errors' texts and the text dump of a tree.
#include "filer/lists/KeyedTree.h"

#include <QStringList>

namespace zym {

// Turns an add error into the text shown for it, and a tree into indented lines. The dump is a
// recursive walk that uses the KeyedTree interface alone, so it works on whichever implementation
// it is given.
QString treeErrorText(TreeAddError error)
{
    switch (error) {
    case TreeAddError::None:
        break;
    case TreeAddError::DuplicateKey:
        return QStringLiteral("Key is not unique in collection");
    case TreeAddError::ParentNotFound:
        return QStringLiteral("Element not found");
    }
    return QString();
}

namespace {

void dumpBranch(const KeyedTree &tree, int index, int depth, QStringList &lines)
{
    lines << QString(depth * 2, QLatin1Char(' ')) + tree.nodeKey(index) + QStringLiteral(" | ") + tree.nodeText(index);
    for (const int child : tree.childIndexes(index))
        dumpBranch(tree, child, depth + 1, lines);
}

} // namespace

QString dumpTree(const KeyedTree &tree, const QString &key)
{
    QStringList lines;
    if (!key.isEmpty()) {
        // Index 0 means the key is absent; the list then stays empty and the join gives an empty
        // string.
        if (const int index = tree.indexOfKey(key); index != 0)
            dumpBranch(tree, index, 0, lines);
        return lines.join(QLatin1Char('\n'));
    }
    // No root node holds the top level, so its nodes are picked out by parent 0.
    for (int i = 1; i <= tree.nodeCount(); ++i) {
        if (tree.parentIndex(i) == 0)
            dumpBranch(tree, i, 0, lines);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace zym
