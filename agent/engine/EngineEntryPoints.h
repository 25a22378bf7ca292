// EngineEntryPoints: the import, filing and integrity-check routines that a run of the agent calls.
#pragma once

#include "agent/core/MailboxOpen.h"

#include <QtGlobal>

// The import of new mail for the mailbox (ImportRun.h); with no session it takes the run's session
// or logs on one of its own. Prints one line of what it imported. False when it found nothing
// and changed nothing (ImportRunCounts::foundNothing).
bool emEmails_Import_One(qint32 mailboxId, const zym::SessionRef &session = {});
// Files every e-mail of the mailbox that is ready to file (FileAll.cpp); a row that cannot be read
// is reported and skipped, and the run's stop request is honoured between e-mails.
void emFileIt_All(qint32 mailboxId);
// Files the one e-mail that the hand-off record "Vars.Ini" in the program folder names
// (FilingRequest.cpp).
void emFileIt_One_A();
// Unfiles the e-mails whose messages are still in the Inbox or Sent Items (IntegrityCheck.cpp).
void emCheck_Integrity(qint32 mailboxId);
