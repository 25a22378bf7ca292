// Stored messages: lazy reading of fields and content, flag request, save-as, move and copy.
#include "platform/mail/Message.h"

#include "platform/files/Sha256.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MessageData.h"
#include "platform/mail/MimeParser.h"
#include "platform/mail/RawHeaders.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cerrno>
#include <functional>
#include <utility>

#include <unistd.h>

namespace zym::mail {

namespace {

// Reads, changes, saves and moves one stored message through the backend of its store. Copied
// handles share one MessageData: the store, the location, a flag request not yet saved and
// whatever has been read. Field getters go through headers(), which fetches just the header block;
// body(), attachments() and readStatus() rely on parseContent(), which parses the whole message
// and replaces the kept headers too. setFlagRequest() only records a text; save() writes it and
// drops the kept content, so the next getter reads again. Getters on a null handle give empty
// values, while save, move and copy return an error.
const QString kFlagProperty = QStringLiteral("Message-Flag");
// Must stay "X-" followed by kFlagProperty: save() writes the field under this name, and
// flagRequest() finds it through findProperty, which adds the "X-" itself.
const QByteArray kFlagField = QByteArrayLiteral("X-Message-Flag");
const QString kFlaggedFlag = QStringLiteral("F");
constexpr qsizetype kCopyChunk = 64 * 1024;

Error noMessage()
{
    return makeMailError(MailError::UnknownMessage, QStringLiteral("No message is given"));
}

QString toLine(const ParsedHeaders &h)
{
    QStringList names;
    for (const Recipient &r : h.recipients) {
        if (r.type == RecipientType::To)
            names << r.name;
    }
    return names.join(QStringLiteral("; "));
}

std::optional<QString> findProperty(const ParsedHeaders &h, const QString &name)
{
    const QString field = QStringLiteral("X-") + name;
    // The first field that matches wins when a name is repeated, and letter case is ignored, so
    // "x-message-flag" is found as well.
    for (const auto &[fieldName, value] : h.extensionFields) {
        if (fieldName.compare(field, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// What a parse of the whole message gives, kept by the handle: the file could be read.
void keepContent(MessageData &data, const ParsedMessage &parsed)
{
    MessageContent &content = data.content();
    content.headers = parsed.headers;
    content.body = parsed.body;
    content.contentProblem = parsed.problem;
    content.readError.reset();
}

// Writes a message's text, which write puts into the file a piece at a time. With Flush::Later
// the file is made only when no file has the name and whole; otherwise it replaces the file there,
// synced.
Status saveText(const QString &path, files::Flush flush, const std::function<Status(QIODevice &out)> &write)
{
    if (path.isEmpty())
        return makeMailError(MailError::SaveFailed, QStringLiteral("No file name to save the message to"));
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return makeMailError(MailError::SaveFailed,
                             QStringLiteral("Cannot save the message: the folder of %1 does not exist").arg(path));
    if (flush == files::Flush::Later) {
        // The callback reports success as an empty string and failure as the error text.
        // DontCloseHandle leaves the descriptor open when the QFile goes away, since it belongs to
        // writeNewFile.
        const std::optional<Status> written = files::writeNewFile(path, flush, [&write](int fd) {
            QFile out;
            if (!out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                return out.errorString();
            const Status copied = write(out);
            if (!copied)
                return copied.errorText();
            // QFile buffers what it is given, so a write error may show only here; without this
            // flush it would be lost when the QFile is destroyed.
            return out.flush() ? QString() : out.errorString();
        });
        // There are three outcomes: a failed Status ends the save with its reason, an ok one ends
        // it as done, and no value at all falls through to the replacing save below.
        if (written && !written->ok())
            return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot save the message to %1: %2").arg(path, written->errorText()));
        if (written)
            return {};
    }
    // QSaveFile writes to a temporary file and puts it in place at commit(), so each return before
    // that leaves a file already at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot save the message to %1: %2").arg(path, file.errorString()));
    if (Status written = write(file); !written)
        return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot save the message to %1: %2").arg(path, written.errorText()));
    if (!file.commit())
        return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot save the message to %1: %2").arg(path, file.errorString()));
    return {};
}

QDateTime fromMsecs(qint64 msecs)
{
    // Zero or a negative count stands for an unknown time and becomes an invalid QDateTime instead
    // of a date in 1970 or before.
    return msecs > 0 ? QDateTime::fromMSecsSinceEpoch(msecs) : QDateTime();
}

} // namespace

Message::Message(std::shared_ptr<MessageData> data) : m_d(std::move(data)) {}

const ParsedHeaders &Message::headers() const
{
    // Static because the method returns a reference, which must outlive the call for a null handle
    // too.
    static const ParsedHeaders none;
    if (!m_d)
        return none;
    MessageContent &content = m_d->content();
    if (!content.headers) {
        Result<QByteArray> block = m_d->store->backend->readHeaderBlock(m_d->location);
        if (block) {
            content.headers = MimeParser::parseHeaders(block.value());
        } else {
            content.readError = block.error();
            // A failed read is kept as empty headers with the problem text, so later getters do
            // not try the store again. parseContent() or a successful save() replaces or drops
            // that result.
            ParsedHeaders unread;
            unread.problem = block.errorText();
            content.headers = unread;
        }
    }
    return *content.headers;
}

ParsedMessage Message::parseContent() const
{
    if (!m_d)
        return {};
    ParsedMessage parsed;
    Result<int> file = m_d->store->backend->openMessage(m_d->location);
    if (file) {
        // parseMessageFile takes the descriptor over, so it must not be closed here.
        parsed = MimeParser::parseMessageFile(file.value());
    } else {
        parsed.problem = file.errorText();
        parsed.headers.problem = parsed.problem;
    }
    // keepContent clears readError, so the error of a failed open has to be set after it. Body and
    // problem are filled on failure too, which body() and readStatus() need before they
    // dereference them.
    keepContent(*m_d, parsed);
    if (!file)
        m_d->content().readError = file.error();
    return parsed;
}

Message Message::withContent(const ParsedMessage &parsed) const
{
    if (!m_d)
        return {};
    // A separate MessageData, not a shared one: the store is the same, but location and pending
    // flag request are copied as they are now. A later move or flag change through one handle does
    // not show in the other.
    auto data = std::make_shared<MessageData>();
    data->store = m_d->store;
    data->location = m_d->location;
    data->pendingFlagRequest = m_d->pendingFlagRequest;
    keepContent(*data, parsed);
    return Message(std::move(data));
}

Result<int> Message::openFile() const
{
    if (!m_d)
        return noMessage();
    return m_d->store->backend->openMessage(m_d->location);
}

void Message::readAhead(const QList<Message> &messages)
{
    // A store at a time, in the order given.
    for (qsizetype first = 0; first < messages.size();) {
        if (!messages.at(first).m_d) {
            ++first;
            continue;
        }
        const auto store = messages.at(first).m_d->store;
        QList<MessageLocation> where;
        qsizetype next = first;
        // A run ends at a null handle or at another store. Messages of stores A, A, B, A give
        // three calls, with two, one and one locations. The message at first matches its own
        // store, so next moves on and the outer loop ends.
        for (; next < messages.size() && messages.at(next).m_d && messages.at(next).m_d->store == store; ++next)
            where.append(messages.at(next).m_d->location);
        store->backend->readAhead(where);
        first = next;
    }
}

QString Message::entryId() const
{
    return m_d ? m_d->location.entryId : QString();
}

QString Message::contentKey() const
{
    return m_d ? m_d->store->backend->entryKey(m_d->location.entryId) : QString();
}

QString Message::subject() const
{
    return headers().subject;
}

QString Message::body() const
{
    if (!m_d)
        return {};
    // Content may exist with only headers in it, after a field was read, so the body is tested on
    // its own.
    if (!m_d->read || !m_d->read->body)
        parseContent();
    return *m_d->read->body;
}

bool Message::hasSender() const
{
    return headers().hasSender;
}

QString Message::senderName() const
{
    return headers().senderName;
}

QString Message::senderEmailAddress() const
{
    return headers().senderAddress;
}

QString Message::senderAddressType() const
{
    return hasSender() ? QStringLiteral("SMTP") : QString();
}

QString Message::to() const
{
    return toLine(headers());
}

QList<Recipient> Message::recipients() const
{
    return headers().recipients;
}

bool Message::unread() const
{
    // Maildir marks a seen message with the flag S; a null handle counts as read.
    return m_d && !m_d->location.flags.contains(QLatin1Char('S'));
}

QDateTime Message::receivedTime() const
{
    return m_d ? fromMsecs(m_d->location.deliveryMsecs) : QDateTime();
}

QDateTime Message::sentOn() const
{
    return headers().sentOn;
}

QDateTime Message::creationTime() const
{
    return m_d ? fromMsecs(m_d->location.creationMsecs) : QDateTime();
}

QList<Attachment> Message::attachments() const
{
    return parseContent().attachments;
}

std::optional<QString> Message::userProperty(const QString &name) const
{
    if (name.isEmpty())
        return std::nullopt;
    return findProperty(headers(), name);
}

QString Message::flagRequest() const
{
    // A pending text wins even when it is empty, so a flag just cleared reads as cleared before
    // save() has written it.
    if (m_d && m_d->pendingFlagRequest)
        return *m_d->pendingFlagRequest;
    return userProperty(kFlagProperty).value_or(QString());
}

void Message::setFlagRequest(const QString &text)
{
    if (m_d)
        m_d->pendingFlagRequest = text;
}

Status Message::save(QString *keptOldText)
{
    // Cleared before any check, so an early return cannot leave the caller with a text from an
    // earlier call.
    if (keptOldText)
        keptOldText->clear();
    if (!m_d)
        return noMessage();
    if (!m_d->pendingFlagRequest)
        return {};
    // A text of blanks counts as empty. " Call back " gives the value "Call back" and passes F as
    // the first flag argument; "  " gives an empty value and passes F as the second.
    // encodeHeaderText replaces line breaks inside the text with spaces, which keeps the value
    // from starting a header line of its own.
    const QString text = m_d->pendingFlagRequest->trimmed();
    const QByteArray value = text.isEmpty() ? QByteArray() : MimeParser::encodeHeaderText(text);
    Status replaced = m_d->store->backend->rewriteHeader(
        m_d->location, [&value](const QByteArray &header) { return RawHeaders::setField(header, kFlagField, value); },
        text.isEmpty() ? QString() : kFlaggedFlag, text.isEmpty() ? kFlaggedFlag : QString(), keptOldText);
    // The pending request is kept on failure, so save() can be called again.
    if (!replaced)
        return replaced;
    m_d->pendingFlagRequest.reset();
    // The kept headers still hold the old flag field; without this reset flagRequest() would go
    // back to the old text now that nothing is pending.
    m_d->read.reset();
    return {};
}

Status Message::saveAs(const QString &path, files::Flush flush) const
{
    if (!m_d)
        return noMessage();
    // The backend gets only the location, so a flag request that has not been saved is not in the
    // written file.
    return saveText(path, flush, [this](QIODevice &out) { return m_d->store->backend->writeMessage(m_d->location, out); });
}

Status Message::copyFile(int fd, int out, files::Sha256 *digest)
{
    // pread leaves the file's offset where a parse of the same descriptor expects it.
    QByteArray chunk(kCopyChunk, Qt::Uninitialized);
    for (off_t offset = 0;;) {
        // The offset is counted here and moves on by what was really read, so a short read is no
        // problem. A file of 150000 bytes comes as 65536, 65536 and 18928 bytes when each read is
        // full, then 0 ends the loop; an empty file ends at once with success.
        const ssize_t n = ::pread(fd, chunk.data(), static_cast<size_t>(chunk.size()), offset);
        // A read interrupted by a signal has delivered nothing and is repeated at the same offset.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return makeMailError(MailError::StoreFailed, QStringLiteral("Cannot read the message: %1").arg(qt_error_string(errno)));
        if (n == 0)
            return {};
        const QByteArrayView piece(chunk.constData(), n);
        // fromRawData wraps the chunk without copying it, so the piece must be written and
        // digested before the next pread overwrites the buffer.
        if (!files::writeAll(out, QByteArray::fromRawData(piece.data(), piece.size())))
            return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot write the message: %1").arg(qt_error_string(errno)));
        if (digest)
            digest->addData(piece);
        offset += n;
    }
}

bool Message::liesIn(const Folder &folder) const
{
    // Stores are compared by the identity of their shared data and folders by their stored path,
    // so no file is looked up.
    return m_d && !folder.isNull() && m_d->store == folder.storeData() && m_d->location.folder == folder.storedPath();
}

bool Message::savableOnAnyThread() const { return m_d && m_d->store && m_d->store->backend->threadSafe(); }

Status Message::move(const Folder &target)
{
    if (!m_d)
        return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: no message is given"));
    if (target.isNull())
        return makeMailError(MailError::MoveFailed, QStringLiteral("The message was not moved: no target folder is given"));
    Status moved = m_d->store->backend->moveMessage(m_d->location, *target.storeData()->backend, target.storedPath());
    // Changed only after success, so a failed move leaves the handle with the store it had. Every
    // handle sharing this data sees the new store.
    if (moved)
        m_d->store = target.storeData();
    return moved;
}

Result<Message> Message::copyTo(const Folder &target) const
{
    if (!m_d)
        return makeMailError(MailError::CopyFailed, QStringLiteral("The message was not copied: no message is given"));
    if (target.isNull())
        return makeMailError(MailError::CopyFailed, QStringLiteral("The message was not copied: no target folder is given"));
    Result<MessageLocation> copied = m_d->store->backend->copyMessage(m_d->location, *target.storeData()->backend, target.storedPath());
    if (!copied)
        return copied.error();
    // The copy starts with no kept content and no pending flag request; a change not yet saved
    // stays with the original handle.
    auto data = std::make_shared<MessageData>();
    data->store = target.storeData();
    data->location = std::move(copied).value();
    return Message(std::move(data));
}

Status Message::readStatus() const
{
    if (!m_d)
        return noMessage();
    // contentProblem has a value after every parse, empty when nothing went wrong, so a missing
    // value means that the whole message has not been parsed yet.
    if (!m_d->read || !m_d->read->contentProblem)
        parseContent();
    const MessageContent &content = *m_d->read;
    // Tested first, because a file that could not be opened leaves its error text in
    // contentProblem as well and would otherwise be reported as Damaged.
    if (content.readError)
        return *content.readError;
    if (!content.contentProblem->isEmpty())
        return makeMailError(MailError::Damaged, QStringLiteral("The message \"%1\" could be read only in part: %2")
                                                     .arg(m_d->location.entryId, *content.contentProblem));
    return {};
}

QVariantList Message::tableRow(const QList<MessageColumn> &columns) const
{
    QVariantList row;
    row.reserve(columns.size());
    if (!m_d) {
        // The row keeps one empty value per column, so it still lines up with the columns asked
        // for.
        for (qsizetype i = 0; i < columns.size(); ++i)
            row.append(QVariant());
        return row;
    }

    // The table must not leave every message of a large folder holding its fields, so the
    // header block is read for this row only unless the message has read it already.
    std::optional<ParsedHeaders> once;
    // Called only by the columns that need a header field: a row of EntryId, ReceivedTime,
    // CreationTime and UnRead reads no header block. The others share one read through once.
    // Unlike headers(), a failed read gives empty fields here and leaves no error in the handle.
    auto fields = [&]() -> const ParsedHeaders & {
        if (m_d->read && m_d->read->headers)
            return *m_d->read->headers;
        if (!once) {
            Result<QByteArray> block = m_d->store->backend->readHeaderBlock(m_d->location);
            once = block ? MimeParser::parseHeaders(block.value()) : ParsedHeaders();
        }
        return *once;
    };

    for (MessageColumn column : columns) {
        switch (column) {
        case MessageColumn::EntryId:
            row.append(m_d->location.entryId);
            break;
        case MessageColumn::Subject:
            row.append(fields().subject);
            break;
        case MessageColumn::SenderName:
            row.append(fields().senderName);
            break;
        case MessageColumn::SenderEmailAddress:
            row.append(fields().senderAddress);
            break;
        case MessageColumn::To:
            row.append(toLine(fields()));
            break;
        case MessageColumn::ReceivedTime:
            row.append(receivedTime());
            break;
        case MessageColumn::SentOn: {
            const QDateTime sent = fields().sentOn;
            // A missing date becomes an empty QVariant rather than one that wraps an invalid
            // QDateTime, so isValid() on the cell is enough to tell.
            row.append(sent.isValid() ? QVariant(sent) : QVariant());
            break;
        }
        case MessageColumn::CreationTime:
            row.append(creationTime());
            break;
        case MessageColumn::UnRead:
            row.append(unread());
            break;
        }
    }
    return row;
}

} // namespace zym::mail
