// RunChecks: the new-mail and filing-needed answers a run asks for before it imports or files.
#pragma once

#include <QtGlobal>

// The filing-needed flag lives between runs in "Status" FilingNeededYN of the agent's own
// "ZymAgent.Ini" ("YES" or "NO"); one program folder has one flag, which tells about the mailbox
// of the run that wrote it last.

// Writes "YES" or "NO".
void FilingNeeded_Set(bool fYes);
// Writes "YES" while the run's mailbox (gnMailboxID) has e-mails ready to file (FiledStatusID 1
// in the e-mail data file), else "NO" (in debug mode "No filing needed for MailboxID: <id>!!" is
// shown first). A count that fails is reported and leaves the flag as it was.
void FilingNeeded_Update();
// False only when the flag reads exactly "NO" and the "FilingNeeded" keyword was not given; a
// missing key, "No" or "YES" mean filing is needed.
bool FilingNeeded_Get();

// Whether the mailbox may have new mail to import. Until the comparison with the import's marks is
// built in, the answer is yes whenever a mailbox is given: the import reads each folder only down to
// the message it took last time, so a run without new mail imports nothing. No for mailbox 0
// ("zGetf_fNewMailYN():- No Mailbox ID!!!! New Mail Check Cancelled!"), unless the
// "ImportNeeded" keyword was given.
bool zGetf_fNewMailYN(qint32 mailboxId, bool fInbound);
