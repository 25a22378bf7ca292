// FilingParams: the mailbox-group choices and the mailbox cut-off date that filing reads.
#pragma once

#include "common/DocumentFolders.h"
#include "common/ParamSwitches.h"

#include <QDateTime>
#include <QString>

// The Param switches (common/ParamSwitches.h) and the names of the folders inside a document
// folder (common/DocumentFolders.h) are the shared ones.

// zmtMailbox.EmailActionLink_StartDate of the mailbox (e-mail data file): today less 15 days, at
// midnight, when the field is Null; the zero date when no row has that id or on a reported failure.
QDateTime prmGetf_EmailActionLink_StartDate(qint32 mailboxId);

// A mailbox's own choice for one group (zmtMailboxGroup of the e-mail data file, read afresh):
//   mailbox 0 or no row for the mailbox and group   off
//   a row whose field is Null                       FileToOutlookYN on, FileToGroupLevelYN off
//   a row with a value                              on unless it is 0
// A failure is reported and reads as off.
bool prmGetf_MailboxGroup_FileToOutlookYN(qint32 mailboxId, qint32 groupId);
bool prmGetf_MailboxGroup_FileToGroupLevelYN(qint32 mailboxId, qint32 groupId);
