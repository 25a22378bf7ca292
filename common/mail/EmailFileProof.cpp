// EmailFileProof: compares a file's bytes with what the e-mail database recorded of the e-mail's files, or, for e-mails imported before that, with the message's own identity.
#include "common/mail/EmailFileProof.h"

#include "common/DataFiles.h"
#include "common/FileContent.h"
#include "common/SafePath.h"
#include "common/StringHelpers.h"

#include "platform/db/Database.h"
#include "platform/mail/Attachment.h"
#include "platform/mail/ImapEntryId.h"
#include "platform/mail/MimeParser.h"
#include "platform/mail/RawHeaders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace zym {

namespace {

const QString kReplyMarker = QStringLiteral("-----Original Message-----");

// Far more than any header block.
constexpr qint64 kHeaderReadBytes = 1024 * 1024;

// What was recorded of a file: nothing when the row was written before contents were recorded.
std::optional<FileContent> recorded(const QVariantMap &row, const QString &digestField, const QString &sizeField)
{
    const QVariant digest = row.value(digestField);
    if (digest.isNull() || digest.toString().isEmpty())
        return std::nullopt;
    return FileContent{digest.toString().toLower(), row.value(sizeField).toLongLong()};
}

// The message file opened for a parse (which takes the descriptor over); -1 when it cannot be.
int openMessage(const QString &path) { return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }

// For an e-mail imported before the import recorded its message's bytes.
QString identityRefusal(const QVariantMap &row, const QString &path)
{
    const QString entryId = row.value(QStringLiteral("OutlookMsgUniqueID")).toString();
    const QString key = mail::ImapEntryId::parse(entryId).key;
    if (!key.isEmpty()) {
        const Result<QString> found = messageFileKey(path);
        if (!found)
            return found.errorText();
        if (found.value() == key)
            return QString();
        return QStringLiteral("is not the e-mail's message: its header is not the one the e-mail was imported with");
    }
    const int fd = openMessage(path);
    if (fd < 0)
        return QStringLiteral("cannot be read: %1").arg(qt_error_string(errno));
    const mail::ParsedMessage parsed = mail::MimeParser::parseMessageFile(fd);
    if (parsed.headers.subject.left(250) == row.value(QStringLiteral("EmailSubject")).toString() &&
        comparableMessageText(messageTextBeforeReply(parsed.body)) ==
            comparableMessageText(row.value(QStringLiteral("BodyText")).toString()))
        return QString();
    return QStringLiteral("is not the e-mail's message: its subject and text are not the e-mail's");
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
        return identityRefusal(row, path);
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
    for (const QString &message : messageFiles) {
        if (!messageFileRefusal(email, emailId, message).isEmpty())
            continue;
        const int fd = openMessage(message);
        if (fd < 0)
            continue;
        for (const mail::Attachment &attachment : mail::MimeParser::parseMessageFile(fd).attachments) {
            const QByteArray bytes = attachment.content();
            if (bytes.size() == content.value().size &&
                QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) ==
                    content.value().sha256)
                return QString();
        }
        return QStringLiteral("is not the e-mail's attachment: it holds the bytes of none of the attachments of the "
                              "e-mail's message");
    }
    return QStringLiteral("cannot be told for the e-mail's attachment: it was imported before the system recorded "
                          "attachments' bytes, and the e-mail's message, which would show them, is not at hand");
}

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

} // namespace zym
