// EmailList: the workstation's copy of the e-mail list (yyEmail_List): its load from Email, row removal, contact setting and automatic allocation.
#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

// Saves the pending allocations first (emChanges_Save), then fills yyEmail_List from Email with
// each e-mail's contact's company, job number and direction name. With an e-mail id only that
// e-mail is reloaded, whatever its status, and only once its allocation is saved (else -9: it
// would be lost). Otherwise the list is loaded for the status selection (2: filed or without
// status, sent between from and to, both midnight and inclusive; any other: not allocated and ready
// to file, of any age), the company, the mailbox, the search text (found in the body, subject or
// address as it is typed, case not significant) and one of the filters gnFilter_JobID,
// gnFilter_CompanyContactID, gnFilter_MailboxID (in that order of precedence); where the save
// failed, the rows still marked changed (fUpdatedYN) stay as they are, and only they. The rows, and
// the note of what their e-mails hold (emList_LoadedTake), come from one reading of Email in one
// transaction: a load that another program's write keeps from the files past the wait is made
// again a few times, and after the last try the list keeps the rows of the last load (reported).
// Every value is bound. The rows inserted, or -9 after a reported failure.
qint64 emList_LOAD(const QString &searchText, qint32 companyId, qint32 statusSelection, qint32 emailId,
                   qint32 mailboxId, const QDate &from, const QDate &to);

// Reloads that e-mail's row from Email (none when it is gone), and notes what it holds as loaded;
// saves nothing first. The rows inserted, or -9 after a reported failure.
qint64 emList_LoadOne(qint32 emailId);

// Gives the list the column of the agent's filing note (FilingNote) where a work file made before
// it lacks it: the list keeps the note as it loaded it, so that filling the screen's list reads the
// work file alone. False after a reported failure.
bool emList_FilingNoteColumnMake();

// Removes that e-mail's row from the list; 0 removes every row. What the workstation noted it knew
// of the e-mail (yyEmail_Loaded) goes with one row, and stays when every row goes.
void emList_DeleteOne(qint32 emailId);

// Sets the contact of the e-mail's row (and its company when companyId is not 0) and marks the row
// changed; nothing unless both the e-mail and the contact id are set. Email itself is not touched.
void emList_SetContact(qint32 emailId, qint32 companyId, qint32 contactId);

// Marks every not-allocated e-mail of the list that has a contact (and a job, when it files to its
// job) ready to file, first in Email, then in the list. An e-mail that has been filed meanwhile
// is left as it is in both.
void emList_AutoAllocate();
