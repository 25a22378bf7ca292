// One IMAP connection: TLS as the endpoint demands, the log-on, and commands read to their tagged reply.
#include "platform/mail/ImapConnection.h"

#include "platform/mail/MailError.h"
#include "platform/mail/MailServerLimits.h"

#include <QHostAddress>
#include <QIODevice>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>

#include <unistd.h>

namespace zym::mail {

namespace {

// The length of the literal that a line announces at its end ("... {123}" CR LF), or -1.
qint64 announcedLiteral(const QByteArray &line)
{
    // Works backwards from the line's end. For "* 1 FETCH (BODY[] {123}" CR LF it steps over CR
    // LF, finds "}", collects the digits down to "{" and returns 123. A brace in the middle of a
    // line therefore announces nothing.
    qsizetype end = line.size();
    while (end > 0 && (line.at(end - 1) == '\n' || line.at(end - 1) == '\r'))
        --end;
    if (end < 3 || line.at(end - 1) != '}')
        return -1;
    qsizetype digitsEnd = end - 1;
    // The form "{123+}" counts too; the plus is left out of the digits.
    if (line.at(digitsEnd - 1) == '+')
        --digitsEnd;
    qsizetype start = digitsEnd;
    while (start > 0 && line.at(start - 1) >= '0' && line.at(start - 1) <= '9')
        --start;
    // "{}" has no digits and is no announcement. With at most 15 digits the conversion below
    // cannot overflow a qint64.
    if (start == digitsEnd || start == 0 || line.at(start - 1) != '{' || digitsEnd - start > 15)
        return -1;
    return line.mid(start, digitsEnd - start).toLongLong();
}

// A literal arrives in pieces of this size, each within the time-out.
constexpr qint64 kLiteralPiece = 64 * 1024;

// Milliseconds until the deadline, for the socket's waits (which take an int).
int msecsUntil(const QDeadlineTimer &deadline)
{
    // The socket's waits take -1 as "no limit". A deadline that never ends also reports -1 as its
    // remaining time, which the clamp below would turn into 0.
    if (deadline.isForever())
        return -1;
    // A deadline already past gives 0, and one further away than an int can hold gives the largest
    // int instead of wrapping round to a negative number.
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

} // namespace

// Replaces the 60000 that the header gives m_timeout, so the limits in force when the object is
// made apply until setTimeout() is called.
ImapConnection::ImapConnection() : m_timeout(MailServerLimits::current().answerMsecs) {}

void ImapConnection::SocketDelete::operator()(QSslSocket *socket) const
{
    delete socket;
}

ImapConnection::~ImapConnection()
{
    // May block for a short while, because close() still says LOGOUT on a connection that is up.
    close();
}

bool ImapConnection::isOpen() const
{
    // m_bye counts as closed even while the socket is still connected: after a BYE no further
    // command may be sent.
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && !m_bye;
}

bool ImapConnection::isEncrypted() const
{
    return m_socket && m_socket->isEncrypted();
}

bool ImapConnection::hasCapability(const QByteArray &name) const
{
    // takeCapabilities() stores the names in upper case, so the name asked for must be put in
    // upper case as well.
    return m_capabilities.contains(name.toUpper());
}

Error ImapConnection::lostConnection(const QString &during) const
{
    // The order of the cases matters. The end of the run comes first, since it also cuts waits
    // short and would otherwise look like a silent server. A socket still connected with no BYE
    // means that the wait ran out: a time-out of 2500 reads "2.5 seconds". Otherwise the socket's
    // own error stands.
    QString why = m_socket ? m_socket->errorString() : QString();
    if (MailServerLimits::current().runEnd.hasExpired())
        why = QStringLiteral("the run's time limit has passed");
    else if (m_bye)
        why = QStringLiteral("the server ended the session");
    else if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        why = QStringLiteral("no answer within %1 seconds").arg(m_timeout / 1000.0);
    return makeMailError(MailError::StoreFailed, QStringLiteral("The connection to the mail server %1 failed %2: %3")
                                                     .arg(m_endpoint.text(), during, why));
}

void ImapConnection::drop()
{
    // abort() closes at once and discards what is still buffered. The socket object stays, since
    // callers further up may still use m_socket; m_bye makes run() refuse further commands until
    // open() starts afresh.
    if (m_socket)
        m_socket->abort();
    m_bye = true;
}

Error ImapConnection::waitFailed(const QString &during)
{
    // The error must be built before drop(): afterwards m_bye is set, and every time-out would be
    // reported as the server ending the session.
    const Error error = lostConnection(during);
    drop();
    return error;
}

Error ImapConnection::outOfProtocol(const QString &during, const QString &what)
{
    drop();
    return makeMailError(MailError::StoreFailed,
                         QStringLiteral("The connection to the mail server %1 was given up %2: %3")
                             .arg(m_endpoint.text(), during, what));
}

QDeadlineTimer ImapConnection::pieceDeadline() const
{
    const QDeadlineTimer piece(m_timeout);
    const QDeadlineTimer runEnd = MailServerLimits::current().runEnd;
    // The earlier of the two wins. With a time-out of 60 seconds and 5 seconds of the run left,
    // the piece gets 5 seconds.
    return runEnd < piece ? runEnd : piece;
}

bool ImapConnection::waitForData(const QDeadlineTimer &deadline)
{
    const QDeadlineTimer runEnd = MailServerLimits::current().runEnd;
    const QDeadlineTimer until = runEnd < deadline ? runEnd : deadline;
    // Bytes already buffered count as success even when the deadline has passed or the server has
    // closed, so an answer that did arrive is still read.
    while (m_socket->bytesAvailable() == 0) {
        if (until.hasExpired() || m_socket->state() != QAbstractSocket::ConnectedState)
            return false;
        // An encrypted socket can wake up with nothing readable yet (a record not complete).
        m_socket->waitForReadyRead(std::max(1, msecsUntil(until)));
    }
    return true;
}

Status ImapConnection::open(const ImapEndpoint &endpoint)
{
    // Must come before the endpoint is replaced, so that a LOGOUT on the old connection and its
    // errors still belong to the old server. m_nextTag is not reset; tags go on counting across
    // connections.
    close();
    m_endpoint = endpoint;
    m_capabilities.clear();
    m_bye = false;
    m_socket.reset(new QSslSocket);
    // Checked before connecting, so that a run already over gives its own reason and not that of a
    // wait of no length.
    if (MailServerLimits::current().runEnd.hasExpired())
        return makeMailError(MailError::LogonFailed, QStringLiteral("Cannot connect to the mail server %1: the run's time "
                                                                    "limit has passed").arg(endpoint.text()));
    // Every failure below ends here. The socket is freed directly rather than through close(), so
    // no LOGOUT is tried on a connection that was never fully set up, and isOpen() is false
    // afterwards.
    auto refused = [&](const QString &why) {
        const Error error = makeMailError(MailError::LogonFailed,
                                          QStringLiteral("Cannot connect to the mail server %1: %2").arg(endpoint.text(), why));
        m_socket.reset();
        return error;
    };

    if (endpoint.implicitTls) {
        m_socket->connectToHostEncrypted(endpoint.host, endpoint.port);
        // One deadline covers both the connecting and the TLS handshake.
        if (!m_socket->waitForEncrypted(msecsUntil(pieceDeadline())))
            return refused(tlsProblem());
    } else {
        m_socket->connectToHost(endpoint.host, endpoint.port);
        if (!m_socket->waitForConnected(msecsUntil(pieceDeadline())))
            return refused(m_socket->errorString());
    }

    // Budget keeps only a reference to its Expect, so the limits need an object that lives as long
    // as the budget. The greeting answers no command and is read under the default limits.
    const Expect greetingExpect;
    Budget budget{greetingExpect};
    Result<ImapResponse> greeting = readResponse(budget);
    if (!greeting)
        return refused(greeting.errorText());
    // Only a status response opens a session. Anything else, or a BYE, means that the server does
    // not want this client.
    if (greeting.value().status == "BYE" || !greeting.value().isStatus())
        return refused(QStringLiteral("the server turned the connection away (%1)").arg(greeting.value().describe()));
    takeCapabilities(greeting.value());
    // A greeting may carry the list in its response code, which saves a round trip. Without one it
    // is asked for here, because the choice of STARTTLS below depends on it.
    if (m_capabilities.isEmpty()) {
        if (Status asked = refreshCapabilities(); !asked)
            return refused(asked.errorText());
    }

    // Already true for implicit TLS. Otherwise STARTTLS is used whenever it is offered, on
    // loopback too. The exception is judged by the address the socket is really connected to, not
    // by the host name in the setting.
    if (!m_socket->isEncrypted()) {
        if (hasCapability("STARTTLS")) {
            if (Status secured = startTls(); !secured)
                return refused(secured.errorText());
        } else if (!mayStayPlain(m_socket->peerAddress())) {
            return refused(QStringLiteral("the server offers no TLS (STARTTLS), and a mail server is reached without TLS "
                                          "only on this computer (127.0.0.1)"));
        }
    }
    return {};
}

QString ImapConnection::tlsProblem() const
{
    QStringList problems;
    for (const QSslError &error : m_socket->sslHandshakeErrors())
        problems << error.errorString();
    return problems.isEmpty() ? m_socket->errorString() : problems.join(QStringLiteral("; "));
}

bool ImapConnection::mayStayPlain(const QHostAddress &peer)
{
    return peer.isLoopback();
}

Status ImapConnection::startTls()
{
    Result<Reply> reply = run(ImapCommand("STARTTLS", ImapCommand::Kind::Changing));
    if (!reply)
        return reply.error();
    // The errors here name no server, because open() wraps them in its own message with the
    // endpoint and LogonFailed.
    if (!reply.value().done.isOk())
        return makeError(QStringLiteral("the server refused STARTTLS (%1)").arg(reply.value().done.describe()));
    // The handshake may start only after the tagged OK has been read; until then the server still
    // expects plain commands.
    m_socket->startClientEncryption();
    if (!m_socket->waitForEncrypted(msecsUntil(pieceDeadline())))
        return makeError(tlsProblem());
    // What the server said before TLS may have been changed on the way: ask again.
    m_capabilities.clear();
    return refreshCapabilities();
}

Status ImapConnection::refreshCapabilities()
{
    // The list itself is not taken from the reply here: run() hands each untagged response to
    // takeCapabilities(), which has filled m_capabilities by the time run() returns.
    Result<Reply> reply = run(ImapCommand("CAPABILITY", ImapCommand::Kind::Reading));
    if (!reply)
        return reply.error();
    if (!reply.value().done.isOk())
        return makeError(QStringLiteral("the server did not list its capabilities (%1)").arg(reply.value().done.describe()));
    return {};
}

void ImapConnection::takeCapabilities(const ImapResponse &response)
{
    // The list comes either as an untagged CAPABILITY response or as the code of a status
    // response, "[CAPABILITY ...]". Any other response leaves the known set as it is, so run() can
    // pass everything through here.
    QList<QByteArray> words;
    if (response.name == "CAPABILITY") {
        for (const ImapValue &value : response.values)
            words << value.text;
    } else if (response.codeName() == "CAPABILITY") {
        words = response.codeArguments();
    } else {
        return;
    }
    // A new list replaces the old one instead of adding to it, so a capability that the server no
    // longer announces is gone.
    m_capabilities.clear();
    for (const QByteArray &word : std::as_const(words))
        m_capabilities.insert(word.toUpper());
}

Status ImapConnection::login(const QString &user, const QString &password)
{
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    std::optional<ImapCommand> command;
    // Both are needed because the credentials go out with the command itself. Without SASL-IR the
    // server would ask for them with a continuation, which run() treats as a break of the
    // protocol.
    if (hasCapability("AUTH=PLAIN") && hasCapability("SASL-IR")) {
        // The PLAIN message is an empty authorization identity, NUL, user, NUL, password. User "u"
        // with password "p" becomes the bytes 00 75 00 70, sent as "AHUAcA==". The NULs are built
        // with a count, since a "\0" literal would be read as an empty string.
        const QByteArray plain = QByteArray(1, '\0') + userBytes + QByteArray(1, '\0') + passwordBytes;
        command.emplace("AUTHENTICATE", ImapCommand::Kind::Changing);
        command->atom("PLAIN").atom(plain.toBase64());
    } else {
        if (hasCapability("LOGINDISABLED"))
            return makeMailError(MailError::LogonFailed,
                                 QStringLiteral("The mail server %1 takes no user name and password on this connection")
                                     .arg(m_endpoint.text()));
        command.emplace("LOGIN", ImapCommand::Kind::Changing);
        command->string(userBytes).string(passwordBytes);
    }
    Result<Reply> reply = run(*command);
    // A connection lost during the log-on is reported as LogonFailed too, whatever kind run() gave
    // it.
    if (!reply)
        return makeMailError(MailError::LogonFailed, reply.errorText());
    if (!reply.value().done.isOk())
        return makeMailError(MailError::LogonFailed, QStringLiteral("The mail server %1 refused the log-on of \"%2\": %3")
                                                         .arg(m_endpoint.text(), user, reply.value().done.describe()));
    // The server may announce more once the user is known.
    takeCapabilities(reply.value().done);
    // run() passes only untagged responses to takeCapabilities(), hence the call above for the
    // tagged one. When that one carries no list, the set known from before the log-on may be out
    // of date, so it is asked for again.
    if (reply.value().done.codeName() != "CAPABILITY")
        return refreshCapabilities();
    return {};
}

Result<ImapConnection::Reply> ImapConnection::run(const ImapCommand &command)
{
    // The temporary Expect lives until the call returns, and the Reply keeps no reference to it.
    return run(command, Expect());
}

Result<ImapConnection::Reply> ImapConnection::run(const ImapCommand &command, const Expect &expect)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || m_bye)
        return lostConnection(QStringLiteral("before %1").arg(QString::fromLatin1(command.name())));
    // Gives "Z1", "Z2" and so on. No tag is used twice by one object, so the end of an earlier
    // command cannot pass for the end of this one.
    const QByteArray tag = 'Z' + QByteArray::number(m_nextTag++);
    const bool literalPlus = hasCapability("LITERAL+");
    const QString during = QStringLiteral("during %1").arg(QString::fromLatin1(command.name()));
    Reply reply;
    Budget budget{expect};

