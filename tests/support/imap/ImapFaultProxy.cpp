// The faulty IMAP proxy: plain sockets and poll(), one thread per connection, faults switched by the client's commands.
#include "tests/support/imap/ImapFaultProxy.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zym::test {

namespace {

// The longest a poll() waits before its loop looks at m_stopping again, so it bounds how long an
// idle thread takes to notice stop(); it also sets how finely trickled bytes can be timed.
constexpr int kPollMsecs = 20;

// Sends everything, waiting while the peer's window is full; false when the peer has gone or the
// proxy is stopping.
bool sendAll(int fd, const char *data, size_t size, const std::atomic<bool> &stopping)
{
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the whole test process; MSG_DONTWAIT keeps a client that reads nothing from
        // holding the thread inside send(), where it could not see the stop flag.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (stopping.load())
                return false;
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, kPollMsecs);
            continue;
        }
        return false;
    }
    return true;
}

bool sendAll(int fd, const QByteArray &bytes, const std::atomic<bool> &stopping)
{
    return sendAll(fd, bytes.constData(), static_cast<size_t>(bytes.size()), stopping);
}

// Returns a connected socket that the caller must close, or -1. The host has to be a numeric IPv4
// address, as inet_pton() looks up no names.
int connectTo(const QString &host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1
        || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A tagged status line of the server with its tag changed into one no client sent; every other
// line (untagged data, continuations, a message's text) stays as it is.
QByteArray retagged(const QByteArray &line)
{
    const qsizetype blank = line.indexOf(' ');
    if (blank <= 0)
        return line;
    // Three characters are enough to tell a status: "A1 OK done" gives "OK " and "A1 BAD x" gives
    // "BAD". "* OK ready" would match as well, so untagged lines and continuations are ruled out
    // by their first character.
    const QByteArray status = line.mid(blank + 1, 3).toUpper();
    if (line.startsWith('*') || line.startsWith('+') || (status != "OK " && status != "NO " && status != "BAD"))
        return line;
    // The old tag stays behind the prefix: "A1 OK done" becomes "W9A1 OK done".
    return "W9" + line;
}

} // namespace

ImapFaultProxy::ImapFaultProxy(QString serverHost, int serverPort)
    : m_serverHost(std::move(serverHost)), m_serverPort(serverPort)
{
}

// A std::thread destroyed while still joinable ends the process, so the threads are joined here
// even when a test did not call stop().
ImapFaultProxy::~ImapFaultProxy()
{
    stop();
}

QString ImapFaultProxy::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

void ImapFaultProxy::setPlan(const Plan &plan)
{
    const std::lock_guard<std::mutex> hold(m_lock);
    m_plan = plan;
}

ImapFaultProxy::Plan ImapFaultProxy::plan() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_plan;
}

