// EmailFileProof: compares a file's bytes with what the e-mail database recorded of the e-mail's files, or, for e-mails imported before that, with the message as the mail store holds it.
#include "common/mail/EmailFileProof.h"

#include "common/DataFiles.h"
#include "common/DocumentFolders.h"
#include "common/FileContent.h"
#include "common/Log.h"
#include "common/ProgramState.h"
#include "common/SafePath.h"
#include "common/StringHelpers.h"
#include "common/mail/MailObjects.h"
#include "common/mail/MailStoreAccess.h"

#include "platform/db/Database.h"
#include "platform/mail/Attachment.h"
#include "platform/mail/ImapEntryId.h"
#include "platform/mail/LineEndDigest.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MimeParser.h"
#include "platform/mail/RawHeaders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym {

namespace {

const QString kReplyMarker = QStringLiteral("-----Original Message-----");

// Far more than any header block.
constexpr qint64 kHeaderReadBytes = 1024 * 1024;

// The piece of a message's text read at a time.
constexpr qint64 kTextPiece = 256 * 1024;

// The field a flag request writes into the message in the store (mail::Message::setFlagRequest).
const QByteArray kFlagField = QByteArrayLiteral("X-Message-Flag");

// How every refusal for want of proof starts (refusedForWantOfProof).
const QString kWantOfProof = QStringLiteral("cannot be ");

// What was recorded of a file: nothing when the row was written before contents were recorded.
std::optional<FileContent> recorded(const QVariantMap &row, const QString &digestField, const QString &sizeField)
{
    const QVariant digest = row.value(digestField);
    if (digest.isNull() || digest.toString().isEmpty())
        return std::nullopt;
    return FileContent{digest.toString().toLower(), row.value(sizeField).toLongLong()};
}

// The message file opened for a parse (which takes the descriptor over); -1 when it cannot be.
int openMessage(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// The digest of a message's text as its mail store keeps it through the system's own changes:
// CR LF read as LF (a mail server may give back other line ends than it was given), and without
// the X-Message-Flag field, which filing writes into the store's copy (and which the holding file,
// written before, may lack). Every other byte counts.
Result<QByteArray> storedTextDigest(int fd)
{
    const auto readAt = [fd](qint64 offset, qint64 length) -> Result<QByteArray> {
        QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
        for (;;) {
            const ssize_t n = ::pread(fd, bytes.data(), static_cast<size_t>(length), offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return makeError(QStringLiteral("cannot be read: %1").arg(qt_error_string(errno)));
            bytes.truncate(n);
            return bytes;
        }
    };
    ZYM_TRY_ASSIGN(const QByteArray start, readAt(0, kHeaderReadBytes));
    const qint64 headerLength = mail::RawHeaders::headerBlockLength(start);
    mail::LineEndDigest digest;
    digest.add(mail::RawHeaders::setField(start.left(headerLength), kFlagField, QByteArray()));
    for (qint64 offset = headerLength;;) {
        ZYM_TRY_ASSIGN(const QByteArray piece, readAt(offset, kTextPiece));
        if (piece.isEmpty())
            break;
        digest.add(piece);
        offset += piece.size();
    }
    return digest.result();
}

// The e-mail's message as its mail store holds it now, found by the e-mail's entry id wherever it
// was moved, opened for reading (the caller closes it). The program's own session serves when it
// is that of the e-mail's mailbox; without one a session is logged on for the mailbox. The error
// says why the message cannot be had.
Result<int> openStoredMessage(const QVariantMap &row)
{
    const QString entryId = row.value(QStringLiteral("OutlookMsgUniqueID")).toString();
    const qint32 mailboxId = row.value(QStringLiteral("MailboxID")).toInt();
    if (entryId.isEmpty())
        return makeError(QStringLiteral("its row names no message of the mail store"));
    SessionRef session;
    if (g_rdoSession) {
        if (gnMailboxID != mailboxId)
            return makeError(QStringLiteral("the mail store of its mailbox (%1) is not the one open here").arg(mailboxId));
        session = g_rdoSession;
    } else {
        session = emGetf_Session2(mailboxId);
        if (!session)
            return makeError(QStringLiteral("the mail store of its mailbox (%1) could not be opened").arg(mailboxId));
    }
    const Result<mail::Message> found = session->messageFromId(entryId);
    if (!found) {
        switch (mail::mailError(found.error())) {
        case mail::MailError::UnknownMessage:
            return makeError(QStringLiteral("the mail store no longer holds its message"));
        case mail::MailError::AmbiguousMessage:
            return makeError(QStringLiteral("the mail store holds more than one message its entry id may name"));
        default:
            return makeError(QStringLiteral("its message could not be looked up in the mail store: %1").arg(found.errorText()));
        }
    }
    Result<int> opened = found.value().openFile();
    if (!opened)
        return makeError(QStringLiteral("its message could not be read from the mail store: %1").arg(opened.errorText()));
    return opened;
}

// Keeps what was proven of an e-mail's file on its row, so that the file is told by its bytes from
// then on: only on a row that recorded nothing yet, and only where the data file has the fields (a
// file the filer's upgrade has not reached yet has not). A failure is logged: the proof stands,
// and is made again next time.
void recordProven(Database &email, const QString &table, const QString &digestField, const QString &sizeField,
                  const QString &keyField, qint64 key, const FileContent &content)
{
    if (!email.hasColumn(QStringLiteral("main"), table, digestField) || !email.hasColumn(QStringLiteral("main"), table, sizeField))
        return;
    // The names are the constants of this file.
    const Result<qint64> done = email.execute(
        QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ? AND coalesce(%2, '') = ''")
            .arg(table, digestField, sizeField, keyField),
        {content.sha256, content.size, key});
    if (!done)
        LogIt(QStringLiteral("What %1 %2 holds was proven, but could not be recorded: %3").arg(table).arg(key).arg(done.errorText()));
}

// For an e-mail imported before the import recorded its message's bytes: the file must hold the
// message the mail store keeps under the e-mail's entry id, byte for byte but for the line ends
// and the flag filing writes into the store's copy. Once proven, the row records the file's
// bytes. Nothing else proves it: neither the subject and text (a letter saved by hand may share
// them) nor the header (a message saved again with another text keeps it).
QString unrecordedMessageRefusal(Database &email, const QVariantMap &row, qint64 emailId, const QString &path,
                                 const FileContent &content)
{
    const Result<int> stored = openStoredMessage(row);
    if (!stored)
        return QStringLiteral("cannot be told for the e-mail's message: the e-mail was imported before the system "
                              "recorded its message's bytes, and %1 to compare the file with")
            .arg(stored.errorText());
    const Result<QByteArray> storedDigest = storedTextDigest(stored.value());
    ::close(stored.value());
    if (!storedDigest)
        return QStringLiteral("cannot be told for the e-mail's message: its message in the mail store %1").arg(storedDigest.errorText());
    // Compared and recorded as read through one descriptor: what is recorded is what was compared.
    const int fd = openMessage(path);
    if (fd < 0)
        return QStringLiteral("cannot be read: %1").arg(qt_error_string(errno));
    const Result<QByteArray> fileDigest = storedTextDigest(fd);
    const Result<FileContent> compared = contentOfOpenFile(fd);
    ::close(fd);
    if (!fileDigest)
        return fileDigest.errorText();
    if (!compared)
        return compared.errorText();
    if (fileDigest.value() != storedDigest.value())
        return QStringLiteral("is not the e-mail's message: it does not hold the message the mail store keeps for the "
                              "e-mail");
    if (compared.value() != content)
        return QStringLiteral("cannot be told for the e-mail's message: it changed while it was compared");
    recordProven(email, QStringLiteral("Email"), QStringLiteral("EmailDocSHA256"), QStringLiteral("EmailDocSize"),
                 QStringLiteral("EmailID"), emailId, content);
    return QString();
}

// Whether one of the attachments of the message read from fd (which the parse takes over) holds
// the content.
bool holdsAttachment(int fd, const FileContent &content)
{
    for (const mail::Attachment &attachment : mail::MimeParser::parseMessageFile(fd).attachments) {
        const QByteArray bytes = attachment.content();
        if (bytes.size() == content.size &&
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) == content.sha256)
            return true;
    }
    return false;
}

} // namespace

QString messageTextBeforeReply(const QString &body)
{
    const qsizetype marker = body.indexOf(kReplyMarker);
    return marker < 0 ? body : body.left(marker);
}

QString comparableMessageText(QString text) { return text.remove(QLatin1Char('\r')).trimmed(); }

Result<QString> messageFileKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("cannot be read: %1").arg(file.errorString()));
    const QByteArray start = file.read(kHeaderReadBytes);
    return mail::ImapEntryId::keyOf(start.left(mail::RawHeaders::headerBlockLength(start)));
}

