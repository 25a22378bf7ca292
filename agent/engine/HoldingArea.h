// HoldingArea: the message file and the kept attachment files of an imported message in its holding folder.
#pragma once

#include "common/FileContent.h"
#include "platform/base/Result.h"
#include "platform/mail/Message.h"
#include "platform/mail/MimeParser.h"

#include <QString>
#include <QStringList>

namespace zym {
class Database;
} // namespace zym

// The message file's name: the entry id made one safe file name, and ".eml". "/", "\\", "%", control
// characters, blanks at either end and a name of dots only are written as "%" and their code in
// hexadecimal ("%5C"), so that each entry id has a name of its own; empty for an empty entry id.
// A name longer than a file name may be is cut, and "%~" and a digest of the whole id end it, so
// that it stays one of its own (the e-mail records the name it was given).
QString Getx_EmailMessageFileName_Import(const QString &entryId);
// A message's holding files are written in two steps, so that the reading and writing of many
// messages can go on at once on other threads while the staging rows are written in the
// messages' order on the import's own thread:
//  1. prepareHeldMessage (any thread): plans the message file (planHeldMessage: noted as new and
//     saved unless it is there already: a message file is never written twice), parses the
//     message, and writes each kept attachment's content into a file of its own, noted as new;
//  2. emMessages_yyEmail2File_Append and heldMessageFileThere (import's thread, in order): each
//     attachment takes a free name of its own in the holding folder, and failures are reported.
// A look for a file in the holding folder waits while other threads make files there: the import's
// own thread, which the workers wait on, makes none of those looks for the message files.

// The message file to make as holdingFolder + fileName: path is empty when nothing is to be made
// (there already, or not allowed: problem says why).
struct HeldMessagePlan {
    QString path;
    bool there = false;
    QString problem;
};
HeldMessagePlan planHeldMessage(const QString &holdingFolder, const QString &fileName);

// A kept attachment as the worker left it: its content in writtenPath, or why it could not be written.
struct HeldAttachment {
    QString fileName;
    QString writtenPath;
    QString problem;
    zym::FileContent content; // what was written, as the e-mail's EmailFile row records it
};

// What was read and written for one message before its turn to be staged.
struct PreparedMessage {
    HeldMessagePlan plan;            // the message file's
    zym::mail::ParsedMessage parsed; // without the attachments, which have been written out
    QList<HeldAttachment> attachments;
    zym::Status messageSaved;        // the message file's save, when the plan asked for one
    // What the message holds, as the e-mail's row records it (recordHeldContent); an error when it
    // could not be read.
    zym::Result<zym::FileContent> messageContent = zym::FileContent();
};

// On any thread: plans the message file holdingFolder + fileName and saves it from fd as the plan
// asks, then parses the message from fd (which it takes over) and writes out each attachment the
// import keeps, recording what each file holds (recordHeldContent).
PreparedMessage prepareHeldMessage(int fd, const QString &holdingFolder, const QString &fileName);

// Whether the message file is there after the save; a failure is reported.
bool heldMessageFileThere(const PreparedMessage &prepared);
// Gives each kept attachment a free name of its own in the holding folder and adds one
// yyEmail2File row for each; savedFiles receives the path of every file made for the message, so
// that the caller can take them away again. False, after a report, when an attachment could not
// be saved (no free name, a full disk) or a row could not be written.
bool emMessages_yyEmail2File_Append(zym::Database &work, const PreparedMessage &prepared, qint64 email2Id,
                                    qint32 userIdNo, const QString &holdingFolder, QStringList &savedFiles);
// Takes away the written-out attachment contents that no name was given to.
void dropUnnamedHeldAttachments(const PreparedMessage &prepared);
// Whether the import keeps an attachment of that name and type.
bool emAttachment_KeepYN(const QString &fileName, int type);

namespace zym {
// A file name on Linux takes at most 255 bytes. A held attachment's name keeps 16 of them free for
// the name filing gives it when the document folder has a file of that name already ("_", eight
// digits and a count); its extension keeps at most 64 bytes.
inline constexpr qsizetype kFileNameMaxBytes = 255;
inline constexpr qsizetype kHoldingNameMaxBytes = kFileNameMaxBytes - 16;
inline constexpr qsizetype kHoldingExtensionMaxBytes = 64;

// The attachment's name as one safe file name: its last path component, control characters and
// separators replaced, never empty, never "." or "..".
QString holdingAttachmentBaseName(const QString &fileName);
// The name the attachment is saved under: base "_" k "." ext (no "." without an extension), k the
// file-time number of the holding folder's file of that name (the time of day when there is
// none), "_2", "_3" ... after k while the name is taken. base is the name before its first ".",
// ext the text after its last one. The base is cut by whole characters so that the name, with
// every suffix, takes at most kHoldingNameMaxBytes bytes of UTF-8: no attachment is lost for its
// name. The name is reserved by creating the empty file, so two attachments never share it; empty
// after a failure, and refusal (when given) then says why: a name that leads out of the folder (a
// link in its place) is refused, never passed over, so that the link is seen.
QString reserveHoldingAttachmentPath(const QString &holdingFolder, const QString &fileName, QString *refusal = nullptr);

// The import notes each file it is about to make in a holding folder before making it, in a record
// beside the files (".new-files"). Until the e-mails are stored that names them, a run stopped
// anywhere leaves only files the record lists; the next pass over the folder removes those that no
// Email or EmailFile row names (removeUnstoredHoldingFiles), and a run that stored its e-mails
// forgets the record. The record and the files are written without waiting for the disk: one flush
// of the folder's file system (flushNewHoldingFiles), before the e-mails that name the files are
// stored, puts them all there at once, and a flush that fails stores nothing.
QString newHoldingFilesRecord(const QString &holdingFolder);
Status noteNewHoldingFile(const QString &holdingFolder, const QString &path);
Status flushNewHoldingFiles(const QString &holdingFolder);
void removeUnstoredHoldingFiles(const QString &holdingFolder);
void forgetNewHoldingFiles(const QString &holdingFolder);
} // namespace zym
