// MailStoreChecks: whether the filer reaches the mail store, the creation of a mailbox's filing folders, and what the default mail profile says.
#pragma once

#include "filer/core/FilerMailStoreChecks.h"
#include "platform/base/Result.h"

#include <QtGlobal>

// Whether a mail-store session object can be made; the mail-store layer is part of the program,
// so it always can.
zym::Status emTest_SessionObject();

// Whether a session for the mailbox is obtained (emGetf_Session2): the kept one once the filer
// has one, else a fresh log-on, whose failure is reported by the log-on.
bool emTest_MailboxLink(qint32 mailboxId);
// The same, after the session object check.
bool emTest_RDOSession(qint32 mailboxId);
// The link test of the current mailbox: "*** Outlink Link Test for mailbox Successful! ***" in an
// information box, or "Outlook failed to start for Mailbox ID n!" through ShowErr.
void emTest_OutlookLink();

// Logs on with the default mail profile and reads its user name, its mailbox store's name and
// server, and the folder of a personal-folder store. A failed log-on is reported as
// "RDO Session Logon Failed!" and what could be read is kept; true.
bool emGetf_OutlookSettings(zym::OutlookSettings &settings);

// Creates the mailbox's filing folders in its store, each when missing: the received-mail and
// sent-mail roots at the top, and the personal folders for received and sent mail below the junk
// folder (or at the top when it has no name). A folder that cannot be made stays missing without
// a message. False when the mailbox has no session (its log-on has said why).
bool emMessages_ImportFolders_Create(qint32 mailboxId);
