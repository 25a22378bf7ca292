// CrmFiling: the CRM action of a filed e-mail: its Action row with addressees and files, or the link to the action it came from.
#pragma once

#include <QtGlobal>

// The ActionID now linked to the e-mail; 0 when nothing was appended or linked (the e-mail has an
// ActionID already, no row has the id, or the append failed). The Action row, its
// ActionCompanyContact and ActionFile rows and the e-mail's ActionID are written together or not
// at all, so a rerun never adds a second action.
qint64 ActionLog_Append(qint32 emailId, qint32 recordNo, qint32 recCount);
