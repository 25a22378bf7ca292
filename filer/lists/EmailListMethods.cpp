// EmailListMethods: the list filter shortcuts.
#include "filer/lists/EmailListMethods.h"

#include "filer/core/Globals.h"

void emList_Filters_Clear()
{
    gnFilter_CompanyContactID = 0;
    gnFilter_CompanyID = 0;
    gnFilter_JobID = 0;
    gnFilter_MailboxID = 0;
    gnFilter_UserIDNo = 0;
}
