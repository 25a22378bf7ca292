// FilingForm: what the allocation, the tree clicks and the actions on selected e-mails work on: the filing screen's list, its two folder trees and its boxes.
#pragma once

#include "filer/lists/DestTree.h"
#include "filer/lists/ListForm.h"

namespace zym {

class KeyedTree;

// The filing screen implements this; tests pass a plain object over in-memory trees. The list is
// ListView1 (its focused line and its selected lines), the trees TreeView2 and TreeView3.
class FilingForm : public ListForm, public FolderSearchBox {
public:
    virtual KeyedTree &destinationTree() const = 0; // TreeView2
    virtual KeyedTree &favouritesTree() const = 0;  // TreeView3
};

} // namespace zym
