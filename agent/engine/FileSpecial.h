// FileSpecial: putting away junk, personal and internal e-mails: their mail-store folders, holding files and rows.
#pragma once

#include "agent/engine/FilingRequest.h"

#include <QString>
#include <QtGlobal>

// Each returns true when the message was moved into its folder. Junk and personal e-mails then
// lose their holding-area files and their Email row with its EmailFile and EmailCompanyContact
// rows; so do they when no folder of their kind is set up, their message staying where it is in
// the mail store. Only the e-mail's own files go, known by their bytes (EmailFileProof); a file
// put in the place of one is left and said. When a move is not confirmed nothing is deleted and
// false comes back.
bool emFileIt_One_Discard(zym::FilingRequest &request);
bool emFileIt_One_Personal(zym::FilingRequest &request);
// Internal mail only moves; its row and files stay for the rest of the filing.
bool emFileIt_One_Internal(zym::FilingRequest &request);

// Deletes the e-mail's attachment files (its EmailFile names) from its holding folder, each only
// when it holds that attachment's bytes; messageFile is the e-mail's message file, which tells an
// attachment imported before its bytes were recorded.
void emFileIt_Attachments_Delete(qint32 emailId, bool inbound, qint32 mailboxId, const QString &messageFile);

// Deletes the Email row with its EmailFile and EmailCompanyContact rows, all or nothing.
bool Email_DeleteWithChildren(qint32 emailId);

// Whether path (a file) lies inside the mailbox's holding area root.
bool pathInsideHoldingArea(const QString &path);
