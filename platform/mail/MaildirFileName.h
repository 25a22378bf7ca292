// MaildirFileName: a Maildir file or folder name as text and back, byte for byte, whatever bytes it holds.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zym::mail {

// A name on disk is bytes, and another program may deliver one that is not UTF-8 (a byte of an
// older code page). Read as UTF-8 with each such byte made U+FFFD, the name could not be found
// again from its text, so its message would never be read. Here every byte that is not part of a
// UTF-8 character becomes a character of its own in U+EF80 to U+EFFF (byte 0x80 to 0xFF; bytes
// below 0x80 are always characters), and so does each byte of a character that itself lies in
// that range: then every name has one text and every text made of a name gives that name back.
// The text is valid Unicode, so it can be stored as an entry id and used in other file names.
class MaildirFileName {
public:
    static QString fromBytes(QByteArrayView bytes);
    static QByteArray toBytes(const QString &text);
};

} // namespace zym::mail
