// ImapModule: the IMAP connection's entry points, in the module that brings Qt Network.
#include "agent/modules/MailPartsEntry.h"

#include <QSslSocket>

// Gives the loading program a table of functions through which its own ImapConnection members run
// this module's code on the caller's object.
extern "C" __attribute__((visibility("default"))) const zym::ImapConnectionEntry *zymAgentImapEntry()
{
    using zym::mail::ImapCommand;
    using zym::mail::ImapConnection;
    using zym::mail::ImapEndpoint;
    // Filled by position, so the order must match ImapConnectionEntry: isOpen and isEncrypted
    // share a signature, and swapping them would still compile.
    static const zym::ImapConnectionEntry entry{
        [](ImapConnection &connection, const ImapEndpoint &endpoint) { return connection.open(endpoint); },
        [](ImapConnection &connection, const QString &user, const QString &password) {
            return connection.login(user, password);
        },
        [](ImapConnection &connection, const ImapCommand &command, const ImapConnection::Expect &expect) {
            // The program's one-argument run comes through here too, with a default-constructed
            // Expect.
            return connection.run(command, expect);
        },
        [](const ImapConnection &connection) { return connection.isOpen(); },
        [](const ImapConnection &connection) { return connection.isEncrypted(); },
        [](const ImapConnection &connection, const QByteArray &name) { return connection.hasCapability(name); },
        [](ImapConnection &connection) { connection.close(); },
        [](QSslSocket *socket) { delete socket; },
    };
    // The table is static, so the pointer stays valid while the module is loaded.
    return &entry;
}
