// ListMenu: the View entries' list choices.
#include "filer/lists/ListMenu.h"

#include "filer/lists/EmailListMethods.h"
#include "filer/lists/RecordLists.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/SettingsLock.h"

#include <QString>

// Sets the global list state for a chosen View entry and leaves the loading to the caller. Both
// functions write the same mode and sort globals, so the last choice holds.
bool Filer_ChooseRecordList(const zym::RecordListMenuEntry &entry)
{
    if (entry.locked && !Getf_SettingsPasswordOK())
        return false;
    gnListMode = entry.listType;
    gsSortField = QLatin1String(entry.sortField);
    if (entry.listType == 5)
        gnCurCompanyID = 0;
    return true;
}

void Filer_ChooseEmailList()
{
    emList_Filters_Clear();
    gnListMode = 1;
    // Column 1 of list type 1 gives EmailSentDateTime without a look at the column table.
    gsSortField = Filer_ListView1_SortField(1, 1);
    gnSelFiledStatusID = 3;
    gnSelInOutID = 0;
    gnFilter_AgeDays = prmGetf_FilterAgeDays();
}
