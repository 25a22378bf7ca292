// ShareAccess: the launcher's calls on the server share, made where the launcher can give up on them.
#include "startup/ShareAccess.h"

#include "platform/files/FileOps.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zym {

namespace {

// What the calls' process writes to the launcher for a call: a byte of this for each sign of
// progress, then one of the other, and after it the size of the call's value (8 bytes) and the
// value. A request of the launcher's is its size (8 bytes) and its bytes.
constexpr char kAlive = 'A';
constexpr char kValue = 'V';
// The calls' process talks to the launcher here.
constexpr int kChannelFd = 3;

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        // A peer that has gone gives an error here, not a signal that ends the process.
        const ssize_t written = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool readAll(int fd, char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

// The calls' process: it keeps nothing of the launcher's open files (its locks, the folders it
// holds, the output that whoever started the launcher may wait on to end), makes each call it is
// asked, in turn, answers through kChannelFd, and ends without running anything of the launcher's
// ending once the launcher has no more to ask.
[[noreturn]] void serve(int channel)
{
    if (::dup2(channel, kChannelFd) < 0)
        ::_exit(127);
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0)
        ::_exit(127);
    for (int fd = 0; fd < kChannelFd; ++fd) {
        if (fd != nothing)
            ::dup2(nothing, fd);
    }
    ::close_range(kChannelFd + 1, ~0U, 0);
    const ShareAccess::Alive alive = [] { (void)writeAll(kChannelFd, &kAlive, 1); };
    for (;;) {
        quint64 size = 0;
        if (!readAll(kChannelFd, reinterpret_cast<char *>(&size), sizeof size))
            ::_exit(0);
        QByteArray request(qsizetype(size), Qt::Uninitialized);
        if (!readAll(kChannelFd, request.data(), request.size()))
            ::_exit(1);
        QDataStream in(request);
        quintptr answering = 0;
        quintptr call = 0;
        in >> answering >> call;
        // Only the launcher that made this process writes here, and it names its own code.
        const QByteArray value = reinterpret_cast<QByteArray (*)(quintptr, QDataStream &, const ShareAccess::Alive &)>(answering)(
            call, in, alive);
        const quint64 valueSize = quint64(value.size());
        const bool told = writeAll(kChannelFd, &kValue, 1) &&
                          writeAll(kChannelFd, reinterpret_cast<const char *>(&valueSize), sizeof valueSize) &&
                          writeAll(kChannelFd, value.constData(), value.size());
        if (!told)
            ::_exit(1);
    }
}

} // namespace

ShareAccess::ShareAccess(std::chrono::milliseconds limit) : m_limit(limit) {}

ShareAccess::~ShareAccess()
{
    finish();
    // A process that was done with has ended by now, or soon; one given up on ends once the share
    // lets go of it. Those that have ended are reaped, the rest are left to the system.
    for (const pid_t pid : std::as_const(m_left))
        (void)::waitpid(pid, nullptr, WNOHANG);
}

bool ShareAccess::fileExists(const Alive &, const QString &path) { return files::fileExists(path); }

void ShareAccess::finish() { leaveProcess(false); }

void ShareAccess::leaveProcess(bool kill)
{
    if (m_process < 0)
        return;
    if (kill)
        ::kill(m_process, SIGKILL);
    // Without its channel the process ends by itself once it has answered.
    ::close(m_channel);
    m_left << m_process;
    m_process = -1;
    m_channel = -1;
}

bool ShareAccess::startProcess(const QString &what)
{
    for (qsizetype i = m_left.size() - 1; i >= 0; --i) {
        if (::waitpid(m_left.at(i), nullptr, WNOHANG) != 0)
            m_left.removeAt(i);
    }
    int channel[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel) != 0) {
        givenUp(what, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
        serve(channel[1]);
    const int forkError = errno;
    ::close(channel[1]);
    if (pid < 0) {
        ::close(channel[0]);
        givenUp(what, QString::fromLocal8Bit(std::strerror(forkError)));
        return false;
    }
    m_process = pid;
    m_channel = channel[0];
    return true;
}

std::optional<QByteArray> ShareAccess::perform(const QString &what, const QByteArray &request)
{
    if (m_process < 0 && !startProcess(what))
        return std::nullopt;
    const quint64 requestSize = quint64(request.size());
    if (!writeAll(m_channel, reinterpret_cast<const char *>(&requestSize), sizeof requestSize) ||
        !writeAll(m_channel, request.constData(), request.size())) {
        leaveProcess(true);
        givenUp(what, QStringLiteral("the call ended before it answered"));
        return std::nullopt;
    }

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastProgress = Clock::now();
    // The value as it comes: its size first, then its bytes.
    QByteArray received;
    bool valueBegun = false;
    std::optional<quint64> size;
    bool ended = false;
    char piece[65536];
    while (!(size && quint64(received.size()) >= *size)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lastProgress + m_limit - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd wanted{m_channel, POLLIN, 0};
        const int ready = ::poll(&wanted, 1, int(std::min<qint64>(left.count() + 1, 60000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        // Only what the call still owes is read: nothing of the call after it is taken for its own.
        const qsizetype wantedBytes = !valueBegun ? 1 : !size ? qsizetype(sizeof(quint64)) - received.size()
                                                                 : qsizetype(*size) - received.size();
        const ssize_t got = ::read(m_channel, piece, size_t(std::min<qsizetype>(wantedBytes, sizeof piece)));
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        lastProgress = Clock::now();
        if (!valueBegun) {
            valueBegun = piece[0] == kValue;
            continue;
        }
        received.append(piece, got);
        if (!size && received.size() == qsizetype(sizeof(quint64))) {
            quint64 told = 0;
            std::memcpy(&told, received.constData(), sizeof told);
            size = told;
            received.clear();
        }
    }
    if (size && quint64(received.size()) == *size)
        return received;
    leaveProcess(!ended);
    if (ended)
        givenUp(what, QStringLiteral("the call ended before it answered"));
    else
        givenUp(what);
    return std::nullopt;
}

void ShareAccess::givenUp(const QString &what, const QString &why)
{
    const QString seconds = m_limit.count() % 1000 == 0 ? QString::number(m_limit.count() / 1000)
                                                          : QString::number(double(m_limit.count()) / 1000.0);
    if (why.isEmpty()) {
        m_stall = QStringLiteral("The server folder did not answer within %1 seconds while %2 (ShareWaitSecs in the "
                                 "CopyDown section of StartUp.Ini sets how long it is waited for): nothing more is asked of "
                                 "it in this start.")
                      .arg(seconds)
                      .arg(what);
    } else {
        m_stall = QStringLiteral("The server folder cannot be asked while %1 (%2): nothing more is asked of it in this start.")
                      .arg(what, why);
    }
    if (m_onStall)
        m_onStall(m_stall);
}

} // namespace zym
