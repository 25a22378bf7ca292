// EmailDropTarget: the drag events of a folder tree's viewport.
#include "filer/screen/EmailDropTarget.h"

#include "filer/lists/FilerListModel.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>

EmailDropTarget::EmailDropTarget(QTreeWidget *tree, Dropped dropped)
    : QObject(tree), m_tree(tree), m_dropped(std::move(dropped))
{
    tree->setAcceptDrops(true);
    tree->viewport()->setAcceptDrops(true);
    tree->viewport()->installEventFilter(this);
}

bool EmailDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drag = static_cast<QDropEvent *>(event);
    // Only e-mail lines dragged in this program: an id means an e-mail of this office's file only.
    if (!zym::FilerListModel::isOwnEmailDrag(drag->mimeData())) {
        drag->ignore();
        return true;
    }
    QTreeWidgetItem *node = m_tree->itemAt(drag->position().toPoint());
    drag->acceptProposedAction();
    if (type == QEvent::DragMove && node)
        m_tree->setCurrentItem(node);
    if (type == QEvent::Drop) {
        const QList<qint32> ids = zym::FilerListModel::emailIdsOf(drag->mimeData());
        // The node is handed on as a pointer only: the receiver finds it among the tree's own
        // nodes, so a node removed meanwhile is no node.
        QTimer::singleShot(0, this, [this, node, ids] { m_dropped(node, ids); });
    }
    return true;
}
