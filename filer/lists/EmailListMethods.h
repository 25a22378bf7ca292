// EmailListMethods: shortcuts on the e-mail list's filter state.
#pragma once

// Removes the company, contact, job, mailbox and user filters of the e-mail list (all back to 0).
// The age box and the search text are the callers' business.
void emList_Filters_Clear();
