// QtFilerRecordRoutines: each routine handed to the part of the filer that holds it.
#include "filer/screen/QtFilerRecordRoutines.h"

#include "filer/options/OptionsActions.h"
#include "filer/records/GroupMethods.h"
#include "filer/records/NewRecordMarks.h"

namespace zym {

void QtFilerRecordRoutines::Update_PrimaryGroupID(qint32 companyId, qint32 groupId)
{
    Group_UpdatePrimaryGroups(companyId, groupId);
}

void QtFilerRecordRoutines::zCheckAndSetAllocations(bool confirm) { ::zCheckAndSetAllocations(confirm); }

void QtFilerRecordRoutines::zNewRecords_TakeAwayStray() { zym::zNewRecords_TakeAwayStray(); }

} // namespace zym