QString messageFileRefusal(Database &email, qint64 emailId, const QString &path)
{
    // Every field: a file the filer's upgrade has not reached yet has no record fields, and its
    // e-mails are judged as those imported before them.
    const Result<QList<QVariantMap>> rows = email.query(QStringLiteral("SELECT * FROM Email WHERE EmailID = ?"), {emailId});
    if (!rows)
        return QStringLiteral("cannot be checked: %1").arg(rows.errorText());
    if (rows.value().isEmpty())
        return QStringLiteral("belongs to no e-mail: the e-mail is gone");
    const QVariantMap &row = rows.value().first();
    const Result<FileContent> content = contentOfFile(path);
    if (!content)
        return content.errorText();
    const std::optional<FileContent> record = recorded(row, QStringLiteral("EmailDocSHA256"), QStringLiteral("EmailDocSize"));
    if (!record)
        return unrecordedMessageRefusal(email, row, emailId, path, content.value());
    if (content.value() == *record)
        return QString();
    return QStringLiteral("is not the e-mail's message: it does not hold the bytes the import saved of it");
}

QString attachmentFileRefusal(Database &email, qint64 emailId, qint64 emailFileId, const QString &path,
                              const QStringList &messageFiles)
{
    const Result<QList<QVariantMap>> rows =
        email.query(QStringLiteral("SELECT * FROM EmailFile WHERE EmailFileID = ? AND EmailID = ?"), {emailFileId, emailId});
    if (!rows)
        return QStringLiteral("cannot be checked: %1").arg(rows.errorText());
    if (rows.value().isEmpty())
        return QStringLiteral("is no attachment of the e-mail");
    const Result<FileContent> content = contentOfFile(path);
    if (!content)
        return content.errorText();
    if (const std::optional<FileContent> record =
            recorded(rows.value().first(), QStringLiteral("FileSHA256"), QStringLiteral("FileSize"))) {
        if (content.value() == *record)
            return QString();
        return QStringLiteral("is not the e-mail's attachment: it does not hold the bytes the import saved of it");
    }
    // Imported before: the attachments of the e-mail's message tell, as the mail store holds it,
    // else as a message file at hand proven the e-mail's holds it.
    const auto proven = [&] {
        recordProven(email, QStringLiteral("EmailFile"), QStringLiteral("FileSHA256"), QStringLiteral("FileSize"),
                     QStringLiteral("EmailFileID"), emailFileId, content.value());
        return QString();
    };
    const QString noneOf = QStringLiteral("is not the e-mail's attachment: it holds the bytes of none of the attachments "
                                          "of the e-mail's message");
    const Result<QList<QVariantMap>> emails = email.query(QStringLiteral("SELECT * FROM Email WHERE EmailID = ?"), {emailId});
    if (!emails)
        return QStringLiteral("cannot be checked: %1").arg(emails.errorText());
    if (emails.value().isEmpty())
        return QStringLiteral("belongs to no e-mail: the e-mail is gone");
    const Result<int> stored = openStoredMessage(emails.value().first());
    if (stored)
        return holdsAttachment(stored.value(), content.value()) ? proven() : noneOf;
    for (const QString &message : messageFiles) {
        if (!messageFileRefusal(email, emailId, message).isEmpty())
            continue;
        const int fd = openMessage(message);
        if (fd < 0)
            continue;
        return holdsAttachment(fd, content.value()) ? proven() : noneOf;
    }
    return QStringLiteral("cannot be told for the e-mail's attachment: it was imported before the system recorded "
                          "attachments' bytes, %1, and no message file of the e-mail at hand is proven its own")
        .arg(stored.errorText());
}

