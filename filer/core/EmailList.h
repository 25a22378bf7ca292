// EmailList: the workstation's copy of the e-mail list (yyEmail_List): its load from Email, row removal, contact setting and automatic allocation.
#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

// Saves the pending allocations first (emChanges_Save): every reload of the list, whole or of one
// row, replaces rows from Email, and an allocation not yet copied there would be lost; when they
// cannot be saved (reported) nothing is reloaded and the result is -9. Then fills
// yyEmail_List from Email in one statement across the files, with each e-mail's contact's
// company, job number and direction name. With an e-mail id only that e-mail is reloaded, whatever
// its status; otherwise the list is emptied and loaded for the status selection (2: filed or
// without status, sent between from and to, both midnight and inclusive; any other: not allocated
// and ready to file, of any age), the company, the mailbox, the search text (found in the body,
// subject or address as it is typed, case not significant) and one of the filters gnFilter_JobID,
// gnFilter_CompanyContactID, gnFilter_MailboxID (in that order of precedence). Every value is
// bound. The rows inserted, or -9 after a reported failure.
qint64 emList_LOAD(const QString &searchText, qint32 companyId, qint32 statusSelection, qint32 emailId,
                   qint32 mailboxId, const QDate &from, const QDate &to);

// Reloads that e-mail's row from Email (none when it is gone), and notes what it holds as loaded;
// saves nothing first. The rows inserted, or -9 after a reported failure.
qint64 emList_LoadOne(qint32 emailId);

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
