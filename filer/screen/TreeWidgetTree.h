// TreeWidgetTree: the keyed tree over a QTreeWidget, the form the filing screen's folder trees take.
#pragma once

#include "filer/lists/KeyedTree.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

namespace zym {

// Nodes are the widget's items, numbered in the order they were added; each item carries its key
// and its image key. Every change of the widget's items goes through this class, which keeps
// the keys and that order beside the widget.
class TreeWidgetTree : public KeyedTree {
public:
    explicit TreeWidgetTree(QTreeWidget *widget);

    // The tree's image list: the picture shown for each image key.
    void setImages(const QHash<QString, QIcon> &images);

    QTreeWidget *widget() const { return m_widget; }
    QTreeWidgetItem *item(int index) const;
    // The number of an item of the widget; 0 for nullptr or an item this tree did not add.
    int indexOfItem(const QTreeWidgetItem *item) const;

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
    QTreeWidget *m_widget;
    QList<QTreeWidgetItem *> m_order;
    QHash<QString, QTreeWidgetItem *> m_items;
    QHash<QString, QIcon> m_images;
};

} // namespace zym
