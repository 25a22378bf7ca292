// ImapMailboxName: mailbox names as IMAP sends them (modified UTF-7) and back.
#pragma once

#include <QByteArray>
#include <QString>

namespace zym::mail {

class ImapMailboxName {
public:
    // Printable ASCII stands for itself ("&" as "&-"); any other run of characters goes as
    // "&" + its UTF-16 in base64 (with "," for "/") + "-".
    static QByteArray encode(const QString &name);
    // The text of an encoded name; a run that is not valid modified UTF-7 is kept as it came.
    static QString decode(const QByteArray &wire);
};

} // namespace zym::mail
