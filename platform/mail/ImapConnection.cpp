// One IMAP connection: TLS as the endpoint demands, the log-on, and commands read to their tagged reply.
#include "platform/mail/ImapConnection.h"

#include "platform/mail/MailError.h"

#include <QHostAddress>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace zym::mail {

namespace {

// The length of the literal that a line announces at its end ("... {123}" CR LF), or -1.
qint64 announcedLiteral(const QByteArray &line)
{
    qsizetype end = line.size();
    while (end > 0 && (line.at(end - 1) == '\n' || line.at(end - 1) == '\r'))
        --end;
    if (end < 3 || line.at(end - 1) != '}')
        return -1;
    qsizetype digitsEnd = end - 1;
    if (line.at(digitsEnd - 1) == '+')
        --digitsEnd;
    qsizetype start = digitsEnd;
    while (start > 0 && line.at(start - 1) >= '0' && line.at(start - 1) <= '9')
        --start;
    if (start == digitsEnd || start == 0 || line.at(start - 1) != '{' || digitsEnd - start > 15)
        return -1;
    return line.mid(start, digitsEnd - start).toLongLong();
}

} // namespace

ImapConnection::ImapConnection() = default;

void ImapConnection::SocketDelete::operator()(QSslSocket *socket) const
{
    delete socket;
}

ImapConnection::~ImapConnection()
{
    close();
}

bool ImapConnection::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState && !m_bye;
}

bool ImapConnection::isEncrypted() const
{
    return m_socket && m_socket->isEncrypted();
}

bool ImapConnection::hasCapability(const QByteArray &name) const
{
    return m_capabilities.contains(name.toUpper());
}

Error ImapConnection::lostConnection(const QString &during) const
{
    QString why = m_socket ? m_socket->errorString() : QString();
    if (m_bye)
        why = QStringLiteral("the server ended the session");
    else if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        why = QStringLiteral("no answer within %1 seconds").arg(m_timeout / 1000);
    return makeMailError(MailError::StoreFailed, QStringLiteral("The connection to the mail server %1 failed %2: %3")
                                                     .arg(m_endpoint.text(), during, why));
}

Status ImapConnection::open(const ImapEndpoint &endpoint)
{
    close();
    m_endpoint = endpoint;
    m_capabilities.clear();
    m_bye = false;
    m_socket.reset(new QSslSocket);
    auto refused = [&](const QString &why) {
        const Error error = makeMailError(MailError::LogonFailed,
                                          QStringLiteral("Cannot connect to the mail server %1: %2").arg(endpoint.text(), why));
        m_socket.reset();
        return error;
    };

    if (endpoint.implicitTls) {
        m_socket->connectToHostEncrypted(endpoint.host, endpoint.port);
        if (!m_socket->waitForEncrypted(m_timeout))
            return refused(tlsProblem());
    } else {
        m_socket->connectToHost(endpoint.host, endpoint.port);
        if (!m_socket->waitForConnected(m_timeout))
            return refused(m_socket->errorString());
    }

    Result<ImapResponse> greeting = readResponse();
    if (!greeting)
        return refused(greeting.errorText());
    if (greeting.value().status == "BYE" || !greeting.value().isStatus())
        return refused(QStringLiteral("the server turned the connection away (%1)").arg(greeting.value().describe()));
    takeCapabilities(greeting.value());
    if (m_capabilities.isEmpty()) {
        if (Status asked = refreshCapabilities(); !asked)
            return refused(asked.errorText());
    }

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
    if (!reply.value().done.isOk())
        return makeError(QStringLiteral("the server refused STARTTLS (%1)").arg(reply.value().done.describe()));
    m_socket->startClientEncryption();
    if (!m_socket->waitForEncrypted(m_timeout))
        return makeError(tlsProblem());
    // What the server said before TLS may have been changed on the way: ask again.
    m_capabilities.clear();
    return refreshCapabilities();
}

Status ImapConnection::refreshCapabilities()
{
    Result<Reply> reply = run(ImapCommand("CAPABILITY", ImapCommand::Kind::Reading));
    if (!reply)
        return reply.error();
    if (!reply.value().done.isOk())
        return makeError(QStringLiteral("the server did not list its capabilities (%1)").arg(reply.value().done.describe()));
    return {};
}

void ImapConnection::takeCapabilities(const ImapResponse &response)
{
    QList<QByteArray> words;
    if (response.name == "CAPABILITY") {
        for (const ImapValue &value : response.values)
            words << value.text;
    } else if (response.codeName() == "CAPABILITY") {
        words = response.codeArguments();
    } else {
        return;
    }
    m_capabilities.clear();
    for (const QByteArray &word : std::as_const(words))
        m_capabilities.insert(word.toUpper());
}

