// AgentRunLock: the mailbox's lock file, held by a kernel lock on the open file.
#include "agent/core/AgentRunLock.h"

#include "common/DocumentFolders.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym {

namespace {

QString hostName()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return QString();
    return QString::fromLocal8Bit(host);
}

bool sameFile(int fd, const QByteArray &path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(path.constData(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

} // namespace

AgentRunLock::AgentRunLock(const QString &path) : m_path(path) {}

AgentRunLock::~AgentRunLock() { unlock(); }

QString AgentRunLock::pathFor(const QString &folder, qint32 mailboxId) { return folder + agentRunLockName(mailboxId); }

AgentRunLock::Outcome AgentRunLock::tryLock(std::chrono::milliseconds wait)
{
    if (m_fd >= 0)
        return Outcome::Locked;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const Outcome outcome = attempt();
        if (outcome != Outcome::Busy || std::chrono::steady_clock::now() >= deadline)
            return outcome;
        QThread::msleep(100);
    }
}

AgentRunLock::Outcome AgentRunLock::attempt()
{
    const QByteArray name = QFile::encodeName(m_path);
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0) {
            const int error = errno;
            m_error = (error == EACCES || error == EPERM || error == EROFS)
                          ? QStringLiteral("the lock file %1 cannot be written").arg(m_path)
                          : QStringLiteral("the lock file %1 cannot be made: %2")
                                .arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
            return Outcome::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK || error == EINTR)
                return Outcome::Busy;
            m_error = QStringLiteral("the lock file %1 cannot be locked: %2")
                          .arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
            return Outcome::Failed;
        }
        // The run that had the lock removes the file as it lets go: a file opened just before
        // that is no longer the lock file, and its lock keeps nobody out.
        if (!sameFile(fd, name)) {
            ::close(fd);
            continue;
        }
        // Who holds it, for the reports of the runs that find it taken; the lock counts without it.
        // Written over what a run that died left and then cut to its length: a file cut to nothing
        // and written again is pushed to the disk when it is closed (the file system's guard for
        // files replaced that way), a wait this file, removed at the end of the run, does not need.
        const QByteArray owner = QByteArray::number(::getpid()) + '\n' + hostName().toLocal8Bit() + '\n';
        if (::pwrite(fd, owner.constData(), static_cast<size_t>(owner.size()), 0) != owner.size() ||
            ::ftruncate(fd, owner.size()) != 0)
            (void)::ftruncate(fd, 0);
        m_fd = fd;
        return Outcome::Locked;
    }
    m_error = QStringLiteral("the lock file %1 keeps changing").arg(m_path);
    return Outcome::Failed;
}

QString AgentRunLock::holder() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QList<QByteArray> lines = file.read(1024).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return QString();
    const QString host = QString::fromLocal8Bit(lines.value(1).trimmed());
    return QStringLiteral("process %1 on %2").arg(pid).arg(host.isEmpty() ? QStringLiteral("this computer") : host);
}

void AgentRunLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so that no run can take the lock on the file that goes.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}

} // namespace zym