// Binds to port 0, so the kernel picks a free port, which getsockname() then reads back for port()
// and server(). The socket already listens on return, so a client may connect at once. Call stop()
// before starting again: assigning to a thread that is still joinable ends the process.
bool ImapFaultProxy::start(QString *error)
{
    auto fail = [&](const char *what) {
        // The reason is built before the close() below, which may change errno.
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return false;
    };
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return fail("bind");
    if (::listen(m_listener, 16) != 0)
        return fail("listen");
    socklen_t length = sizeof address;
    if (::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return fail("getsockname");
    m_port = ntohs(address.sin_port);
    // Cleared before the thread exists, or after an earlier stop() the accept loop would end at
    // once.
    m_stopping = false;
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

// The order matters: m_workers has no lock and is filled by the acceptor, so the acceptor is
// joined before the list is walked. The listener is closed last, when no thread polls it any more.
void ImapFaultProxy::stop()
{
    m_stopping = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread &worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
    m_workers.clear();
    if (m_listener >= 0)
        ::close(m_listener);
    m_listener = -1;
}

void ImapFaultProxy::acceptLoop()
{
    while (!m_stopping.load()) {
        pollfd in{m_listener, POLLIN, 0};
        if (::poll(&in, 1, kPollMsecs) <= 0)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++m_connections;
        m_workers.emplace_back([this, client] { serve(client); });
    }
}

// Counts lines, not occurrences: a line holding the text twice adds one. The lines of all
// connections are kept together, and stop() does not clear them.
int ImapFaultProxy::linesHolding(const QByteArray &text) const
{
    const QByteArray wanted = text.toUpper();
    const std::lock_guard<std::mutex> hold(m_lock);
    int n = 0;
    for (const QByteArray &line : m_clientLines)
        n += line.toUpper().contains(wanted) ? 1 : 0;
    return n;
}

// EndsOnText is left out because its trigger is looked for in the server's answers, not in the
// client's lines.
bool ImapFaultProxy::triggered(const QByteArray &line) const
{
    const Plan current = plan();
    return current.fault != Fault::None && current.fault != Fault::EndsOnText
           && line.toUpper().contains(current.trigger.toUpper());
}

// Runs one connection on its own thread until either side closes, a send fails, EndsOnText strikes
// or the proxy stops. The fault in force is a local copy, so a later setPlan() does not cure a
// connection that is already spoilt.
void ImapFaultProxy::serve(int client)
{
    const int server = connectTo(m_serverHost, m_serverPort);
    if (server < 0) {
        ::close(client);
        return;
    }
    Fault fault = Fault::None;
    int pause = 0;
    auto spoil = [&] {
        const Plan current = plan();
        fault = current.fault;
        pause = current.tricklePauseMsecs;
        ++m_spoilt;
    };
    if (plan().fault != Fault::None && plan().fault != Fault::EndsOnText && plan().trigger.isEmpty())
        spoil();
    // The end of what the server sent so far, to find a text that comes in two pieces.
    QByteArray serverTail;

    QByteArray clientLine;    // the client's line so far, to find the trigger in
    QByteArray serverLine;    // the server's line so far, to change its tag
    QByteArray trickle;       // what waits to be trickled
    QElapsedTimer lastTrickle;
    lastTrickle.start();
    bool endlessStarted = false;
    char buffer[64 * 1024];

    while (!m_stopping.load()) {
        // Worked out once per round: a fault triggered further down starts flooding in the next
        // round, when POLLOUT has been asked for.
        const bool flooding = fault == Fault::EndlessLine || fault == Fault::ContinuationFlood || fault == Fault::UntaggedFlood
                              || fault == Fault::HugeLiteral;
        pollfd fds[2] = {{client, static_cast<short>(POLLIN | (flooding ? POLLOUT : 0)), 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, kPollMsecs) < 0 && errno != EINTR)
            break;

        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            const QByteArray bytes(buffer, n);
            clientLine += bytes;
            qsizetype end;
            while ((end = clientLine.indexOf('\n')) >= 0) {
                {
                    // The lock ends with this block because triggered() and setPlan() take the
                    // same mutex, which is not recursive. The line is recorded before it is passed
                    // on, so linesHolding() counts a command by the time its answer arrives.
                    const std::lock_guard<std::mutex> hold(m_lock);
                    m_clientLines.push_back(clientLine.left(end));
                }
                if (fault == Fault::None && triggered(clientLine.left(end))) {
                    spoil();
                    // Told before the answer to the command that triggered it, and only once.
                    if (fault == Fault::FakeExpunge) {
                        // Clears the plan for the whole proxy, so no other connection repeats the
                        // false notice.
                        setPlan({});
                        fault = Fault::None;
                        if (!sendAll(client, QByteArray("* 1 EXPUNGE\r\n"), m_stopping))
                            break;
                    }
                }
                clientLine.remove(0, end + 1);
            }
            // Commands still reach the server under every fault, but only after the trigger check,
            // so the answer to the triggering command is already spoilt.
            if (!sendAll(server, bytes, m_stopping))
                break;
        }

        if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            const QByteArray bytes(buffer, n);
            if (const Plan current = plan(); current.fault == Fault::EndsOnText && !current.trigger.isEmpty()) {
                serverTail += bytes;
                // The piece that completes the text is not passed on; what came in earlier pieces
                // has already gone to the client.
                if (serverTail.contains(current.trigger)) {
                    ++m_spoilt;
                    break;
                }
                // Keeps just enough to join a split text: with the trigger "ABCD", a piece ending
                // in "ABC" is still there when "D" arrives.
                serverTail = serverTail.right(current.trigger.size());
            }
            bool passed = true;
            switch (fault) {
            case Fault::None:
            case Fault::FakeExpunge:
            case Fault::EndsOnText:
                passed = sendAll(client, bytes, m_stopping);
                break;
            case Fault::WrongTags: {
                serverLine += bytes;
                qsizetype end;
                // Only whole lines are retagged and sent; an unfinished one waits in serverLine
                // for its end.
                while (passed && (end = serverLine.indexOf('\n')) >= 0) {
                    passed = sendAll(client, retagged(serverLine.left(end + 1)), m_stopping);
                    serverLine.remove(0, end + 1);
                }
                break;
            }
            case Fault::Trickle:
                trickle += bytes;
                break;
            case Fault::Stall:
            case Fault::EndlessLine:
            case Fault::ContinuationFlood:
            case Fault::UntaggedFlood:
            case Fault::HugeLiteral:
                break; // the server's answers go nowhere
            }
            if (!passed)
                break;
        }

        // One byte per pause: at 2000 ms, a waiting answer of 6 bytes takes at least 10 seconds
        // from its first byte to its last.
        if (fault == Fault::Trickle && !trickle.isEmpty() && lastTrickle.elapsed() >= pause) {
            if (!sendAll(client, trickle.left(1), m_stopping))
                break;
            trickle.remove(0, 1);
            lastTrickle.restart();
        }
        if (flooding && (fds[0].revents & POLLOUT)) {
            QByteArray made;
            if (fault == Fault::EndlessLine || fault == Fault::HugeLiteral) {
                const QByteArray start = fault == Fault::EndlessLine ? QByteArray("* OK ")
                                                                     : QByteArray("* 1 FETCH (UID 1 BODY[HEADER] {2000000000}\r\n");
                // The opening text goes out with the first block only; later blocks are plain
                // filler without a line end.
                made = endlessStarted ? QByteArray(sizeof buffer, 'x') : start + QByteArray(sizeof buffer, 'x');
                endlessStarted = true;
            } else {
                made = QByteArray(fault == Fault::UntaggedFlood ? "* OK still working\r\n" : "+ go on\r\n").repeated(1000);
            }
            // Sent directly rather than through sendAll(), so a client that stops reading does not
            // keep the loop from taking its commands. Only the bytes the socket accepted count as
            // made up.
            const ssize_t n = ::send(client, made.constData(), static_cast<size_t>(made.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                break;
            if (n > 0)
                m_madeUp += n;
        }
    }
    ::close(server);
    ::close(client);
}

} // namespace zym::test