    // The tagged reply ends the command; another tag means the server answers something else.
    auto isEnd = [&](const ImapResponse &response) -> Result<bool> {
        if (response.type != ImapResponse::Type::Tagged)
            return false;
        // The tag in the message is cut to 40 bytes, because it is the server's text and may be as
        // long as a line.
        if (response.tag != tag)
            return outOfProtocol(during, QStringLiteral("it answered with the tag \"%1\" of no command sent")
                                             .arg(QString::fromLatin1(response.tag.left(40))));
        return true;
    };

    for (const ImapCommand::Piece &piece : command.wire(tag, literalPlus)) {
        // SaveFailed means that the local file could not be read; writePiece() has already dropped
        // the connection, and its reason is kept. Any other failure is the connection's, so
        // waitFailed() words it and drops the connection.
        if (Status written = writePiece(piece); !written)
            return mailError(written.error()) == MailError::SaveFailed ? written.error() : waitFailed(during);
        // Only a piece ending in an announcement such as "{123}" CR LF needs an answer before the
        // next one goes out. A piece marked literal is skipped even if its own bytes happen to end
        // that way, and with LITERAL+ nothing waits.
        if (piece.literal || literalPlus || !piece.text.endsWith("}\r\n"))
            continue;
        // A literal waits for the server's go-ahead; a refusal ends the command at once.
        for (;;) {
            Result<ImapResponse> next = readResponse(budget, &reply.streamed);
            if (!next)
                return next.error();
            if (next.value().type == ImapResponse::Type::Continuation)
                break;
            Result<bool> end = isEnd(next.value());
            if (!end)
                return end.error();
            // A tagged reply instead of the go-ahead leaves the remaining pieces unsent. It is
            // returned as an ordinary reply, for the caller to judge.
            if (end.value()) {
                reply.done = std::move(next).value();
                return reply;
            }
            takeCapabilities(next.value());
            reply.data.push_back(std::move(next).value());
        }
    }