bool refusedForWantOfProof(const QString &refusal) { return refusal.startsWith(kWantOfProof); }

namespace {

const QString kEmailFileClosed = QStringLiteral("cannot be checked: the e-mail data file is not open");

// The folder as the place it leads to, with "/" at its end: its links resolved where it is there,
// else its clean spelling.
QString placeOfFolder(const QString &folder)
{
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    return withSlash(resolved.isEmpty() ? QDir::cleanPath(folder) : resolved);
}

} // namespace

Result<bool> messageFileOfAnotherEmail(Database &email, qint64 emailId, const QString &path)
{
    const QFileInfo file(path);
    const Result<QList<QVariantMap>> others = email.query(
        QStringLiteral("SELECT EmailDocPath FROM Email WHERE EmailID <> ? AND EmailDocFileName = ?"), {emailId, file.fileName()});
    if (!others)
        return others.error();
    const QString place = placeOfFolder(file.path());
    for (const QVariantMap &other : others.value()) {
        const QString folder = other.value(QStringLiteral("EmailDocPath")).toString();
        if (isFullPath(folder) && placeOfFolder(folder) == place)
            return true;
    }
    return false;
}

Result<bool> attachmentFileOfAnotherEmail(Database &email, qint64 emailId, const QString &path)
{
    const QFileInfo file(path);
    const Result<QList<QVariantMap>> others = email.query(
        QStringLiteral("SELECT e.EmailDocPath, e.InboundYN, e.MailboxID FROM EmailFile f JOIN Email e ON e.EmailID = f.EmailID "
                       "WHERE f.FileName = ? AND f.EmailID <> ?"),
        {file.fileName(), emailId});
    if (!others)
        return others.error();
    if (others.value().isEmpty())
        return false;
    const QString place = placeOfFolder(file.path());
    const QString inboundSub = safePathComponent(prmGetf_ExploreFolderName_Mail_Inbox_Attach());
    const QString outboundSub = safePathComponent(prmGetf_ExploreFolderName_Mail_SentItems_Attach());
    for (const QVariantMap &other : others.value()) {
        const bool inbound = other.value(QStringLiteral("InboundYN")).toInt() != 0;
        const QString messageFolder = other.value(QStringLiteral("EmailDocPath")).toString();
        const QString holdingFolder = emGetf_HoldingFolder(inbound, other.value(QStringLiteral("MailboxID")).toInt());
        const QString sub = inbound ? inboundSub : outboundSub;
        QStringList filed{messageFolder};
        if (!sub.isEmpty())
            filed << withSlash(messageFolder) + sub;
        // Filing moved the attachment beside the message file (or below it) when its file of that
        // name stands there: the holding folder no longer keeps it.
        const bool moved = isFullPath(messageFolder) && placeOfFolder(messageFolder) != placeOfFolder(holdingFolder) &&
                           std::any_of(filed.cbegin(), filed.cend(), [&file](const QString &folder) {
                               return QFileInfo(withSlash(folder) + file.fileName()).isFile();
                           });
        QStringList folders = filed;
        if (!moved)
            folders << holdingFolder;
        for (const QString &folder : std::as_const(folders)) {
            if (isFullPath(folder) && placeOfFolder(folder) == place)
                return true;
        }
    }
    return false;
}

