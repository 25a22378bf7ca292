// EmailListMethods: shortcuts on the e-mail list's filter state.
#pragma once

#include <QtGlobal>

#include <functional>

// Removes the company, contact, job, mailbox and user filters of the e-mail list (all back to 0).
// The age box and the search text are the callers' business.
void emList_Filters_Clear();

// The "Email List" buttons of the company and job dialogs. closeCaller closes the calling dialog
// first, saving it, and answers whether it closed: one that stays open (its save refused) leaves the
// screen as it is. Then the filing screen's list switches to the filed e-mails, both directions, of
// the last prmGetf_RecordEmailListDays days, sorted by their sent time, of the company
// gnCurCompanyID holds once the dialog has closed (the company argument is not read: the company
// dialog passes gnCurCompanyID itself, and the job dialog's list follows the company its opening
// left there), the contact and the job. Folder-edit mode, which would hide that list, ends. The
// search text is emptied, and the list reloaded and its labels refreshed. The switch is a screen
// move of a dialog (zMoveScreenAfterDialog): a click that opened the dialog to allocate e-mails to
// its new record allocates them first.
void emList_Show_CoJob(const std::function<bool()> &closeCaller, qint32 companyId, qint32 contactId, qint32 jobId);
