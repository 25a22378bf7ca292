// EmailListMethods: shortcuts on the e-mail list's filter state.
#pragma once

#include <QtGlobal>

#include <functional>

// Removes the company, contact, job, mailbox and user filters of the e-mail list (all back to 0).
// The age box and the search text are the callers' business.
void emList_Filters_Clear();

// The "Email List" buttons of the company and job dialogs: the filing screen's list switches to the
// filed e-mails, both directions, of the last prmGetf_RecordEmailListDays days, sorted by their sent
// time, of the company gnCurCompanyID (the company argument is not read: the company dialog passes
// gnCurCompanyID itself, and the job dialog's list follows the company its opening left there), the
// contact and the job. Folder-edit mode, which would hide that list, ends. The search text is
// emptied, the calling dialog closed through closeCaller (which saves it unless it was cancelled),
// and then the list reloaded and its labels refreshed.
void emList_Show_CoJob(const std::function<void()> &closeCaller, qint32 companyId, qint32 contactId, qint32 jobId);