Result<bool> fileOfAnotherEmail(Database &email, qint64 emailId, const QString &path)
{
    ZYM_TRY_ASSIGN(const bool message, messageFileOfAnotherEmail(email, emailId, path));
    if (message)
        return true;
    return attachmentFileOfAnotherEmail(email, emailId, path);
}

bool holdingNameHeld(Database &email, qint64 emailId, const QString &path, const QList<LeftPlanSource> &sources)
{
    const Result<bool> named = fileOfAnotherEmail(email, emailId, path);
    if (!named || named.value())
        return true;
    const QFileInfo file(path);
    const QString place = placeOfFolder(file.path());
    return std::any_of(sources.cbegin(), sources.cend(), [&](const LeftPlanSource &planned) {
        const QFileInfo source(planned.source);
        return planned.emailId != emailId && source.fileName() == file.fileName() && isFullPath(planned.source) &&
               placeOfFolder(source.path()) == place;
    });
}

QString messageFileRefusal(qint64 emailId, const QString &path)
{
    Database *email = EmailDB();
    return email ? messageFileRefusal(*email, emailId, path) : kEmailFileClosed;
}

QString attachmentFileRefusal(qint64 emailId, qint64 emailFileId, const QString &path, const QStringList &messageFiles)
{
    Database *email = EmailDB();
    return email ? attachmentFileRefusal(*email, emailId, emailFileId, path, messageFiles) : kEmailFileClosed;
}

