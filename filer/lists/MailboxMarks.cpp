// MailboxMarks: the reset of the import marks.
#include "filer/lists/MailboxMarks.h"

#include "common/Messages.h"
#include "common/ProgramState.h"
#include "common/SqlExecute.h"

// Clears the marks in a single UPDATE, so that the four change together, on the row gnMailboxID
// names at the time of the call; the caller has to set that global first.
void Mailbox_ResetLastImported(bool fShowMsg)
{
    DB_Email_Execute(QStringLiteral("UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = NULL, "
                                    "LastImportedMsgEntryID_SentItems = NULL, LastImported_MsgDateTime_Inbox = NULL, "
                                    "LastImported_MsgDateTime_SentItems = NULL WHERE MailboxID = ?"),
                     {gnMailboxID});
    if (fShowMsg)
        ShowInformation(QStringLiteral("*** Flags Updated ***"));
}