Status ImapConnection::login(const QString &user, const QString &password)
{
    const QByteArray userBytes = user.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    std::optional<ImapCommand> command;
    if (hasCapability("AUTH=PLAIN") && hasCapability("SASL-IR")) {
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
    if (!reply)
        return makeMailError(MailError::LogonFailed, reply.errorText());
    if (!reply.value().done.isOk())
        return makeMailError(MailError::LogonFailed, QStringLiteral("The mail server %1 refused the log-on of \"%2\": %3")
                                                         .arg(m_endpoint.text(), user, reply.value().done.describe()));
    // The server may announce more once the user is known.
    takeCapabilities(reply.value().done);
    if (reply.value().done.codeName() != "CAPABILITY")
        return refreshCapabilities();
    return {};
}

Result<ImapConnection::Reply> ImapConnection::run(const ImapCommand &command)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || m_bye)
        return lostConnection(QStringLiteral("before %1").arg(QString::fromLatin1(command.name())));
    const QByteArray tag = 'Z' + QByteArray::number(m_nextTag++);
    const bool literalPlus = hasCapability("LITERAL+");
    const QString during = QStringLiteral("during %1").arg(QString::fromLatin1(command.name()));
    Reply reply;

    for (const ImapCommand::Piece &piece : command.wire(tag, literalPlus)) {
        if (Status written = write(piece.text); !written)
            return lostConnection(during);
        if (piece.literal || literalPlus || !piece.text.endsWith("}\r\n"))
            continue;
        // A literal waits for the server's go-ahead; a refusal ends the command at once.
        for (;;) {
            Result<ImapResponse> next = readResponse();
            if (!next)
                return next.error();
            if (next.value().type == ImapResponse::Type::Continuation)
                break;
            if (next.value().type == ImapResponse::Type::Tagged && next.value().tag == tag) {
                reply.done = std::move(next).value();
                return reply;
            }
            takeCapabilities(next.value());
            reply.data.push_back(std::move(next).value());
        }
    }

    for (;;) {
        Result<ImapResponse> next = readResponse();
        if (!next)
            return next.error();
        ImapResponse &response = next.value();
        if (response.type == ImapResponse::Type::Tagged && response.tag == tag) {
            reply.done = std::move(response);
            return reply;
        }
        if (response.type == ImapResponse::Type::Continuation)
            continue;
        if (response.status == "BYE")
            m_bye = true;
        takeCapabilities(response);
        reply.data.push_back(std::move(response));
    }
}

Result<ImapResponse> ImapConnection::readResponse()
{
    QByteArray raw;
    for (;;) {
        Result<QByteArray> line = readLine();
        if (!line)
            return line.error();
        raw += line.value();
        const qint64 literal = announcedLiteral(line.value());
        if (literal < 0)
            break;
        Result<QByteArray> bytes = readBytes(literal);
        if (!bytes)
            return bytes.error();
        raw += bytes.value();
    }
    return ImapResponse::parse(raw);
}

Result<QByteArray> ImapConnection::readLine()
{
    while (!m_socket->canReadLine()) {
        if (!m_socket->waitForReadyRead(m_timeout) && !m_socket->canReadLine()) {
            m_bye = m_bye || m_socket->state() != QAbstractSocket::ConnectedState;
            return lostConnection(QStringLiteral("while reading its answer"));
        }
    }
    return m_socket->readLine();
}

Result<QByteArray> ImapConnection::readBytes(qint64 length)
{
    QByteArray out;
    out.reserve(length);
    while (out.size() < length) {
        if (m_socket->bytesAvailable() == 0 && !m_socket->waitForReadyRead(m_timeout) && m_socket->bytesAvailable() == 0)
            return lostConnection(QStringLiteral("while reading a message"));
        out += m_socket->read(length - out.size());
    }
    return out;
}

Status ImapConnection::write(const QByteArray &bytes)
{
    if (m_socket->write(bytes) != bytes.size())
        return makeError(m_socket->errorString());
    while (m_socket->bytesToWrite() > 0) {
        if (!m_socket->waitForBytesWritten(m_timeout))
            return makeError(m_socket->errorString());
    }
    return {};
}

void ImapConnection::close()
{
    if (!m_socket)
        return;
    if (isOpen()) {
        // A server that has gone quiet must not hold the program up for long at the end.
        const int timeout = m_timeout;
        m_timeout = std::min(m_timeout, 2000);
        (void)run(ImapCommand("LOGOUT", ImapCommand::Kind::Reading));
        m_timeout = timeout;
    }
    m_socket->abort();
    m_socket.reset();
    m_capabilities.clear();
}

} // namespace zym::mail
