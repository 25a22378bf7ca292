// MailboxMarks: clearing the current mailbox's import marks, so that the agent's next import looks at the whole mailbox again.
#pragma once

// Sets the four last-imported marks (entry ids and message times of Inbox and Sent Items) of
// gnMailboxID's zmtMailbox row to Null; with fShowMsg then shows "*** Flags Updated ***".
void Mailbox_ResetLastImported(bool fShowMsg);
