// HoldingArea: the message file and the kept attachment files of an imported message in its holding folder.
#pragma once

#include "agent/engine/HoldingFolder.h"
#include "common/FileContent.h"
#include "common/FileIdentity.h"
#include "platform/base/Result.h"
#include "platform/mail/Message.h"
#include "platform/mail/MimeParser.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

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
//  1. prepareHeldMessage (any thread): plans the message file (planHeldMessage: saved unless it is
//     there already: a message file is never written twice), parses the message, and writes each
//     kept attachment's content into a file of its own under a name of the run's own;
//  2. emMessages_yyEmail2File_Append and heldMessageFileThere (import's thread, in order): each
//     attachment takes a free name of its own in the holding folder, and failures are reported.
// Every file is made, renamed and removed through the holding folder the pass opened
// (zym::HoldingFolder), written new only, and noted in the folder's record with what it holds,
// digested from the bytes as they are written, before it takes its name.

// The message file to make in the holding folder: path is empty when nothing is to be made (there
// already, or not allowed: problem says why).
struct HeldMessagePlan {
    QString path;
    bool there = false;
    QString problem;
};
HeldMessagePlan planHeldMessage(const zym::HoldingFolder &folder, const QString &fileName);

// A kept attachment as the worker left it: its content under writtenName, a name of the run's own
// in the holding folder, or why it could not be written.
struct HeldAttachment {
    QString fileName;
    QString writtenName;
    QString problem;
    zym::FileContent content; // what was written, as the e-mail's EmailFile row records it
    zym::FileIdentity identity; // the file written, which keeps it as it takes its name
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
    // The message file this import wrote, as the e-mail's row records it; null when it wrote none
    // (a file there already is not the import's own).
    zym::FileIdentity messageIdentity;
};

// On any thread: plans the message file fileName in the holding folder and saves it from fd as the
// plan asks, then parses the message from fd (which it takes over) and writes out each attachment
// the import keeps, recording what each file holds (recordHeldContent).
PreparedMessage prepareHeldMessage(int fd, const std::shared_ptr<zym::HoldingFolder> &folder, const QString &fileName);

// Whether the message file is there after the save; a failure is reported.
bool heldMessageFileThere(const PreparedMessage &prepared);
// The files made for one message: their names in the holding folder and what each holds.
using HeldFiles = QList<std::pair<QString, zym::FileContent>>;
// Gives each kept attachment a free name of its own in the holding folder and adds one
// yyEmail2File row for each; savedFiles receives every file made for the message, so that the
// caller can take them away again. False, after a report, when an attachment could not be saved
// (no free name, a full disk) or a row could not be written.
bool emMessages_yyEmail2File_Append(zym::Database &work, const PreparedMessage &prepared, qint64 email2Id,
                                    qint32 userIdNo, zym::HoldingFolder &folder, HeldFiles &savedFiles);
// Takes away the written-out attachment contents that no name was given to.
void dropUnnamedHeldAttachments(const zym::HoldingFolder &folder, const PreparedMessage &prepared);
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
// Gives the attachment's content, written under the run's own name part, the name it is kept
// under: base "_" k "." ext (no "." without an extension), k the file-time number of the holding
// folder's file of that name (the time of day when there is none), "_2", "_3" ... after k while
// the name is taken. base is the name before its first ".", ext the text after its last one. The
// base is cut by whole characters so that the name, with every suffix, takes at most
// kHoldingNameMaxBytes bytes of UTF-8: no attachment is lost for its name. The name is noted in
// the folder's record with content before the file takes it, and a name taken is never replaced,
// so two attachments never share it. The name given; empty after a failure, and refusal (when
// given) then says why: a link in the place of a name is refused, never passed over, so that the
// link is seen.
QString placeHeldAttachment(HoldingFolder &folder, const QString &fileName, const QString &part, const FileContent &content,
                            QString *refusal = nullptr);
// The name placeHeldAttachment would give, reserved by an empty file of that name.
QString reserveHoldingAttachmentPath(HoldingFolder &folder, const QString &fileName, QString *refusal = nullptr);
} // namespace zym
