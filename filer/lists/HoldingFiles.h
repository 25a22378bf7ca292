// HoldingFiles: clearing old files out of the mailboxes' holding folders.
#pragma once

#include <QtGlobal>

// The files older than days in a mailbox's inbound and then outbound holding folder
// (emGetf_HoldingFolder) are deleted, except every file an e-mail not yet filed still names (its
// message file or one of its attachment files), whatever its age: the agent files from there. Only
// the files directly in the folders are looked at. The status window shows "Deleting old Holding
// Files..." meanwhile. Fewer than zym::kHoldingFilesMinimumDays days is refused through ShowErr,
// since the import writes its files before the e-mail's row names them. Returns the number deleted;
// a file that cannot be deleted, or a failure to read the e-mails, is reported (nothing is deleted
// in a folder whose e-mails cannot be read).
qint64 zHoldingFiles_DeleteOld_One(qint32 mailboxId, qint32 days);
// The same for every zmtMailbox row, with "Deleting old Holding Files for Mailbox ID <id>..." per
// mailbox. Returns the number deleted.
qint64 zHoldingFiles_DeleteOld_All(qint32 days);

namespace zym {

inline constexpr qint32 kHoldingFilesMinimumDays = 1;

} // namespace zym
