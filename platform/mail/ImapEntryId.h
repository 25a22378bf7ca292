// ImapEntryId: the entry id of a message on an IMAP server, made from its header block so that it survives moves.
#pragma once

#include <QByteArray>
#include <QString>

namespace zym::mail {

// A server gives a message a new UID in each folder it is moved to, so the entry id is made from
// what travels with the message: upper-case hexadecimal text of the first 64 bytes of its
// Message-ID (without the angle brackets), followed by 32 hexadecimal digits of a SHA-256 digest
// of the whole header block. The digest tells apart the copies of one message that share a
// Message-ID (the received copy of a message sent to oneself and the sent one differ in their
// Received fields). The digest leaves out the X-Message-Flag field, which a flag request
// rewrites, and reads CR LF and LF line ends alike. A message without a usable Message-ID has
// the digest alone.
//
// The Message-ID part lets a store find the message with a server-side search instead of
// reading every header of every folder.
class ImapEntryId {
public:
    static QString fromHeaderBlock(const QByteArray &headerBlock);
    // The Message-ID text to search for, empty when the id carries none.
    static QByteArray searchText(const QString &entryId);
    // The Message-ID field's value without angle brackets and blanks: empty when the header has
    // none, or one that is not plain printable ASCII.
    static QByteArray messageIdText(const QByteArray &headerBlock);

    static constexpr qsizetype kDigestDigits = 32;
    static constexpr qsizetype kMaxMessageIdBytes = 64;
};

} // namespace zym::mail
