// SourceSelectors: filling the filing screen's direction selector (TreeView0) and status selector (ListView2), and their bold mark.
#pragma once

#include <QString>

class frmFiler;
class QTreeWidgetItem;

// Fills TreeView0 with ImageKey as its nodes' picture, then ListView2; the screen's opening calls
// it once.
void Filer_BuildTreeSOURCE_Selectors(frmFiler &form, const QString &imageKey);
// Clears and fills TreeView0: "Both", "Inbox", "Sent Items" (keys "Key0", "Key1", "Key2"), "Both"
// selected and marked.
void Filer_BuildTreeSOURCE_TreeView0(frmFiler &form, const QString &imageKey);
// Clears ListView2's entries and fills it under a "CAT" column: "Not Allocated", "Allocated Not
// Filed", "Filed" (keys "Key3", "Key1", "Key2"), "Not Allocated" selected and marked.
void Filer_BuildTreeSOURCE_ListView2(frmFiler &form);
// Shows the selected entry in bold and every other in normal weight, all in black; with no
// selected entry in ListView2 nothing changes.
void Filer_TreeView0_SetBold(frmFiler &form);
void Filer_ListView2_SetBold(frmFiler &form);

// The key of a selector entry (its item data); empty for none.
QString selectorKey(const QTreeWidgetItem *item);