Result<RecordedFile> recordedFile(Database &email, qint64 emailId, qint64 emailFileId)
{
    // Every field: a file the filer's upgrade has not reached has no record fields, and its e-mails
    // are judged as those imported before them.
    const Result<QList<QVariantMap>> rows =
        emailFileId == 0
            ? email.query(QStringLiteral("SELECT * FROM Email WHERE EmailID = ?"), {emailId})
            : email.query(QStringLiteral("SELECT * FROM EmailFile WHERE EmailFileID = ? AND EmailID = ?"), {emailFileId, emailId});
    if (!rows)
        return rows.error();
    if (rows.value().isEmpty())
        return makeError(emailFileId == 0 ? QStringLiteral("the e-mail is gone") : QStringLiteral("the attachment's row is gone"));
    const QVariantMap &row = rows.value().first();
    RecordedFile record;
    const bool message = emailFileId == 0;
    record.content = recorded(row, message ? QStringLiteral("EmailDocSHA256") : QStringLiteral("FileSHA256"),
                              message ? QStringLiteral("EmailDocSize") : QStringLiteral("FileSize"));
    record.identities =
        identitiesFromText(row.value(message ? QStringLiteral("EmailDocIdentity") : QStringLiteral("FileIdentity")).toString());
    return record;
}

namespace {

// Why the open file does not hold the bytes recorded of it; empty when it does.
QString bytesRefusal(const FileContent &recorded, int fd)
{
    const Result<FileContent> content = contentOfOpenFile(fd);
    if (!content)
        return content.errorText();
    if (content.value() != recorded)
        return QStringLiteral("does not hold the bytes the import saved of it");
    return QString();
}

} // namespace

bool identityRecorded(const RecordedFile &record, const FileIdentity &identity)
{
    return std::any_of(record.identities.cbegin(), record.identities.cend(),
                       [&identity](const FileIdentity &own) { return sameFile(own, identity); });
}

QString ownCopyRefusal(const RecordedFile &record, int fd, OwnPlace place)
{
    if (record.identities.isEmpty() || !record.content)
        return QStringLiteral("cannot be taken for the e-mail's own file: the e-mail was imported before the system "
                              "recorded which files are its own, so no file found in the place of one is taken for it");
    const FileIdentity identity = identityOfOpenFile(fd);
    // The very file the rows record, by its marks, on this mount or on the same file system mounted
    // again.
    if (std::any_of(record.identities.cbegin(), record.identities.cend(),
                    [&identity](const FileIdentity &own) { return own.isMarked() && sameFile(own, identity); }))
        return bytesRefusal(*record.content, fd);
    // Only on the file system the rows recorded the files on can an identity tell a file apart.
    const bool comparable = std::any_of(record.identities.cbegin(), record.identities.cend(),
                                        [&identity](const FileIdentity &own) { return own.device == identity.device; });
    if (!comparable) {
        // The office's files were copied or restored since the rows recorded them, each of them a
        // new file: where filing itself puts the e-mail's file, its recorded bytes tell it.
        if (place == OwnPlace::FilingPlace)
            return bytesRefusal(*record.content, fd);
        return QStringLiteral("cannot be told for the e-mail's own file: it lies on another file system than the one the "
                              "system recorded the e-mail's files on (the office's files were copied or restored since), "
                              "and not where filing puts the e-mail's file");
    }
    // An identity without a mark names a device and an inode number alone, which the file system
    // hands to the next new file once the e-mail's is gone: it tells no file apart from one made
    // later in its place.
    const bool marked = std::any_of(record.identities.cbegin(), record.identities.cend(),
                                    [](const FileIdentity &own) { return own.isMarked(); });
    if (!marked && !identity.isMarked())
        return QStringLiteral("cannot be taken for the e-mail's own file: its file system gives its files no mark that a "
                              "file made later in their place does not carry (only their inode numbers, which it hands out "
                              "again), so no file found in the place of one is taken for it");
    if (!marked)
        return QStringLiteral("cannot be taken for the e-mail's own file: the system recorded the e-mail's files by their "
                              "inode numbers alone, which the file system hands out again, before it kept the marks that "
                              "tell them from files made later in their place, so no file found in the place of one is taken "
                              "for it");
    return QStringLiteral("is not the file the system made or moved for the e-mail, whatever it holds");
}