    for (;;) {
        Result<ImapResponse> next = readResponse(budget, &reply.streamed);
        if (!next)
            return next.error();
        ImapResponse &response = next.value();
        Result<bool> end = isEnd(response);
        if (!end)
            return end.error();
        if (end.value()) {
            reply.done = std::move(response);
            return reply;
        }
        if (response.type == ImapResponse::Type::Continuation)
            return outOfProtocol(during, QStringLiteral("it asked for more of a command that was sent whole"));
        // Reading goes on after a BYE, because the answer to LOGOUT is a BYE followed by the
        // tagged reply. The flag only stops the next command.
        if (response.status == "BYE")
            m_bye = true;
        // Must come before the response is moved into the reply.
        takeCapabilities(response);
        reply.data.push_back(std::move(response));
    }
}

Result<ImapResponse> ImapConnection::readResponse(Budget &budget, qint64 *streamed)
{
    const QString during = QStringLiteral("while reading its answer");
    QByteArray raw;
    // One response may span several lines: "* 1 FETCH (BODY[] {5}" CR LF, then the five bytes
    // "hello", then ")" CR LF. Each turn takes one line and the literal it announces; a line that
    // announces none ends the response.
    for (;;) {
        Result<QByteArray> line = readLine();
        if (!line)
            return line.error();
        raw += line.value();
        budget.kept += line.value().size();
        // The budget is shared by all responses to one command. The overhead keeps a flood of tiny
        // responses bounded: a response of 10 bytes counts as 266, so about 31,500 of them fill
        // the default 8 MiB.
        if (budget.kept + kResponseOverhead > budget.expect.replyBytes)
            return outOfProtocol(during, QStringLiteral("its answer is larger than the %1 bytes the command can need")
                                             .arg(budget.expect.replyBytes));
        const qint64 literal = announcedLiteral(line.value());
        if (literal < 0)
            break;
        // Judged by the announced length alone, before any byte of the literal is read or memory
        // is set aside for it.
        if (literal > budget.expect.literalBytes)
            return outOfProtocol(during, QStringLiteral("it announced %1 bytes where the command can need at most %2")
                                             .arg(literal)
                                             .arg(budget.expect.literalBytes));
        QIODevice *sink = budget.expect.literalSink;
        if (budget.expect.nextLiteralSink) {
            sink = budget.expect.nextLiteralSink();
            if (!sink)
                return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot keep a message from the mail server %1")
                                                                .arg(m_endpoint.text()));
        }
        if (sink) {
            // The literal goes to the sink; the response reads it as an empty string.
            raw.chop(raw.size() - raw.lastIndexOf('{'));
            // The line's "{5000}" becomes "{0}", so the parser finds a complete literal of no
            // bytes and the rest of the response keeps its place. The last "{" is the right one,
            // since text earlier in the line may hold braces.
            raw += "{0}\r\n";
        } else {
            // A literal kept in memory counts in full before readLiteral() reserves room for it.
            // One that goes to a sink does not count against replyBytes.
            budget.kept += literal;
            if (budget.kept + kResponseOverhead > budget.expect.replyBytes)
                return outOfProtocol(during, QStringLiteral("its answer is larger than the %1 bytes the command can need")
                                                 .arg(budget.expect.replyBytes));
        }
        if (Status read = readLiteral(literal, raw, sink); !read)
            return read.error();
        if (sink && streamed)
            *streamed += literal;
    }
    budget.kept += kResponseOverhead;
    Result<ImapResponse> parsed = ImapResponse::parse(raw);
    if (!parsed)
        return outOfProtocol(during, parsed.errorText());
    return parsed;
}

