// FilerListModel: lines and headers of the multi-purpose list.
#include "filer/lists/FilerListModel.h"

namespace zym {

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

void FilerListModel::setColumns(const QList<ListColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
    Q_EMIT columnsReplaced();
}

void FilerListModel::clearRows()
{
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
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    m_rows.append(std::move(rows));
    m_bold.resize(m_rows.size(), false);
    endInsertRows();
}

bool FilerListModel::removeRow(const QString &key)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).key != key)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        m_bold.removeAt(row);
        endRemoveRows();
        return true;
    }
    return false;
}

QString FilerListModel::key(int row) const
{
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
    if (row < 0 || row >= m_bold.size() || m_bold.at(row) == bold)
        return;
    m_bold[row] = bold;
    if (m_columns.size() > 1)
        Q_EMIT dataChanged(index(row, 1), index(row, static_cast<int>(m_columns.size()) - 1), {kBoldRole});
}

} // namespace zym
