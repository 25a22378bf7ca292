// RunChecks: the new-mail and filing-needed answers a run asks for before it imports or files.
#pragma once

#include <QtGlobal>

// The filing-needed flag lives between runs in "Status" FilingNeededYN of the agent's own
// "ZymAgent.Ini" ("YES" or "NO"); one program folder has one flag, which tells about the mailbox
// of the run that wrote it last.

namespace zym {

// While it lives, the run holds the flag: what FilingNeeded_Set and FilingNeeded_Update give is
// kept for the run (FilingNeeded_Get answers from it) and the last of it is written when the hold
// ends, once; a value the file holds already is not written again. A run that sets "YES" before
// its filing pass and "NO" after it leaves the file untouched, as it was. A run killed on its way
// leaves the flag it found, which the next filing pass recomputes before it reads it.
class FilingNeededHeld {
public:
    FilingNeededHeld();
    ~FilingNeededHeld();
    FilingNeededHeld(const FilingNeededHeld &) = delete;
    FilingNeededHeld &operator=(const FilingNeededHeld &) = delete;
};

} // namespace zym

// Writes "YES" or "NO" (kept for the run while it holds the flag).
void FilingNeeded_Set(bool fYes);
// Writes "YES" while the run's mailbox (gnMailboxID) has e-mails ready to file (FiledStatusID 1
// in the e-mail data file), else "NO" (in debug mode "No filing needed for MailboxID: <id>!!" is
// shown first). A count that fails is reported and leaves the flag as it was.
void FilingNeeded_Update();
// False only when the flag reads exactly "NO" and the "FilingNeeded" keyword was not given; a
// missing key, "No" or "YES" mean filing is needed.
bool FilingNeeded_Get();

// Whether the mailbox has mail to import: the hold folder's and Sent Items' newest messages are
// compared each with the mark the import left for that folder, and Inbox mail waiting to be
// gathered into a separate hold folder counts as new. When both folders are empty the answer is
// no; when nothing is new it is no only while the mailbox's latest e-mail was sent today within
// the last 120 minutes. A check that fails is reported twice and answers yes. No for mailbox 0
// ("zGetf_fNewMailYN():- No Mailbox ID!!!! New Mail Check Cancelled!") or without a session.
// The "ImportNeeded" keyword makes every answer yes. It needs the mail store, so it is defined in
// the engine library (agent/engine/NewMailCheck.cpp): a program that calls it links zym_agent_engine.
bool zGetf_fNewMailYN(qint32 mailboxId, bool fInbound);
// The check's statement for the mailbox's latest e-mail (one parameter, the mailbox id). It reads
// the table from its end, as the latest e-mail is among the last rows, and never through the
// filing index, which would read every e-mail of the mailbox.
QString latestEmailOfMailboxSql();
