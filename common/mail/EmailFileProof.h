// EmailFileProof: whether a file is an e-mail's own message file or attachment, told by what it holds.
#pragma once

#include "common/FileContent.h"
#include "common/FileIdentity.h"
#include "common/FilingPlanText.h"
#include "platform/base/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace zym {

class Database;

// The text the import keeps of a message's body: what comes before the first quoted earlier
// message ("-----Original Message-----"), the whole body when it quotes none.
QString messageTextBeforeReply(const QString &body);

// A message's text as two readings of it compare: line ends and the blanks around it differ
// between the ways a message is read (the store's reading, the file's parse, the stored row).
QString comparableMessageText(QString text);

// The message's own identity as a mail server's store keys it (ImapEntryId::keyOf its header
// block), read from the start of the message file at path; an error when the file cannot be opened.
Result<QString> messageFileKey(const QString &path);

// Why the file at path is not the e-mail's message file: empty when it is. A file is the e-mail's
// by its bytes alone, never by its name, folder or age: they must be the bytes the import recorded
// of the message (Email.EmailDocSHA256 and EmailDocSize). An e-mail imported before the import
// recorded them is proven by the whole message: the file must hold the message the mail store
// keeps under the e-mail's entry id (found wherever it was moved), byte for byte but for CR LF
// read as LF and the X-Message-Flag field, which filing writes into the store's copy; once proven,
// the row records the file's bytes, and the file is told by them from then on. Without the message
// in the store (gone, or the store not open) nothing proves it: the file is refused for want of
// proof. Parts of the message (its subject and text, its header) prove nothing. The file must be a
// plain file where it lies: a link (its last part), a folder or a file that is not there is refused.
QString messageFileRefusal(Database &email, qint64 emailId, const QString &path);
// The same, asked of the program's e-mail data file (EmailDB); while it is not open every file is
// refused, as nothing can be told.
QString messageFileRefusal(qint64 emailId, const QString &path);

// Why the file at path is not the attachment of the e-mail's EmailFile row: empty when it is. Its
// bytes must be those the import recorded of the attachment (EmailFile.FileSHA256 and FileSize).
// An attachment imported before the import recorded them must hold the bytes of one of the
// attachments of the e-mail's message: as the mail store holds it, or else as the first of
// messageFiles that is proven the e-mail's message file (messageFileRefusal) holds it; once proven,
// its row records the file's bytes. With neither at hand it is refused for want of proof.
QString attachmentFileRefusal(Database &email, qint64 emailId, qint64 emailFileId, const QString &path,
                              const QStringList &messageFiles);
// The same, asked of the program's e-mail data file (EmailDB), as messageFileRefusal above.
QString attachmentFileRefusal(qint64 emailId, qint64 emailFileId, const QString &path, const QStringList &messageFiles);

// Whether another e-mail's row names the file at path as its message file: a file that is another
// e-mail's is never this one's, whatever it holds (one message delivered twice holds the same
// bytes). Each row's folder is compared as the folder it leads to, however it or path spells it
// ("./", "//", "../", a link); a folder that is not there is compared by its clean spelling. An
// error when the rows cannot be read.
Result<bool> messageFileOfAnotherEmail(Database &email, qint64 emailId, const QString &path);

// Whether another e-mail's row names the file at path as one of its attachments: an EmailFile row
// of its name whose e-mail keeps its attachments in the file's folder. An e-mail's attachments lie
// where the import saved them, its holding folder (emGetf_HoldingFolder of its direction and
// mailbox), until filing moves them beside its message file (EmailDocPath) or into the attachment
// folder below it that the settings name for its direction: once a file of the attachment's name
// stands there, its holding folder keeps it no longer. The same name in any other folder is another
// file: attachment names repeat across an office ("image001.png"). Folders are compared as
// messageFileOfAnotherEmail compares them. An error when the rows cannot be read.
Result<bool> attachmentFileOfAnotherEmail(Database &email, qint64 emailId, const QString &path);

// Whether another e-mail's row (emailId 0: any e-mail's) names the file at path, as its message file
// or as one of its attachments (messageFileOfAnotherEmail, attachmentFileOfAnotherEmail), whether or
// not the file is there. An error when the rows cannot be read.
Result<bool> fileOfAnotherEmail(Database &email, qint64 emailId, const QString &path);