QString heldFileRefusal(const RecordedFile &record, int fd, HeldBytes bytes)
{
    if (bytes == HeldBytes::Read)
        return record.content ? bytesRefusal(*record.content, fd) : QString();
    // Checked just before, and its identity recorded then: still that very file.
    if (!record.identities.isEmpty() && !identityRecorded(record, identityOfOpenFile(fd)))
        return QStringLiteral("was replaced by another file after it was checked");
    return QString();
}

namespace {

// Why the plain file at path (not followed when it is a link) is not the e-mail's file as refusal
// (given what the rows record of it and the open file) tells.
QString refusalOfFileAt(qint64 emailId, qint64 emailFileId, const QString &path,
                        const std::function<QString(const RecordedFile &record, int fd)> &refusal)
{
    Database *email = EmailDB();
    if (!email)
        return kEmailFileClosed;
    const Result<RecordedFile> record = recordedFile(*email, emailId, emailFileId);
    if (!record)
        return QStringLiteral("cannot be checked: %1").arg(record.errorText());
    const int fd = openMessage(path);
    if (fd < 0 && errno == ELOOP)
        return QStringLiteral("is a link, not a file");
    if (fd < 0)
        return QStringLiteral("cannot be read: %1").arg(qt_error_string(errno));
    struct stat st {};
    QString refused = ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ? QStringLiteral("is not a file") : refusal(record.value(), fd);
    ::close(fd);
    return refused;
}

} // namespace

QString ownCopyRefusal(qint64 emailId, qint64 emailFileId, const QString &path, OwnPlace place)
{
    return refusalOfFileAt(emailId, emailFileId, path,
                           [place](const RecordedFile &record, int fd) { return ownCopyRefusal(record, fd, place); });
}

QString heldFileRefusal(qint64 emailId, qint64 emailFileId, const QString &path)
{
    return refusalOfFileAt(emailId, emailFileId, path, [](const RecordedFile &record, int fd) { return heldFileRefusal(record, fd); });
}

Status recordFileIdentities(Database &email, qint64 emailId, qint64 emailFileId, const QString &identities)
{
    const bool message = emailFileId == 0;
    const QString table = message ? QStringLiteral("Email") : QStringLiteral("EmailFile");
    const QString field = message ? QStringLiteral("EmailDocIdentity") : QStringLiteral("FileIdentity");
    if (!email.hasColumn(QStringLiteral("main"), table, field))
        return Ok();
    const QVariant value = identities.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(identities);
    const Result<qint64> done =
        message ? email.execute(QStringLiteral("UPDATE Email SET EmailDocIdentity = ? WHERE EmailID = ?"), {value, emailId})
                : email.execute(QStringLiteral("UPDATE EmailFile SET FileIdentity = ? WHERE EmailFileID = ? AND EmailID = ?"),
                                {value, emailFileId, emailId});
    if (!done)
        return done.error();
    return Ok();
}

} // namespace zym
