// MemoryTree: nodes in a list, keys in a hash.
#include "filer/lists/MemoryTree.h"

#include <QSet>

namespace zym {

// Keeps the nodes in a flat list in adding order and turns the callers' numbers, which start at 1,
// into list positions. Numbers shift after a removal, so parent links, the key hash and the
// selection hold serials instead, and indexOfSerial searches the list for the present number. The
// list and the hash must change together, as they do in addNode, removeNode and clear. An index
// out of range reads as an absent node and gives an empty text, 0 or false.
const MemoryTree::Node *MemoryTree::at(int index) const
{
    return index >= 1 && index <= m_nodes.size() ? &m_nodes.at(index - 1) : nullptr;
}

int MemoryTree::indexOfSerial(quint64 serial) const
{
    for (int i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).serial == serial)
            return i + 1;
    }
    return 0;
}

int MemoryTree::nodeCount() const { return static_cast<int>(m_nodes.size()); }

QString MemoryTree::nodeKey(int index) const
{
    const Node *node = at(index);
    return node ? node->key : QString();
}

QString MemoryTree::nodeText(int index) const
{
    const Node *node = at(index);
    return node ? node->text : QString();
}

QString MemoryTree::nodeImage(int index) const
{
    const Node *node = at(index);
    return node ? node->image : QString();
}

QList<int> MemoryTree::childIndexes(int index) const
{
    QList<int> children;
    const Node *node = at(index);
    if (!node)
        return children;
    for (int i = 0; i < m_nodes.size(); ++i) {
        if (m_nodes.at(i).parent == node->serial)
            children << i + 1;
    }
    return children;
}

TreeAddError MemoryTree::addNode(const QString &parentKey, const QString &key, const QString &text,
                                 const QString &imageKey)
{
    // Both checks come before a serial is taken or anything is stored, so a refused node leaves
    // the tree as it was.
    if (m_serialOfKey.contains(key))
        return TreeAddError::DuplicateKey;
    quint64 parent = 0;
    if (!parentKey.isEmpty()) {
        const auto found = m_serialOfKey.constFind(parentKey);
        if (found == m_serialOfKey.constEnd())
            return TreeAddError::ParentNotFound;
        parent = found.value();
    }
    Node node;
    node.serial = m_nextSerial++;
    node.parent = parent;
    node.key = key;
    node.text = text;
    node.image = imageKey;
    m_serialOfKey.insert(key, node.serial);
    m_nodes.append(node);
    return TreeAddError::None;
}

int MemoryTree::indexOfKey(const QString &key) const
{
    const auto found = m_serialOfKey.constFind(key);
    return found == m_serialOfKey.constEnd() ? 0 : indexOfSerial(found.value());
}

int MemoryTree::parentIndex(int index) const
{
    const Node *node = at(index);
    return node && node->parent != 0 ? indexOfSerial(node->parent) : 0;
}

void MemoryTree::removeNode(int index)
{
    const Node *node = at(index);
    if (!node)
        return;
    // The branch: the node and, in adding order, every node whose parent is already in it
    // (a child is always added after its parent).
    QSet<quint64> branch{node->serial};
    // As a list position, index is the place just after the removed node, and no earlier node can
    // belong to its branch. With A, B under A, C, and D under B, removing 1 collects A, B and D in
    // one pass and leaves C as number 1.
    for (int i = index; i < m_nodes.size(); ++i) {
        if (branch.contains(m_nodes.at(i).parent))
            branch.insert(m_nodes.at(i).serial);
    }
    QList<Node> kept;
    for (const Node &each : std::as_const(m_nodes)) {
        if (branch.contains(each.serial))
            m_serialOfKey.remove(each.key);
        else
            kept.append(each);
    }
    // node points into the old list and must not be used from here on.
    m_nodes = kept;
    if (branch.contains(m_selected))
        m_selected = 0;
}

// m_nextSerial runs on, so a serial from before the clear never names a later node.
void MemoryTree::clear()
{
    m_nodes.clear();
    m_serialOfKey.clear();
    m_selected = 0;
}

int MemoryTree::selectedIndex() const { return m_selected == 0 ? 0 : indexOfSerial(m_selected); }

void MemoryTree::selectNode(int index)
{
    const Node *node = at(index);
    m_selected = node ? node->serial : 0;
}

bool MemoryTree::isExpanded(int index) const
{
    const Node *node = at(index);
    return node && node->expanded;
}

void MemoryTree::setExpanded(int index, bool expanded)
{
    if (index >= 1 && index <= m_nodes.size())
        m_nodes[index - 1].expanded = expanded;
}

} // namespace zym
