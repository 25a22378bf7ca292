// RecordingDialogs: the record dialogs for tests: each dialog asked for is recorded with its modality, none is shown.
#pragma once

#include "filer/lists/RecordDialogs.h"

#include <QList>

#include <utility>

namespace zym::test {

class RecordingDialogs : public RecordDialogs {
public:
    void show(RecordDialog dialog, bool modal) override { shown << std::make_pair(dialog, modal); }
    QList<std::pair<RecordDialog, bool>> shown;
};

} // namespace zym::test