// Whether the name of the file at path, in a holding folder, is still held for another e-mail
// (emailId 0: for any e-mail), whether or not a file has it now: a row of that e-mail names the file
// (fileOfAnotherEmail), or a plan left for it takes from there (one of sources: sourcesOfLeftPlans).
// Such a name is given to no new file, which that e-mail's filing or put-back would meet where its
// own file should be. Where the rows cannot be read the name counts as held.
bool holdingNameHeld(Database &email, qint64 emailId, const QString &path, const QList<LeftPlanSource> &sources);

// What the e-mail's rows recorded of one of its files (emailFileId 0: its message file): what it
// holds, and which files are its own (FileIdentity; empty for an e-mail imported before they were
// recorded).
struct RecordedFile {
    std::optional<FileContent> content;
    QList<FileIdentity> identities;
};
// An error when the row cannot be read or is not there.
Result<RecordedFile> recordedFile(Database &email, qint64 emailId, qint64 emailFileId);

// Whether the identity is one the rows record (sameFile: by its marks where they were recorded,
// whatever the device; by device and inode number where they were not).
bool identityRecorded(const RecordedFile &record, const FileIdentity &identity);

// Where a file is found that is not where the e-mail's rows name it: where filing itself puts the
// e-mail's file (the document folder it files the e-mail into now, under the name filing gives the
// file there), or anywhere else (a destination a plan names, a name set aside beside a source).
enum class OwnPlace { Elsewhere, FilingPlace };

// Why the open file, found away from where the e-mail's rows name one of its files (where a move
// would have put it, set aside on its way, or left beside its original by a stopped move or
// unfile), is not the e-mail's own copy of the recorded file: empty when it is. It must hold the
// bytes recorded of it. Where it lies on the file system the rows recorded the e-mail's files on,
// it must be the very file the system wrote, moved or copied for it (its identity, marks included,
// one the rows name): equal bytes, a name, a place or an inode number the file system handed out
// again never make another file the e-mail's. The same file system mounted again keeps the marks,
// and the file is known by them. Where the rows' identities name another file system (the office
// copied or restored, every file of it a new one), no identity can tell: a file where filing puts
// the e-mail's file (OwnPlace::FilingPlace) is taken by its bytes, and one elsewhere cannot be told
// (refused for want of proof). Where the rows name no identity with a mark (an e-mail imported before
// the identities, or their marks, were recorded; files on a file system that gives no marks) there is
// no such copy on that file system (refused for want of proof). The caller makes sure no other
// e-mail's row names the file.
QString ownCopyRefusal(const RecordedFile &record, int fd, OwnPlace place = OwnPlace::Elsewhere);
// The same for the file at path, not followed when it is a link (a link is refused), asked of the
// program's e-mail data file (EmailDB).
QString ownCopyRefusal(qint64 emailId, qint64 emailFileId, const QString &path, OwnPlace place = OwnPlace::Elsewhere);

// Why the open file, found where the e-mail's rows name one of its files (the source of a move of
// filing, a put-back or an unfile), is not the file they recorded: empty when it is. Where the rows
// recorded the file's bytes it must hold them; its identity does not count there: a copy of the
// office, a restore, a remount or an editor's save-as gives the file a new one while it stays the
// e-mail's file at its place. That no other e-mail's row or left plan names the file is the
// caller's to make sure (holdingNameHeld). Where the rows recorded no bytes (an e-mail imported
// before the system recorded them) nothing tells the file apart, and the file the rows name is
// taken as it lies.
// With HeldBytes::Checked the bytes are not read again: the caller checked them just before and
// recorded the file's identity on the rows where they lacked it, and asks whether the file is still
// that very file (one whose identity the rows record).
enum class HeldBytes { Read, Checked };
QString heldFileRefusal(const RecordedFile &record, int fd, HeldBytes bytes = HeldBytes::Read);
// The same for the file at path, not followed when it is a link (a link is refused), asked of the
// program's e-mail data file (EmailDB).
QString heldFileRefusal(qint64 emailId, qint64 emailFileId, const QString &path);

// Records the identities (identitiesText) of the e-mail's own files on its row (emailFileId 0: the
// message file's, Email.EmailDocIdentity) or its attachment's row (EmailFile.FileIdentity), in the
// caller's transaction. A data file without the field (one the filer's upgrade has not reached
// yet) records nothing.
Status recordFileIdentities(Database &email, qint64 emailId, qint64 emailFileId, const QString &identities);

// Whether a refusal above is for want of proof (nothing at hand can tell whether the file is the
// e-mail's: it cannot be read, its e-mail's rows cannot be, or an e-mail imported before its bytes
// were recorded has no message in the store to compare it with) rather than a file shown not to be
// the e-mail's. Every such refusal starts "cannot be".
bool refusedForWantOfProof(const QString &refusal);

} // namespace zym
