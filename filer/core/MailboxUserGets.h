// MailboxUserGets: a mailbox's store name, the current mailbox, and the logged-on user's level and id.
#pragma once

#include "common/CurrentUser.h"
#include "common/MailboxSettings.h"
#include "common/RecordHelpers.h"

#include <QString>
#include <QVariant>

// The zmtMailbox readers (prmGetf_Mailbox_FieldValue2, Get_ParamMB) and the mailbox getters
// (prmGetf_MailboxName, prmGetf_OutlookPSTFile, prmGetf_MailboxPassword) are the shared ones
// (common/MailboxSettings.h).

// The EmailStore field of a mailbox through Getf_Find_DB on the e-mail file, empty when missing.
QString prmGetf_EmailStore(qint32 mailboxId);

qint32 Get_MailboxID(); // gnMailboxID

// Getf_Find_MailboxDB (common/RecordHelpers.h), Get_UserIDNo and zUser_Load (common/CurrentUser.h)
// are the shared ones.
qint32 Get_UserIDLEvelID(); // gnUserLevelID
QString Get_UserID();       // gsUserID

namespace zym {

// Forgets the current user (tests start each case from the program-start state).
void clearFilerUserCache();

} // namespace zym
