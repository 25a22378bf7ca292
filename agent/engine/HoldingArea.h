// HoldingArea: the message file and the kept attachment files of an imported message in its holding folder.
#pragma once

#include "platform/mail/Message.h"

#include <QString>

namespace zym {
class Database;
} // namespace zym

// The message file's name: the entry id made one safe file name, and ".eml".
QString Getx_EmailMessageFileName_Import(const QString &entryId);
// Saves the message as holdingFolder + fileName unless that file is there already (a message file
// is never written twice); true when the file is there afterwards.
bool emMessage_Import_SaveAs(const zym::mail::Message &message, const QString &holdingFolder, const QString &fileName);
// Saves each kept attachment into the holding folder under a free name of its own and adds one
// yyEmail2File row for each file that was saved. False when a row could not be written.
bool emMessages_yyEmail2File_Append(zym::Database &work, const zym::mail::Message &message, qint64 email2Id,
                                    qint32 userIdNo, const QString &holdingFolder);
// Whether the import keeps an attachment of that name and type.
bool emAttachment_KeepYN(const QString &fileName, int type);

namespace zym {
// The attachment's name as one safe file name: its last path component, control characters and
// separators replaced, never empty, never "." or "..".
QString holdingAttachmentBaseName(const QString &fileName);
// The name the attachment is saved under: base "_" k "." ext, k the file-time number of the holding
// folder's file of that name (the time of day when there is none), "_2", "_3" ... after k while
// the name is taken. The name is reserved by creating the empty file, so two attachments never
// share it; empty after a failure.
QString reserveHoldingAttachmentPath(const QString &holdingFolder, const QString &fileName);
} // namespace zym