Result<QByteArray> ImapConnection::readLine()
{
    // The whole line within the time-out: a server that trickles is given up as one that is silent.
    const QDeadlineTimer deadline = pieceDeadline();
    QByteArray line;
    for (;;) {
        if (m_socket->bytesAvailable() > 0) {
            // Never more than the longest line allows, however much the server has sent (readLine
            // takes one byte less than it is given).
            line += m_socket->readLine(kMaxLineBytes + 2 - line.size());
            if (line.endsWith('\n'))
                return line;
            // Stopping here also keeps the limit passed to readLine() above zero: at most
            // kMaxLineBytes bytes are held when it is called again, so it gets 2 or more. Zero
            // would mean a line of any length.
            if (line.size() > kMaxLineBytes)
                return outOfProtocol(QStringLiteral("while reading its answer"),
                                     QStringLiteral("a line of its answer is longer than %1 bytes").arg(kMaxLineBytes));
            continue;
        }
        if (!waitForData(deadline)) {
            // Records that the server closed the connection, so that lostConnection() says so. If
            // the socket is still connected the flag stays as it was, and the error speaks of the
            // time-out.
            m_bye = m_bye || m_socket->state() != QAbstractSocket::ConnectedState;
            return waitFailed(QStringLiteral("while reading its answer"));
        }
    }
}

