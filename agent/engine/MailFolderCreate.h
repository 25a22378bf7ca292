// MailFolderCreate: mail-store folders on a path of up to three levels below the store's top: the existence test and creation of the last level.
#pragma once

#include "agent/core/MailboxOpen.h"

#include <QString>
#include <QtGlobal>

// A path names the deepest non-empty level: level 1 empty names level 2 at the top (level 3 is
// then ignored); otherwise level 1, level 1 / level 2, or level 1 / level 2 / level 3. Names are
// matched without letter case and may hold any character ("/" and "." included): the mail layer
// stores them safely.

// True when the named folder can be reached; every failure, a null store included, is false.
bool emGetf_FolderExistsYN(const zym::mail::Store &store, const QString &level1, const QString &level2,
                           const QString &level3);

// Creates the named folder when the test says it is missing, one level at most: the folders above
// it must be there. A top-level folder is created only through the form (empty, name). Failures
// of the creation (a parent missing, an empty name) are dropped silently; callers learn the outcome
// by using the folder.
void emMessages_ImportFolder_One_Folder_Add(const zym::mail::Store &store, const QString &level1,
                                            const QString &level2, const QString &level3);

// The same in the mailbox's store (emGetf_FolderStore_2, which may replace the session in the
// caller's variable). storeName is accepted for the callers' sake; the store comes from the mailbox.
void emMessages_ImportFolder_One_Folder_Create(zym::SessionRef &session, const QString &storeName,
                                               const QString &level1, const QString &level2, const QString &level3,
                                               qint32 mailboxId);

// The same for a mailbox id alone, through its session (emGetf_Session2).
void emMailbox_Folder_Create(qint32 mailboxId, const QString &level1, const QString &level2, const QString &level3);
