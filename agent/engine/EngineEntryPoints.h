// EngineEntryPoints: the import, filing and integrity-check routines that a run of the agent calls.
#pragma once

#include "agent/core/MailboxOpen.h"

#include <QtGlobal>

// For now each of these logs that its work is not built into this agent yet and returns without
// touching the mailbox, the databases or the holding area: a run that asks for it completes, and
// nothing is marked imported or filed that was not.

// The import of new mail for the mailbox; with no session it takes the run's session or logs on
// one of its own.
void emEmails_Import_One(qint32 mailboxId, const zym::SessionRef &session = {});
// Files every e-mail of the mailbox that is ready to file.
void emFileIt_All(qint32 mailboxId);
// Files the one e-mail that the hand-off record "Vars.Ini" names.
void emFileIt_One_A();
// Compares the mailbox's recent messages with their e-mail records.
void emCheck_Integrity(qint32 mailboxId);
