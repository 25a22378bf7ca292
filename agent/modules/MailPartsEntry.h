// MailPartsEntry: what the agent's two mail modules give the program that loads them.
#pragma once

#include "platform/mail/ImapConnection.h"
#include "platform/mail/MimeParser.h"

namespace zym {

// The message parser with GMime, which an unattended run with no new mail never needs. The
// program's MimeParser functions load the module on first use and call these.
struct MimeParserEntry {
    mail::ParsedHeaders (*parseHeaders)(const QByteArray &headerBlock);
    mail::ParsedMessage (*parseMessage)(const QByteArray &message);
    mail::ParsedMessage (*parseMessageFile)(int fd);
    QByteArray (*encodeWords)(const QString &line);
};

// The IMAP connection with Qt Network, which only a mailbox on a server needs. The program's
// ImapConnection members load the module on first use and call these on the same object.
struct ImapConnectionEntry {
    Status (*open)(mail::ImapConnection &connection, const mail::ImapEndpoint &endpoint);
    Status (*login)(mail::ImapConnection &connection, const QString &user, const QString &password);
    Result<mail::ImapConnection::Reply> (*run)(mail::ImapConnection &connection, const mail::ImapCommand &command,
                                               const mail::ImapConnection::Expect &expect);
    bool (*isOpen)(const mail::ImapConnection &connection);
    bool (*isEncrypted)(const mail::ImapConnection &connection);
    bool (*hasCapability)(const mail::ImapConnection &connection, const QByteArray &name);
    void (*close)(mail::ImapConnection &connection);
    void (*deleteSocket)(QSslSocket *socket);
};

} // namespace zym

// Each module's one exported name.
#define ZYM_AGENT_MIME_ENTRY "zymAgentMimeEntry"
#define ZYM_AGENT_IMAP_ENTRY "zymAgentImapEntry"
