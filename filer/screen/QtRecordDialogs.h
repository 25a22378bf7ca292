// QtRecordDialogs: the record dialogs the filing screen's lists open, as the program shows them.
#pragma once

#include "filer/lists/RecordDialogs.h"

namespace zym {

// Each dialog opens over the main window, modally (returning once it has closed) or without waiting
// as the caller asks; the e-mail dialog always opens without waiting, one at a time.
class QtRecordDialogs : public RecordDialogs {
public:
    void show(RecordDialog dialog, bool modal) override;
};

} // namespace zym