Status ImapConnection::readLiteral(qint64 length, QByteArray &raw, QIODevice *sink)
{
    const QString during = QStringLiteral("while reading a message");
    if (!sink)
        raw.reserve(raw.size() + length);
    qint64 left = length;
    while (left > 0) {
        // Each piece gets a fresh deadline, so a large message may take longer than one time-out
        // as long as it keeps coming. A literal of 200 KiB is read as three pieces of 64 KiB and
        // one of 8 KiB.
        const QDeadlineTimer deadline = pieceDeadline();
        qint64 piece = std::min(left, kLiteralPiece);
        while (piece > 0) {
            if (!waitForData(deadline))
                return waitFailed(during);
            // read() may give less than asked, hence the inner loop. It never asks for more than
            // is left of the literal, so the rest of the response stays in the socket for
            // readLine().
            const QByteArray bytes = m_socket->read(piece);
            if (sink) {
                if (sink->write(bytes) != bytes.size())
                    return makeMailError(MailError::SaveFailed,
                                         QStringLiteral("Cannot keep the message from the mail server %1: %2")
                                             .arg(m_endpoint.text(), sink->errorString()));
            } else {
                raw += bytes;
            }
            piece -= bytes.size();
            left -= bytes.size();
        }
    }
    return {};
}

Status ImapConnection::writePiece(const ImapCommand::Piece &piece)
{
    if (Status written = write(piece.text); !written)
        return written;
    QByteArray chunk;
    for (qint64 done = 0; done < piece.length;) {
        chunk.resize(std::min(kLiteralPiece, piece.length - done));
        // pread() takes its own offset and leaves the descriptor's file position alone, so neither
        // depends on the other.
        const ssize_t n = ::pread(piece.fd, chunk.data(), static_cast<size_t>(chunk.size()), piece.offset + done);
        // A signal interrupted the read before any byte came; the same range is read again.
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means that the file ended before the length already announced to the server.
        if (n <= 0) {
            // The command cannot be completed: the connection goes with it.
            const QString why = n < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("the file is shorter");
            // The reason is put into words before this call, since closing the socket may change
            // errno.
            drop();
            return makeMailError(MailError::SaveFailed, QStringLiteral("Cannot read the message to send it: %1").arg(why));
        }
        // A short read is no error: only the bytes that came are sent, and the next turn goes on
        // from there.
        chunk.resize(n);
        if (Status written = write(chunk); !written)
            return written;
        done += n;
    }
    return {};
}

