// MailFolderCreate: a folder in a mailbox's store for a mailbox id alone, over the shared three-level folder routines.
#pragma once

#include "agent/core/MailboxOpen.h"
#include "common/mail/MailStoreAccess.h"

#include <QString>
#include <QtGlobal>

// The existence test and the creation of a folder named by up to three levels
// (emGetf_FolderExistsYN, emMessages_ImportFolder_One_Folder_Add and _Create) are the shared ones
// (common/mail/MailStoreAccess.h).

// Creates a folder in the mailbox's store, for a mailbox id alone, through its session
// (emGetf_Session2).
void emMailbox_Folder_Create(qint32 mailboxId, const QString &level1, const QString &level2, const QString &level3);
