// QtRecordDialogs: the record dialogs the filing screen's lists open, as the program shows them.
#pragma once

#include "filer/lists/RecordDialogs.h"

namespace zym {

// The mailbox dialog opens without waiting, the user dialog modally, over the main window; the
// dialogs still to be built are reported as not available yet.
class QtRecordDialogs : public RecordDialogs {
public:
    void show(RecordDialog dialog, bool modal) override;
};

} // namespace zym
