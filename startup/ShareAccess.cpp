// ShareAccess: the launcher's calls on the server share, made where the launcher can give up on them.
#include "startup/ShareAccess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zym {

namespace {

// What a call's process writes to the launcher: a byte of this for each sign of progress, then
// one of the other, and after it the size of the call's value (8 bytes) and the value.
constexpr char kAlive = 'A';
constexpr char kValue = 'V';
// The call's process writes here.
constexpr int kAnswerFd = 3;

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// The call's process: it keeps nothing of the launcher's open files (its locks, the folders it
// holds, the output that whoever started the launcher may wait on to end), answers through
// kAnswerFd, and ends without running anything of the launcher's ending.
[[noreturn]] void answer(int answerFd, const std::function<QByteArray(const ShareAccess::Alive &)> &task)
{
    if (::dup2(answerFd, kAnswerFd) < 0)
        ::_exit(127);
    const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (nothing < 0)
        ::_exit(127);
    for (int fd = 0; fd < kAnswerFd; ++fd) {
        if (fd != nothing)
            ::dup2(nothing, fd);
    }
    ::close_range(kAnswerFd + 1, ~0U, 0);
    const ShareAccess::Alive alive = [] { (void)writeAll(kAnswerFd, &kAlive, 1); };
    const QByteArray value = task(alive);
    const quint64 size = quint64(value.size());
    const bool told = writeAll(kAnswerFd, &kValue, 1) && writeAll(kAnswerFd, reinterpret_cast<const char *>(&size), sizeof size) &&
                      writeAll(kAnswerFd, value.constData(), value.size());
    ::_exit(told ? 0 : 1);
}

} // namespace

ShareAccess::ShareAccess(std::chrono::milliseconds limit) : m_limit(limit) {}

ShareAccess::~ShareAccess()
{
    // A call that answered has ended by now, or soon; one given up on ends once the share lets go
    // of it. Those that have ended are reaped, the rest are left to the system.
    for (const pid_t pid : std::as_const(m_left))
        (void)::waitpid(pid, nullptr, WNOHANG);
}

std::optional<QByteArray> ShareAccess::perform(const QString &what, const std::function<QByteArray(const Alive &)> &task)
{
    for (qsizetype i = m_left.size() - 1; i >= 0; --i) {
        if (::waitpid(m_left.at(i), nullptr, WNOHANG) != 0)
            m_left.removeAt(i);
    }
    int pipe[2] = {-1, -1};
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        givenUp(what, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    const pid_t pid = ::fork();
    if (pid == 0)
        answer(pipe[1], task);
    const int forkError = errno;
    ::close(pipe[1]);
    if (pid < 0) {
        ::close(pipe[0]);
        givenUp(what, QString::fromLocal8Bit(std::strerror(forkError)));
        return std::nullopt;
    }

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastProgress = Clock::now();
    // The value as it comes: its size first, then its bytes; taken once whole, without waiting for
    // the process to end (which lets go of its memory first).
    QByteArray received;
    bool valueBegun = false;
    std::optional<quint64> size;
    bool ended = false;
    char piece[65536];
    while (!(size && quint64(received.size()) >= *size)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(lastProgress + m_limit - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd wanted{pipe[0], POLLIN, 0};
        const int ready = ::poll(&wanted, 1, int(std::min<qint64>(left.count() + 1, 60000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(pipe[0], piece, sizeof piece);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        lastProgress = Clock::now();
        const char *from = piece;
        if (!valueBegun) {
            from = static_cast<const char *>(std::memchr(piece, kValue, size_t(got)));
            if (!from)
                continue;
            valueBegun = true;
            ++from;
        }
        received.append(from, got - (from - piece));
        if (!size && received.size() >= qsizetype(sizeof(quint64))) {
            quint64 told = 0;
            std::memcpy(&told, received.constData(), sizeof told);
            size = told;
            received.remove(0, sizeof told);
        }
    }
    ::close(pipe[0]);
    const bool answered = size && quint64(received.size()) == *size;
    if (!answered && !ended) {
        ::kill(pid, SIGKILL);
        m_left << pid;
        givenUp(what);
        return std::nullopt;
    }
    // The process has answered and ends by itself: it is reaped later, so that the launcher does
    // not wait while it lets go of its memory.
    m_left << pid;
    if (!answered) {
        givenUp(what, QStringLiteral("the call ended before it answered"));
        return std::nullopt;
    }
    return received;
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
