// HoldFolder: gathering Inbox mail into the hold folder before an import, and marking staged internal mail after it.
#pragma once

#include "agent/core/MailboxOpen.h"

#include <QDateTime>
#include <QString>

// Moves every Inbox message dated on or after the cut-off into the hold folder, which is created
// below the store's top when missing. Nothing happens when the hold folder is the Inbox.
void emMessages_MoveToHold(const QDateTime &cutOff, zym::SessionRef &session, const QString &storeName, qint32 mailboxId);
// One move pass between two folders directly below their stores' tops; messages whose move
// failed are tried again in up to three further passes. A move keeps the message's entry id.
void emMessages_MoveToHold_Folder(const QDateTime &cutOff, zym::SessionRef &sourceSession,
                                  zym::SessionRef &targetSession, qint32 mailboxId, const QString &sourceFolderName,
                                  const QString &targetFolderName, int passNo);
// Marks the staged messages whose contact address is the own address of any mailbox as internal.
void emYY2_Internal_Update();
