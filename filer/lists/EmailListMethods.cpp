// EmailListMethods: the list filter shortcuts, and the filed e-mails of one company or job.
#include "filer/lists/EmailListMethods.h"

#include "filer/lists/FilingScreenLink.h"
#include "filer/lists/RecordLists.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"

void emList_Filters_Clear()
{
    gnFilter_CompanyContactID = 0;
    gnFilter_CompanyID = 0;
    gnFilter_JobID = 0;
    gnFilter_MailboxID = 0;
    gnFilter_UserIDNo = 0;
}

void emList_Show_CoJob(const std::function<bool()> &closeCaller, qint32 /*companyId*/, qint32 contactId, qint32 jobId)
{
    // The dialog closes first, saving its record: one whose save was refused stays open with the
    // user's values, and the screen stays as it is. A dialog opened to allocate the selected e-mails
    // to its new record has that done before the list moves on (zMoveScreenAfterDialog).
    if (closeCaller && !closeCaller())
        return;
    const qint32 companyId = gnCurCompanyID;
    zym::zMoveScreenAfterDialog([companyId, contactId, jobId] {
        constexpr qint32 kEmailList = 1;
        constexpr qint32 kFiled = 2;
        constexpr qint32 kBothDirections = 0;

        gnFilter_JobID = jobId;
        gnFilter_CompanyContactID = contactId;
        gnFilter_CompanyID = companyId;
        gnListMode = kEmailList;
        gsSortField = Filer_ListView1_SortField(1, kEmailList);
        gnSelFiledStatusID = kFiled;
        gnSelInOutID = kBothDirections;
        gnFilter_AgeDays = prmGetf_RecordEmailListDays();
        // Folder-edit mode hides the list this is about to show (and the Filed status hides the
        // folders), so the screen leaves the mode; zSetLabels below puts its captions back.
        gfFolderEditModeYN = false;

        zym::FilingScreenLink &screen = zym::FilingScreenLink::current();
        screen.selectFiledStatus(kFiled);
        screen.setAgeDaysFiled(QString::number(gnFilter_AgeDays));
        screen.setSearchText(QString());
        screen.zListView1_Refresh1(gnSelInOutID, gnSelFiledStatusID);
        screen.zSetLabels();
    });
}
