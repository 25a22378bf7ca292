// AgentRunLock: the mailbox's lock file, held by a kernel lock on the open file.
#include "agent/core/AgentRunLock.h"

#include "common/DocumentFolders.h"

#include <QFile>
#include <QFileInfo>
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

QByteArray ownerText() { return QByteArray::number(::getpid()) + '\n' + hostName().toLocal8Bit() + '\n'; }

} // namespace

AgentRunLock::AgentRunLock(const QString &path) : m_path(path) {}

AgentRunLock::~AgentRunLock() { unlock(); }

QString AgentRunLock::pathFor(const QString &folder, qint32 mailboxId) { return folder + agentRunLockName(mailboxId); }

QString AgentRunLock::workFilePathFor(const QString &workDatabase) { return workDatabase + QStringLiteral(".lock"); }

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
    const QFileInfo file(m_path);
    const QString folderPath = file.path() + QLatin1Char('/');
    const QString name = file.fileName();
    // The lock file is reached through its folder, opened once: the folder the settings name.
    const Result<files::FolderHandle> folder = files::FolderHandle::open(folderPath, folderPath);
    if (!folder) {
        m_error = QStringLiteral("the lock file %1 cannot be made: %2").arg(m_path, folder.errorText());
        return Outcome::Failed;
    }
    m_folder = folder.value();
    const QByteArray encoded = QFile::encodeName(name);
    for (int tries = 0; tries < 100; ++tries) {
        const int fd = ::openat(m_folder.fd(), encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        if (fd < 0 && errno == ELOOP) {
            // A link in the lock file's place holds no lock: a new lock file takes its place.
            return replaceLockFile();
        }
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
        if (!m_folder.isAt(name, fd)) {
            ::close(fd);
            continue;
        }
        // A file with a second name (which may be any document of the office) or that is no plain
        // file is never written: a new lock file, locked before it takes the name, replaces it,
        // and the other file keeps its bytes. The lock on the old one keeps other runs out meanwhile.
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            const Outcome made = replaceLockFile();
            ::close(fd);
            return made;
        }
        // Who holds it, for the reports of the runs that find it taken; the lock counts without it.
        // Written over what a run that died left and then cut to its length: a file cut to nothing
        // and written again is pushed to the disk when it is closed (the file system's guard for
        // files replaced that way), a wait this file, removed at the end of the run, does not need.
        const QByteArray owner = ownerText();
        if (::pwrite(fd, owner.constData(), static_cast<size_t>(owner.size()), 0) != owner.size() ||
            ::ftruncate(fd, owner.size()) != 0)
            (void)::ftruncate(fd, 0);
        m_fd = fd;
        return Outcome::Locked;
    }
    m_error = QStringLiteral("the lock file %1 keeps changing").arg(m_path);
    return Outcome::Failed;
}

AgentRunLock::Outcome AgentRunLock::replaceLockFile()
{
    const QString name = QFileInfo(m_path).fileName();
    const Result<int> made = m_folder.replaceWithNew(name, [](int fd) -> QString {
        // Locked before it has the name, so that no other run can take it first.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return qt_error_string(errno);
        const QByteArray owner = ownerText();
        return files::writeAll(fd, owner) ? QString() : qt_error_string(errno);
    });
    if (!made) {
        m_error = QStringLiteral("the lock file %1 cannot be made: %2").arg(m_path, made.errorText());
        return Outcome::Failed;
    }
    m_fd = made.value();
    return Outcome::Locked;
}

QString AgentRunLock::holder() const
{
    const QFileInfo file(m_path);
    const Result<files::FolderHandle> folder = files::FolderHandle::open(file.path() + QLatin1Char('/'), file.path() + QLatin1Char('/'));
    const Result<int> opened = folder ? folder.value().openRead(file.fileName()) : Result<int>(folder.error());
    if (!opened)
        return QString();
    char text[1024];
    const ssize_t got = ::pread(opened.value(), text, sizeof text, 0);
    ::close(opened.value());
    const QList<QByteArray> lines = QByteArray(text, got > 0 ? static_cast<qsizetype>(got) : 0).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return QString();
    const QString host = QString::fromLocal8Bit(lines.value(1).trimmed());
    return QStringLiteral("process %1 on %2").arg(pid).arg(host.isEmpty() ? QStringLiteral("this computer") : host);
}

QString AgentRunLock::lostReason() const
{
    if (m_fd < 0)
        return QString();
    const QString name = QFileInfo(m_path).fileName();
    const Result<std::optional<files::FolderHandle::Entry>> named = m_folder.look(name);
    if (!named)
        return QStringLiteral("the lock file %1 cannot be looked at (%2)").arg(m_path, named.errorText());
    if (!named.value())
        return QStringLiteral("the lock file %1 was removed while this run held it").arg(m_path);
    if (!m_folder.isAt(name, m_fd))
        return QStringLiteral("the lock file %1 was replaced by another file while this run held it").arg(m_path);
    // Other runs find the lock by its path: a folder moved away with it leaves the path free.
    if (const Status inPlace = m_folder.stillInPlace(); !inPlace)
        return QStringLiteral("the folder of the lock file %1 was moved while this run held it (%2)").arg(m_path, inPlace.errorText());
    return QString();
}

void AgentRunLock::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still locked, so that no run can take the lock on the file that goes; only
    // while the name is this run's lock file still.
    const QString name = QFileInfo(m_path).fileName();
    if (m_folder.isAt(name, m_fd))
        (void)m_folder.remove(name);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace zym
