// TreeWidgetTree: keyed items of a QTreeWidget in their adding order.
#include "filer/screen/TreeWidgetTree.h"

#include <QSet>
#include <QTreeWidget>

namespace zym {

namespace {

// Each item carries its own key and image key in column 0 under these two roles, so both can be
// read back from the item alone, as removeNode and setImages do.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;

} // namespace

TreeWidgetTree::TreeWidgetTree(QTreeWidget *widget) : m_widget(widget) {}

void TreeWidgetTree::setImages(const QHash<QString, QIcon> &images)
{
    m_images = images;
    // Nodes already in the tree take their icon again from the image key they carry, so images may
    // be set before or after nodes are added. An image key without a picture gives an empty icon.
    for (QTreeWidgetItem *each : std::as_const(m_order))
        each->setIcon(0, m_images.value(each->data(0, kImageRole).toString()));
}

QTreeWidgetItem *TreeWidgetTree::item(int index) const
{
    // Numbers start at 1: number 3 is m_order.at(2). Zero, negative numbers and numbers past the
    // end give nullptr, which the getters below turn into an empty text, an empty list, 0 or
    // false.
    return index >= 1 && index <= m_order.size() ? m_order.at(index - 1) : nullptr;
}

int TreeWidgetTree::indexOfItem(const QTreeWidgetItem *item) const
{
    // indexOf answers -1 for an item it does not find, so adding 1 gives 0, the number that stands
    // for no node.
    return item ? static_cast<int>(m_order.indexOf(item)) + 1 : 0;
}

int TreeWidgetTree::nodeCount() const { return static_cast<int>(m_order.size()); }

QString TreeWidgetTree::nodeKey(int index) const
{
    const QTreeWidgetItem *node = item(index);
    return node ? node->data(0, kKeyRole).toString() : QString();
}

QString TreeWidgetTree::nodeText(int index) const
{
    const QTreeWidgetItem *node = item(index);
    return node ? node->text(0) : QString();
}

QString TreeWidgetTree::nodeImage(int index) const
{
    const QTreeWidgetItem *node = item(index);
    return node ? node->data(0, kImageRole).toString() : QString();
}

QList<int> TreeWidgetTree::childIndexes(int index) const
{
    QList<int> children;
    const QTreeWidgetItem *node = item(index);
    if (!node)
        return children;
    // Direct children only, in the widget's order; their numbers need not follow one another,
    // since nodes of other branches may have been added in between.
    for (int i = 0; i < node->childCount(); ++i)
        children << indexOfItem(node->child(i));
    return children;
}

TreeAddError TreeWidgetTree::addNode(const QString &parentKey, const QString &key, const QString &text,
                                     const QString &imageKey)
{
    // Both refusals come before the item is made, so a refused add leaves the widget, m_items and
    // m_order as they were.
    if (m_items.contains(key))
        return TreeAddError::DuplicateKey;
    QTreeWidgetItem *parent = nullptr;
    if (!parentKey.isEmpty()) {
        parent = m_items.value(parentKey);
        if (!parent)
            return TreeAddError::ParentNotFound;
    }
    auto *node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, kKeyRole, key);
    node->setData(0, kImageRole, imageKey);
    node->setIcon(0, m_images.value(imageKey));
    // The parent item or the widget owns the new item from here on; m_items and m_order only point
    // to it.
    if (parent)
        parent->addChild(node);
    else
        m_widget->addTopLevelItem(node);
    m_items.insert(key, node);
    m_order.append(node);
    return TreeAddError::None;
}

int TreeWidgetTree::indexOfKey(const QString &key) const { return indexOfItem(m_items.value(key)); }

int TreeWidgetTree::parentIndex(int index) const
{
    const QTreeWidgetItem *node = item(index);
    return node ? indexOfItem(node->parent()) : 0;
}

void TreeWidgetTree::removeNode(int index)
{
    QTreeWidgetItem *node = item(index);
    if (!node)
        return;
    // The whole branch is gathered while its items still exist, because their keys and children
    // are read from them and deleting the node deletes its descendants too.
    QSet<const QTreeWidgetItem *> branch;
    QList<QTreeWidgetItem *> pending{node};
    while (!pending.isEmpty()) {
        QTreeWidgetItem *each = pending.takeLast();
        branch.insert(each);
        m_items.remove(each->data(0, kKeyRole).toString());
        for (int i = 0; i < each->childCount(); ++i)
            pending << each->child(i);
    }
    // Later nodes move down: when nodes 2 and 4 of five go, node 3 becomes 2 and node 5 becomes 3.
    // A number taken before a removal must be looked up again.
    m_order.removeIf([&branch](const QTreeWidgetItem *each) { return branch.contains(each); });
    // Deleting an item takes it out of the widget with its children.
    delete node;
}

void TreeWidgetTree::clear()
{
    m_widget->clear();
    m_order.clear();
    m_items.clear();
}

int TreeWidgetTree::selectedIndex() const { return indexOfItem(m_widget->currentItem()); }

// A number outside the tree passes nullptr, which leaves the widget without a current item.
void TreeWidgetTree::selectNode(int index) { m_widget->setCurrentItem(item(index)); }

bool TreeWidgetTree::isExpanded(int index) const
{
    const QTreeWidgetItem *node = item(index);
    return node && node->isExpanded();
}

void TreeWidgetTree::setExpanded(int index, bool expanded)
{
    if (QTreeWidgetItem *node = item(index))
        node->setExpanded(expanded);
}

} // namespace zym
