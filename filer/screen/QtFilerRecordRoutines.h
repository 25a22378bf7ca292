// QtFilerRecordRoutines: the record and utility routines of the filer's dialogs, as the program's start-up and set-up call them.
#pragma once

#include "filer/core/FilerRecordRoutines.h"

namespace zym {

class QtFilerRecordRoutines : public FilerRecordRoutines {
public:
    void Update_PrimaryGroupID(qint32 companyId, qint32 groupId) override;
    void zCheckAndSetAllocations(bool confirm) override;
    void zNewRecords_TakeAwayStray() override;
};

} // namespace zym
