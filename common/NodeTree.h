// NodeTree: what the key helpers need of a tree of keyed nodes (the filing screen's folder trees).
#pragma once

#include <QList>
#include <QString>

namespace zym {

// The nodes in the order of the tree's collection, numbered from 1; a node's number is its index.
class NodeTree {
public:
    virtual ~NodeTree() = default;

    virtual int nodeCount() const = 0;
    virtual QString nodeKey(int index) const = 0;
    virtual QString nodeText(int index) const = 0;
    // The indexes of a node's children, first child first.
    virtual QList<int> childIndexes(int index) const = 0;
};

} // namespace zym
