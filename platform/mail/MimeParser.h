// MimeParser: a message's header block or whole text turned into plain Qt values (GMime inside).
#pragma once

#include "platform/mail/Attachment.h"
#include "platform/mail/Recipient.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace zym::mail {

// What the header block says. Texts are decoded (encoded words, charsets); a value the
// message does not give is empty.
struct ParsedHeaders {
    QString subject;
    bool hasSender = false;
    QString senderName;    // display name, or the address when there is none
    QString senderAddress;
    QList<Recipient> recipients; // To, then Cc, then Bcc, in the order written
    QDateTime sentOn;            // the Date field, in local time; null when missing or unreadable
    QList<QPair<QString, QString>> extensionFields; // "X-" fields: name as written, decoded value
    QString problem;             // empty, or what kept the header block from being read
};

struct ParsedMessage {
    ParsedHeaders headers;
    QString body;
    QList<Attachment> attachments;
    QString problem; // empty, or what could not be read ("the message is truncated", ...)
};

class MimeParser {
public:
    // Reads only the fields; the body is not looked at, so this is cheap on large messages.
    static ParsedHeaders parseHeaders(const QByteArray &headerBlock);
    // The body text is kept up to this many characters; the rest of a longer text is left out.
    static constexpr qsizetype kBodyTextLimit = 100000;

    // Reads the whole message. A damaged message gives what could be read and says the rest in
    // problem; no input makes it fail or crash. The attachments' contents are read from the
    // message when asked for.
    static ParsedMessage parseMessage(const QByteArray &message);
    // A message file of up to this many bytes is read whole, in one read, before it is parsed.
    static constexpr qint64 kWholeReadLimit = 1024 * 1024;
    // The same from an open file, which it takes over, from its place now on: a file of up to
    // kWholeReadLimit bytes is read once, whole, and parsed from memory; a longer one is read as the
    // parse needs it and never held in memory whole, its body read no further than kBodyTextLimit
    // characters and its attachments read from the file when they are saved.
    static ParsedMessage parseMessageFile(int fd);
    // A header value as RFC 2047 encoded words when it is not plain ASCII; line breaks become blanks.
    // Plain text needs no GMime (MimeHeaderText.cpp): only encodeWords does.
    static QByteArray encodeHeaderText(const QString &text);
    // A line of text as RFC 2047 encoded words in UTF-8; the line itself, in UTF-8, where it cannot
    // be encoded.
    static QByteArray encodeWords(const QString &line);
};

} // namespace zym::mail
