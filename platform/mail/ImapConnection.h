// ImapConnection: one connection to an IMAP server (TLS, log-on, tagged commands and their replies), used blocking.
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/ImapCommand.h"
#include "platform/mail/ImapEndpoint.h"
#include "platform/mail/ImapResponse.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QHostAddress;
class QSslSocket;
QT_END_NAMESPACE

namespace zym::mail {

// Commands run one at a time and wait for their reply; the calls block until the server answers
// or the time-out passes. Nothing here writes a password anywhere but to the server.
class ImapConnection {
public:
    struct Reply {
        std::vector<ImapResponse> data; // the untagged responses that came with the command
        ImapResponse done;              // the tagged status that ended it
    };

    ImapConnection();
    ~ImapConnection();
    ImapConnection(const ImapConnection &) = delete;
    ImapConnection &operator=(const ImapConnection &) = delete;

    // Connects, reads the greeting and the server's capabilities, and puts TLS on the connection:
    // from the start on port 993, through STARTTLS on another port. The server's certificate must
    // be trusted by the system and name the host. A connection stays without TLS only when the
    // server does not offer STARTTLS and its address is a loopback address (127.0.0.1, ::1).
    Status open(const ImapEndpoint &endpoint);
    // AUTHENTICATE PLAIN where the server offers it, LOGIN otherwise. LogonFailed with the
    // server's reason (never the password) when it refuses.
    Status login(const QString &user, const QString &password);

    // Whether a connection may stay without TLS to a server at that address: only on this computer.
    static bool mayStayPlain(const QHostAddress &peer);

    // Sends the command and reads until its tagged reply. An error only when the connection
    // failed (lost, timed out, unreadable); a NO or BAD reply is returned for the caller to judge.
    Result<Reply> run(const ImapCommand &command);

    bool isOpen() const;
    bool isEncrypted() const;
    // A capability the server announced ("MOVE", "UIDPLUS", "AUTH=PLAIN"), without case.
    bool hasCapability(const QByteArray &name) const;
    // Says LOGOUT when the connection is still up, then closes it.
    void close();

    // Milliseconds to wait for the server before a call fails (60 s unless set).
    void setTimeout(int msecs) { m_timeout = msecs; }

private:
    Result<ImapResponse> readResponse();
    Result<QByteArray> readLine();
    Result<QByteArray> readBytes(qint64 length);
    Status write(const QByteArray &bytes);
    Status startTls();
    // Why the TLS handshake failed: the certificate's problems, else the socket's error.
    QString tlsProblem() const;
    Status refreshCapabilities();
    void takeCapabilities(const ImapResponse &response);
    Error lostConnection(const QString &during) const;

    // The socket is deleted where it is made, so that a program that loads the connection's code
    // only when it connects needs no network library to hold or drop a connection.
    struct SocketDelete {
        void operator()(QSslSocket *socket) const;
    };
    std::unique_ptr<QSslSocket, SocketDelete> m_socket;
    ImapEndpoint m_endpoint;
    QSet<QByteArray> m_capabilities;
    int m_nextTag = 1;
    int m_timeout = 60000;
    bool m_bye = false;
};

} // namespace zym::mail
