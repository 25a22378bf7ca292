// ImapEndpoint: where an IMAP server listens, read from the mailbox's setting.
#pragma once

#include "platform/base/Result.h"

#include <QString>

namespace zym::mail {

// Where a server listens, from a setting written "host", "host:port" or "[v6 address]:port". Port
// 993 (the default) speaks TLS from the first byte; any other port starts plain and must be
// switched to TLS with STARTTLS.
struct ImapEndpoint {
    QString host;
    quint16 port = 993;
    bool implicitTls = true; // set by parse() for port 993
    // "host:port", for messages.
    QString text() const;
    // LogonFailed for an empty text, a bad port or a host name with blanks or slashes.
    static Result<ImapEndpoint> parse(const QString &server);
};

} // namespace zym::mail
