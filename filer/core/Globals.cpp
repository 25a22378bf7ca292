// Globals: the program-start values of the filer's run-wide state.
#include "filer/core/Globals.h"

namespace zym {

// The values must match the initialisers in Globals.h and ProgramState.h. A variable added there
// needs its line here too, or its value would carry over from one test case to the next.
void clearFilerGlobals()
{
    gnUserIDNo = 0;
    gsUserID.clear();
    gnUserLevelID = 0;
    // With 0 here, zSetUpData refuses to run until a log-on has filled it again.
    gnMailboxID = 0;
    gnCompanyID = 0;
    gfSettingsPasswordGivenYN = false;

    // Only the path texts are emptied; nothing here closes a data file.
    gsTempDBFile.clear();
    gsDataFile.clear();
    gsEmailDataFile.clear();

    gfDebugModeYN = false;
    gfLoggingYN = false;
    gsLogFile.clear();
    gnErrorCount = 0;
    gfFirstRunYN = false;
    gfActivateStaffGroupYN = false;
    gfUseDescriptorInFileNameYN = false;
    gfOptionsChangedYN = false;
    gfFilingNeededYN = false;

    gnListMode = 0;
    gfRefreshListYN = false;
    gnSelInOutID = 0;
    gnSelFiledStatusID = 0;
    gfSortAscYN = false;
    gsSortOrder.clear();
    gsSortField.clear();
    gnFilter_CompanyContactID = 0;
    gnFilter_CompanyID = 0;
    gnFilter_JobID = 0;
    gnFilter_UserIDNo = 0;
    gnFilter_MailboxID = 0;
    gnFilter_AgeDays = 0;
    gnTreeMode = 0;
    gfFolderEditModeYN = false;
    gnGroupID_Client = 0;
    gnGroupID_Supplier = 0;
    gnGroupID_Prospect = 0;
    // Resets the count alone, not the rows of the work list.
    gnPendingAllocations = 0;

    gnCurEmailID = 0;
    gnCurCompanyID = 0;
    gnCurCompanyContactID = 0;
    gnCurJobID = 0;

    gnEditMode = 0;
    gnEditMailboxID = 0;
    gnEditMailboxGroupID = 0;
    gnEditUserIDNo = 0;
    gnEditGroupID = 0;
    gnEditStaffGroupID = 0;
    gfCancelledYN = false;
    gfNewRecordDiscardedYN = false;
    gsEditCompanyName.clear();
    gsEditJobNo.clear();
    gsEditJobName.clear();
    gsNewContactEmail.clear();
    gsNewContactLastName.clear();
    gsNewContactFirstName.clear();
    gsEmailSubjectForFilename.clear();
    gsHelpOverviewText.clear();

    // The start-up sets these keys only once, so code that needs them after a reset must fill them
    // again.
    gsImgFolder.clear();
    gsImgSelected.clear();
    gsImgDrag.clear();
    gsImgNode.clear();
}

} // namespace zym
