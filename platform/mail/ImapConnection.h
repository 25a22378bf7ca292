// ImapConnection: one connection to an IMAP server (TLS, log-on, tagged commands and their replies), used blocking.
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/ImapCommand.h"
#include "platform/mail/ImapEndpoint.h"
#include "platform/mail/ImapResponse.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

QT_BEGIN_NAMESPACE
class QHostAddress;
class QIODevice;
class QSslSocket;
QT_END_NAMESPACE

namespace zym::mail {

// Commands run one at a time and wait for their reply; the calls block until the server answers
// or the time-out passes. Nothing here writes a password anywhere but to the server.
//
// What a server sends is bounded before it is kept: a line of an answer, each literal (by what
// the command can need, whatever length the server announces) and the whole answer. Each line
// must arrive whole within the time-out, and each piece of a literal too, so a server that
// trickles a byte now and then is given up like one that says nothing. A connection that timed
// out or left the protocol (a line or literal too long, an answer too large, a tag that is not the
// command's, a continuation nobody asked for, a response that cannot be read) is dropped at once:
// what arrives on it later could be taken for the answer to the next command.
class ImapConnection {
public:
    struct Reply {
        std::vector<ImapResponse> data; // the untagged responses that came with the command
        ImapResponse done;              // the tagged status that ended it
        qint64 streamed = 0;            // bytes of literals that went to Expect::literalSink
    };

    // The longest line of an answer.
    static constexpr qint64 kMaxLineBytes = 1024 * 1024;
    // What an answer may carry unless the command says otherwise: literals of names and short
    // texts, and all its responses together.
    static constexpr qint64 kSmallLiteralBytes = 64 * 1024;
    static constexpr qint64 kReplyBytes = 8 * 1024 * 1024;
    // Each response costs this much beside its bytes when an answer's size is counted.
    static constexpr qint64 kResponseOverhead = 256;

    // What the answer to a command can need.
    struct Expect {
        qint64 literalBytes = kSmallLiteralBytes; // the longest literal
        qint64 replyBytes = kReplyBytes;          // all that is kept of the answer in memory
        // Where the literals of the answer go instead of memory (a message's text into its file),
        // a piece at a time; in the response each stands as an empty string.
        QIODevice *literalSink = nullptr;
        // Where each literal goes, asked as it is announced (a message's text into a file of its
        // own, for an answer that carries several); nullptr from it fails the command. Set, it
        // takes the place of literalSink.
        std::function<QIODevice *()> nextLiteralSink;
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
    Result<Reply> run(const ImapCommand &command, const Expect &expect);

    bool isOpen() const;
    bool isEncrypted() const;
    // A capability the server announced ("MOVE", "UIDPLUS", "AUTH=PLAIN"), without case.
    bool hasCapability(const QByteArray &name) const;
    // Says LOGOUT when the connection is still up, then closes it.
    void close();

    // Milliseconds to wait for each line of an answer, or each piece of a literal, before a call
    // fails (MailServerLimits unless set). Nothing waits past MailServerLimits::runEnd.
    void setTimeout(int msecs) { m_timeout = msecs; }

private:
    // An answer's bytes so far, against what the command allows.
    struct Budget {
        const Expect &expect;
        qint64 kept = 0;
    };

    Result<ImapResponse> readResponse(Budget &budget, qint64 *streamed = nullptr);
    Result<QByteArray> readLine();
    Status readLiteral(qint64 length, QByteArray &raw, QIODevice *sink);
    Status write(const QByteArray &bytes);
    // A piece of a command: its text, then the part of a file it names, a piece at a time.
    Status writePiece(const ImapCommand::Piece &piece);
    // Waits for more to read, at most until the deadline and never past the run's end.
    bool waitForData(const QDeadlineTimer &deadline);
    QDeadlineTimer pieceDeadline() const;
    // The error of a wait that ended without what was waited for, the connection dropped.
    Error waitFailed(const QString &during);
    // The error of a server that has left the protocol, the connection dropped.
    Error outOfProtocol(const QString &during, const QString &what);
    void drop();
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
