// FilerListModel: lines and headers of the multi-purpose list.
#include "filer/lists/FilerListModel.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QUuid>

#include <algorithm>

namespace zym {

// Serves the list's lines to a view from memory: each row's key and texts sit in m_rows, its bold
// mark at the same position in m_bold, and the headers in m_columns. Whatever adds or removes
// lines changes m_rows and m_bold together, between the begin and end calls that keep the view and
// the selection model in step. Columns are replaced separately, so a line may hold fewer or more
// texts than there are headers. Dragging turns "Ema" keys into decimal ids, and emailIdsOf turns
// them back on the drop side.
int FilerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FilerListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant FilerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // a text cut by its column can still be read whole
        return text(index.row(), index.column());
    case kBoldRole:
        // The first column answers false even on a marked line, as the mark covers the sub-items
        // only.
        return index.column() > 0 && m_bold.at(index.row());
    case kKeyRole:
        return m_rows.at(index.row()).key;
    default:
        return {};
    }
}

QVariant FilerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_columns.at(section).caption;
    return {};
}

Qt::ItemFlags FilerListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags itemFlags = QAbstractTableModel::flags(index);
    if (index.isValid() && key(index.row()).startsWith(QLatin1String("Ema")))
        itemFlags |= Qt::ItemIsDragEnabled;
    return itemFlags;
}

QStringList FilerListModel::mimeTypes() const { return {kEmailIdsMimeType}; }

QMimeData *FilerListModel::mimeData(const QModelIndexList &indexes) const
{
    // The view hands over every selected cell: each line once, sorted and made unique at the end,
    // as a test of each cell against the lines gathered so far made a drag of many lines slow.
    QList<int> rows;
    rows.reserve(indexes.size());
    for (const QModelIndex &index : indexes) {
        if (index.isValid())
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int row) { return !key(row).startsWith(QLatin1String("Ema")); });
    // With no e-mail line among the cells there is nothing to carry, and a null result makes the
    // view start no drag.
    if (rows.isEmpty())
        return nullptr;
    QByteArray ids;
    // mid(3) cuts off "Ema": lines "Ema12" and "Ema15" give "12\n15\n", in list order whatever the
    // order of selection.
    for (int row : rows)
        ids += key(row).mid(3).toLatin1() + '\n';
    auto *data = new QMimeData;
    data->setData(kEmailIdsMimeType, ids);
    data->setData(kEmailSourceMimeType, dragSource());
    return data;
}

QByteArray FilerListModel::dragSource()
{
    // Made once for the program's run: no other process holds the same mark.
    static const QByteArray mark = QByteArray::number(QCoreApplication::applicationPid()) + ' '
                                   + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    return mark;
}

bool FilerListModel::isOwnEmailDrag(const QMimeData *data)
{
    return data && data->hasFormat(kEmailIdsMimeType) && data->data(kEmailSourceMimeType) == dragSource();
}

QList<qint32> FilerListModel::emailIdsOf(const QMimeData *data)
{
    QList<qint32> ids;
    if (!isOwnEmailDrag(data))
        return ids;
    for (const QByteArray &line : data->data(kEmailIdsMimeType).split('\n')) {
        bool ok = false;
        const qint32 id = line.toInt(&ok);
        // The newline after the last id leaves an empty last piece, which fails the conversion and
        // is dropped here.
        if (ok && id > 0)
            ids << id;
    }
    return ids;
}

void FilerListModel::setColumns(const QList<ListColumn> &columns)
{
    // A reset makes attached views and the selection model drop their current line and selection,
    // though the lines stay.
    beginResetModel();
    m_columns = columns;
    endResetModel();
    Q_EMIT columnsReplaced();
}

void FilerListModel::clearRows()
{
    // An empty list would announce the range 0 to -1, which is not a valid removal.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(m_rows.size()) - 1);
    m_rows.clear();
    m_bold.clear();
    endRemoveRows();
}

void FilerListModel::appendRows(QList<ListRow> rows)
{
    if (rows.isEmpty())
        return;
    const int first = static_cast<int>(m_rows.size());
    // Both ends are included: 3 lines added to 5 are announced as 5 to 7.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    m_rows.append(std::move(rows));
    // Only the new places are filled with false; marks of earlier lines stay.
    m_bold.resize(m_rows.size(), false);
    endInsertRows();
}

bool FilerListModel::removeRow(const QString &key)
{
    const int row = rowOfKey(key);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.removeAt(row);
    m_bold.removeAt(row);
    endRemoveRows();
    return true;
}

int FilerListModel::removeRowsOfKeys(const QSet<QString> &keys)
{
    int removed = 0;
    int row = static_cast<int>(m_rows.size()) - 1;
    // From the last line up, so that the lines still to be looked at keep their numbers.
    while (row >= 0) {
        if (!keys.contains(m_rows.at(row).key)) {
            --row;
            continue;
        }
        const int last = row;
        while (row > 0 && keys.contains(m_rows.at(row - 1).key))
            --row;
        const int count = last - row + 1;
        beginRemoveRows(QModelIndex(), row, last);
        m_rows.remove(row, count);
        m_bold.remove(row, count);
        endRemoveRows();
        removed += count;
        --row;
    }
    return removed;
}

int FilerListModel::rowOfKey(const QString &key) const
{
    // Walks from the top, so the first of several lines with equal keys is the one found.
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).key == key)
            return row;
    }
    return -1;
}

QString FilerListModel::key(int row) const
{
    // The empty key for -1 is what FilerList::selectedKey returns when no line is selected.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).key : QString();
}

QString FilerListModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    const QStringList &texts = m_rows.at(row).texts;
    return column >= 0 && column < texts.size() ? texts.at(column) : QString();
}

bool FilerListModel::subItemsBold(int row) const { return row >= 0 && row < m_bold.size() && m_bold.at(row); }

void FilerListModel::setSubItemsBold(int row, bool bold)
{
    // An unchanged mark stops here too, so the view isn't asked to repaint for nothing.
    if (row < 0 || row >= m_bold.size() || m_bold.at(row) == bold)
        return;
    m_bold[row] = bold;
    // With a single column there are no sub-items, and the range 1 to 0 would be invalid.
    if (m_columns.size() > 1)
        Q_EMIT dataChanged(index(row, 1), index(row, static_cast<int>(m_columns.size()) - 1), {kBoldRole});
}

} // namespace zym
