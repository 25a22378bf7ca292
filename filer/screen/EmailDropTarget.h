// EmailDropTarget: a folder tree of the filing screen that takes the e-mail lines dragged from its list.
#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

// Accepts a drag that carries e-mail ids (FilerListModel::kEmailIdsMimeType) over the tree, shows
// the node under the pointer as the current one while the drag moves, and on the drop hands the
// node under the pointer (nullptr over empty space) and the ids on. The hand-over runs once the
// drop has ended, so that a dialog it opens never stands inside the drag; the receiver takes the
// node only when its tree still holds it.
class EmailDropTarget : public QObject {
    Q_OBJECT
public:
    using Dropped = std::function<void(QTreeWidgetItem *node, const QList<qint32> &emailIds)>;
    EmailDropTarget(QTreeWidget *tree, Dropped dropped);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTreeWidget *m_tree;
    Dropped m_dropped;
};