Status ImapConnection::write(const QByteArray &bytes)
{
    if (MailServerLimits::current().runEnd.hasExpired())
        return makeError(QStringLiteral("the run's time limit has passed"));
    if (m_socket->write(bytes) != bytes.size())
        return makeError(m_socket->errorString());
    // write() only queues the bytes. Emptying the queue before returning means that a long message
    // never piles up in memory beyond the chunk being sent.
    while (m_socket->bytesToWrite() > 0) {
        const QDeadlineTimer deadline = pieceDeadline();
        const qint64 before = m_socket->bytesToWrite();
        // A wait that fails counts as lost only if the queue has not shrunk meanwhile. After any
        // progress the next turn starts with a new deadline, so a slow but working connection is
        // not given up.
        if (!m_socket->waitForBytesWritten(std::max(1, msecsUntil(deadline))) && m_socket->bytesToWrite() >= before)
            return makeError(m_socket->errorString());
    }
    return {};
}

void ImapConnection::close()
{
    // Makes a second call harmless, such as the destructor's after an explicit close().
    if (!m_socket)
        return;
    // False after drop() or a BYE, where a LOGOUT could get no answer.
    if (isOpen()) {
        // A server that has gone quiet must not hold the program up for long at the end.
        const int timeout = m_timeout;
        // The cap holds for each wait, not for the whole LOGOUT, and a shorter time-out already
        // set is kept. The old value is put back below because the object can be opened again.
        m_timeout = std::min(m_timeout, 2000);
        (void)run(ImapCommand("LOGOUT", ImapCommand::Kind::Reading));
        m_timeout = timeout;
    }
    m_socket->abort();
    m_socket.reset();
    m_capabilities.clear();
}

} // namespace zym::mail
