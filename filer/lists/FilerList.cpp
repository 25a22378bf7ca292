// FilerList: the list's model and its one selection.
#include "filer/lists/FilerList.h"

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
    return current.isValid() ? current.row() : -1;
}

QString FilerList::selectedKey() const { return m_model->key(selectedRow()); }

void FilerList::selectOnly(int row)
{
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    m_selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

int FilerList::itemCount() const { return m_model->rowCount(); }

bool FilerList::itemSelected(int index) const { return m_selection->isRowSelected(index - 1, QModelIndex()); }

} // namespace zym
