// SourceSelectors: the two selectors' entries and their bold mark.
#include "filer/screen/SourceSelectors.h"

#include "filer/screen/ImageList.h"
#include "filer/screen/frmFiler.h"

#include "filer/lists/FilerGets.h"
#include "filer/lists/ScreenRules.h"

#include <QTreeWidget>

#include <algorithm>

namespace {

// addEntry stores the key under this role in column 0 and selectorKey reads it from there; the two
// have to agree.
constexpr int kKeyRole = Qt::UserRole;

// Constructing the item with the selector as parent appends it and gives the selector ownership.
// The number becomes the key: 3 with the prefix "Key" is stored as "Key3".
QTreeWidgetItem *addEntry(QTreeWidget *selector, const zym::SelectorEntry &entry)
{
    auto *item = new QTreeWidgetItem(selector, {QString::fromLatin1(entry.caption)});
    item->setData(0, kKeyRole, Getx_NodeKey(entry.number, QLatin1String(zym::kSelectorKeyPrefix)));
    return item;
}

// Goes through all the entries, so the former mark is taken off in the same pass that sets the new
// one. An empty key matches no entry and leaves them all in normal weight.
void markSelected(QTreeWidget *selector, const QString &selectedKey)
{
    for (int i = 0; i < selector->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = selector->topLevelItem(i);
        QFont font = item->font(0);
        font.setBold(selectorKey(item) == selectedKey);
        item->setFont(0, font);
        item->setForeground(0, QBrush(Qt::black));
    }
}

QTreeWidgetItem *selectedEntry(const QTreeWidget *selector)
{
    const QList<QTreeWidgetItem *> selected = selector->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

} // namespace

QString selectorKey(const QTreeWidgetItem *item) { return item ? item->data(0, kKeyRole).toString() : QString(); }

// Each of the two builders below selects and marks its own first entry, so they do not depend on
// each other.
void Filer_BuildTreeSOURCE_Selectors(frmFiler &form, const QString &imageKey)
{
    Filer_BuildTreeSOURCE_TreeView0(form, imageKey);
    Filer_BuildTreeSOURCE_ListView2(form);
}

void Filer_BuildTreeSOURCE_TreeView0(frmFiler &form, const QString &imageKey)
{
    QTreeWidget *tree = form.TreeView0();
    // clear() deletes the old items, so pointers to them must not be kept across a rebuild.
    tree->clear();
    const QIcon image = form.ImageList1()->image(imageKey);
    for (const zym::SelectorEntry &entry : zym::kDirectionEntries)
        addEntry(tree, entry)->setIcon(0, image);
    // Select first, then mark: the bold call works from the selected entry.
    tree->setCurrentItem(tree->topLevelItem(0));
    Filer_TreeView0_SetBold(form);
}

void Filer_BuildTreeSOURCE_ListView2(frmFiler &form)
{
    QTreeWidget *list = form.ListView2();
    list->clear();
    list->setHeaderLabels({QStringLiteral("CAT")});
    // The column gets the larger of the two widths, measured in bold because the marked entry is
    // drawn so. At 96 dots per inch 1750 twips are about 117 pixels; if the bold caption needs
    // 130, the column is 130 wide.
    list->setColumnWidth(0, std::max(form.twipsToPixels(1750), form.boldTextWidth(QStringLiteral("Allocated Not Filed"))));
    for (const zym::SelectorEntry &entry : zym::kStatusEntries)
        addEntry(list, entry);
    list->setCurrentItem(list->topLevelItem(0));
    Filer_ListView2_SetBold(form);
}

// With nothing selected the key is empty, so the bold mark disappears from all entries, unlike in
// the status selector below.
void Filer_TreeView0_SetBold(frmFiler &form)
{
    markSelected(form.TreeView0(), selectorKey(selectedEntry(form.TreeView0())));
}

void Filer_ListView2_SetBold(frmFiler &form)
{
    // Without this test an empty selection would wipe the mark; with it, the last marked status
    // stays bold.
    if (const QTreeWidgetItem *selected = selectedEntry(form.ListView2()))
        markSelected(form.ListView2(), selectorKey(selected));
}
