// FilerList: the filing screen's multi-purpose list without its widget: its lines, columns, focused line and selection.
#pragma once

#include "common/ItemList.h"
#include "filer/lists/FilerListModel.h"

#include <QItemSelectionModel>

#include <memory>

namespace zym {

// The view shows model() and uses selection() as its own selection model, so the list logic and
// the widget see one selection. The selected lines, which actions on the selection walk, are its
// selected rows. The list's "selected item", which single-e-mail operations read, is always one of
// them: the focused line (the selection model's current line) when it is selected, else the last
// selected line; none when no line is selected, wherever the focus stands. Lines are numbered from
// 0 here and from 1 through the ItemList interface.
class FilerList : public ItemList {
public:
    FilerList();
    ~FilerList() override;
    FilerList(const FilerList &) = delete;
    FilerList &operator=(const FilerList &) = delete;

    FilerListModel &model() { return *m_model; }
    const FilerListModel &model() const { return *m_model; }
    QItemSelectionModel &selection() { return *m_selection; }

    int rowCount() const { return m_model->rowCount(); }

    // The selected item (see above), -1 when no line is selected; its key, empty then.
    int selectedRow() const;
    QString selectedKey() const;
    // Makes the line the focused and only selected one.
    void selectOnly(int row);
    // Selects exactly the lines with those keys (keys without a line are passed over); the focused
    // line stays when it is one of them, else the last of them becomes the focused line.
    void selectKeys(const QStringList &keys);
    // The keys of the selected lines, from the last line to the first.
    QStringList selectedKeysFromLast() const;
    // The numbers of the selected lines, from the last to the first.
    QList<int> selectedRowsFromLast() const;

    int itemCount() const override;
    bool itemSelected(int index) const override;

private:
    std::unique_ptr<FilerListModel> m_model;
    std::unique_ptr<QItemSelectionModel> m_selection;
};

} // namespace zym
