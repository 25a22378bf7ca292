// JobMethods: a new job and its number, opened in the job dialog.
#pragma once

#include <QtGlobal>

// Creates a job for the client company (none for 0), with status 2 (open), today's date as its
// StartDate and, when the Param AutoJobNoYN is on, the next job number: one more than the highest
// number any job's JobNo begins with (1 for the first), compared as numbers, so "10" follows "9".
// The row and its number are written under one lock, so two workstations never take the same
// number, and noted in the work file as that write left it (NewRecordMarks.h). The job dialog is
// then shown modally on it in mode 1 (Cancel takes it away again while it is so); gnEditMode
// is 2 again afterwards. Returns the job's id, also left in gnCurJobID (0 after a reported failure,
// and no dialog). The caller reads gfNewRecordDiscardedYN, and gsEditJobNo and gsEditJobName when
// the dialog was saved.
qint32 Job_AddNew(qint32 companyId);
