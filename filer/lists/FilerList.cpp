// FilerList: the list's model and its one selection.
#include "filer/lists/FilerList.h"

#include <QHash>

#include <algorithm>

namespace zym {

FilerList::FilerList()
    : m_model(std::make_unique<FilerListModel>()), m_selection(std::make_unique<QItemSelectionModel>(m_model.get()))
{
}

// The selection goes first: it refers to the model.
FilerList::~FilerList() { m_selection.reset(); }

int FilerList::selectedRow() const
{
    const QModelIndex current = m_selection->currentIndex();
    if (current.isValid() && m_selection->isRowSelected(current.row(), QModelIndex()))
        return current.row();
    // The view moves the focus off a line that leaves the list, onto one that is not selected.
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        if (m_selection->isRowSelected(row, QModelIndex()))
            return row;
    }
    return -1;
}

QString FilerList::selectedKey() const { return m_model->key(selectedRow()); }

void FilerList::selectOnly(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void FilerList::selectKeys(const QStringList &keys)
{
    // One pass over the lines, each run of neighbouring lines one range: a drop of thousands of
    // lines looked each key up along the whole list, and a range per line made every later test of
    // a line's selection walk them all.
    QHash<QString, int> rowOf;
    for (const QString &key : keys)
        rowOf.insert(key, -1);
    QItemSelection lines;
    const int lastColumn = std::max(0, m_model->columnCount() - 1);
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const auto wanted = rowOf.find(m_model->key(row));
        if (wanted == rowOf.end())
            continue;
        wanted.value() = row;
        int end = row;
        while (end + 1 < rows) {
            const auto next = rowOf.find(m_model->key(end + 1));
            if (next == rowOf.end())
                break;
            next.value() = ++end;
        }
        lines.append(QItemSelectionRange(m_model->index(row, 0), m_model->index(end, lastColumn)));
        row = end;
    }
    int last = -1;
    for (auto key = keys.crbegin(); key != keys.crend() && last < 0; ++key)
        last = rowOf.value(*key, -1);
    const int focused = selectedRow();
    const bool focusedKept = focused >= 0 && rowOf.contains(m_model->key(focused));
    if (!focusedKept && last >= 0)
        m_selection->setCurrentIndex(m_model->index(last, 0), QItemSelectionModel::NoUpdate);
    m_selection->select(lines, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QStringList FilerList::selectedKeysFromLast() const
{
    QStringList keys;
    for (int row : selectedRowsFromLast())
        keys << m_model->key(row);
    return keys;
}

QList<int> FilerList::selectedRowsFromLast() const
{
    QList<int> rows;
    for (int row = m_model->rowCount() - 1; row >= 0; --row) {
        if (m_selection->isRowSelected(row, QModelIndex()))
            rows << row;
    }
    return rows;
}

int FilerList::itemCount() const { return m_model->rowCount(); }

bool FilerList::itemSelected(int index) const { return m_selection->isRowSelected(index - 1, QModelIndex()); }

} // namespace zym
