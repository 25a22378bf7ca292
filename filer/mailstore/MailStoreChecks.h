// MailStoreChecks: whether the filer reaches the mail store, and what the default mail profile says.
#pragma once

#include "filer/core/FilerEntryPoints.h"
#include "platform/base/Result.h"

#include <QtGlobal>

// Whether a mail-store session object can be made; the mail-store layer is part of the program,
// so it always can.
zym::Status emTest_SessionObject();

// Whether the mailbox's store can be logged on to: its personal-folder store when the row names
// one, else the default mail profile. A failed log-on gives false quietly.
bool emTest_MailboxLink(qint32 mailboxId);
// The same, after the session object check.
bool emTest_RDOSession(qint32 mailboxId);

// Logs on with the default mail profile and reads its user name, its mailbox store's name and
// server, and the folder of a personal-folder store. A failed log-on is reported as
// "RDO Session Logon Failed!" and what could be read is kept; true.
bool emGetf_OutlookSettings(zym::OutlookSettings &settings);

// Creates the mailbox's filing folders in its store. This version creates none yet and gives true.
bool emMessages_ImportFolders_Create(qint32 mailboxId);
