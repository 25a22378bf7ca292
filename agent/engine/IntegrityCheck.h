// IntegrityCheck: unfiling e-mails whose messages are still in the mailbox's Inbox or Sent Items.
#pragma once

#include <QString>
#include <QtGlobal>

// Walks the recent messages (created less than days before today, at most 200 per folder) of the
// top-level folder; an e-mail filed (status 2) whose message is there loses its Email row with
// its child rows, unless filing leaves its message in that very folder (filedMessageFolderPath).
// False after an error.
bool emCheck_Integrity_Folder(qint32 mailboxId, const QString &folderName, bool inbound, int days);

// emCheck_Integrity (EngineEntryPoints.h) asks the user for the number of days (30 offered); under
// AUTO nobody can answer, so the check is skipped with a log line.
