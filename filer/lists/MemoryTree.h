// MemoryTree: a keyed tree held in memory, for the builders' tests and for work without a screen.
#pragma once

#include "filer/lists/KeyedTree.h"

#include <QHash>
#include <QList>

namespace zym {

// Nodes in the order they were added; each node knows its parent by a serial number that does
// not change when nodes before it are removed.
class MemoryTree : public KeyedTree {
public:
    int nodeCount() const override;
    QString nodeKey(int index) const override;
    QString nodeText(int index) const override;
    QList<int> childIndexes(int index) const override;

    TreeAddError addNode(const QString &parentKey, const QString &key, const QString &text,
                         const QString &imageKey) override;
    int indexOfKey(const QString &key) const override;
    int parentIndex(int index) const override;
    QString nodeImage(int index) const override;
    void removeNode(int index) override;
    void clear() override;

    int selectedIndex() const override;
    void selectNode(int index) override;
    bool isExpanded(int index) const override;
    void setExpanded(int index, bool expanded) override;

private:
    struct Node {
        quint64 serial = 0;
        quint64 parent = 0; // 0: top level
        QString key;
        QString text;
        QString image;
        bool expanded = false;
    };

    const Node *at(int index) const;
    int indexOfSerial(quint64 serial) const;

    QList<Node> m_nodes;
    QHash<QString, quint64> m_serialOfKey;
    quint64 m_nextSerial = 1;
    quint64 m_selected = 0;
};

} // namespace zym
