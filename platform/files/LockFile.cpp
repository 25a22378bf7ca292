// LockFile: a lock file held by the kernel's lock on the open file, taken, named, checked and let go.
#include "platform/files/LockFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::files {

namespace {

// How often a lock that is taken is looked at again while waiting for it.
constexpr unsigned long kPollMs = 50;
// How long a share given up on the way to a lock alone is waited for again: another process has
// the lock alone only for a moment.
constexpr std::chrono::seconds kShareAgainWait{10};

QString hostName()
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0')
        return QString();
    return QString::fromLocal8Bit(host);
}

QByteArray ownerText() { return QByteArray::number(::getpid()) + '\n' + hostName().toLocal8Bit() + '\n'; }

QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool writingRefused(int error) { return error == EACCES || error == EPERM || error == EROFS; }

} // namespace

LockFile::LockFile(const QString &path, Kind kind) : m_path(path), m_kind(kind) {}

LockFile::~LockFile() { unlock(); }

LockFile::Outcome LockFile::tryLock(std::chrono::milliseconds wait)
{
    if (m_fd >= 0)
        return Outcome::Locked;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const Outcome outcome = attempt();
        if (outcome != Outcome::Busy || std::chrono::steady_clock::now() >= deadline)
            return outcome;
        QThread::msleep(kPollMs);
    }
}

LockFile::Outcome LockFile::attempt()
{
    const QFileInfo file(m_path);
    const QString folderPath = file.absolutePath() + QLatin1Char('/');
    const QString name = file.fileName();
    m_refusedWriting = false;
    // The lock file is reached through its folder, opened once: the folder the caller names.
    const Result<FolderHandle> folder = FolderHandle::open(folderPath, folderPath);
    if (!folder) {
        m_error = QStringLiteral("the lock file %1 cannot be made: %2").arg(m_path, folder.errorText());
        return Outcome::Failed;
    }
    m_folder = folder.value();
    const QByteArray encoded = QFile::encodeName(name);
    const int operation = m_kind == Kind::Shared ? LOCK_SH : LOCK_EX;
    for (int tries = 0; tries < 100; ++tries) {
        int fd = ::openat(m_folder.fd(), encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
        const bool writable = fd >= 0;
        if (fd < 0 && errno == ELOOP) {
            // A link in the lock file's place holds no lock: a new lock file takes its place.
            return replaceLockFile();
        }
        if (fd < 0 && (errno == EISDIR || writingRefused(errno))) {
            // The kernel's lock needs only the right to read: a folder at the name, or a lock file
            // of another account, is locked as it stands.
            const int refused = errno;
            fd = ::openat(m_folder.fd(), encoded.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0 && errno == ELOOP)
                return replaceLockFile();
            if (fd < 0 && errno == ENOENT) {
                // Nothing at the name, and nothing can be made there; or the file went meanwhile.
                if (::faccessat(m_folder.fd(), ".", W_OK | X_OK, AT_EACCESS) == 0)
                    continue;
                m_refusedWriting = true;
                m_error = QStringLiteral("the lock file %1 cannot be made: this account may not write its folder (%2)")
                              .arg(m_path, errnoText(refused));
                return Outcome::Failed;
            }
            if (fd < 0) {
                m_error = QStringLiteral("the lock file %1 can be neither written nor read by this account, so whether a "
                                         "live program holds it cannot be told (%2)")
                              .arg(m_path, errnoText(errno));
                return Outcome::Failed;
            }
        }
        if (fd < 0) {
            m_error = QStringLiteral("the lock file %1 cannot be made: %2").arg(m_path, errnoText(errno));
            return Outcome::Failed;
        }
        if (::flock(fd, operation | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK || error == EINTR)
                return Outcome::Busy;
            m_error = QStringLiteral("the lock file %1 cannot be locked: %2").arg(m_path, errnoText(error));
            return Outcome::Failed;
        }
        // The process that had the lock removes the file as it lets go: a file opened just before
        // that is no longer the lock file, and its lock keeps nobody out.
        if (!m_folder.isAt(name, fd)) {
            ::close(fd);
            continue;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            const int error = errno;
            ::close(fd);
            m_error = QStringLiteral("the lock file %1 cannot be looked at: %2").arg(m_path, errnoText(error));
            return Outcome::Failed;
        }
        // A folder cannot be replaced by a file: the lock is on the folder itself, left as it is.
        if (S_ISDIR(st.st_mode))
            return keep(fd);
        // A file with a second name (which may be any document of the office) or that is no plain
        // file is never written: a new lock file, locked before it takes the name, replaces it,
        // and the other file keeps its bytes. The lock alone on the old one keeps others out
        // meanwhile; one that others share is left to them.
        if (!S_ISREG(st.st_mode) || st.st_nlink != 1) {
            if (m_kind == Kind::Shared && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                return Outcome::Busy;
            }
            const Outcome made = replaceLockFile();
            ::close(fd);
            return made;
        }
        if (!writable) {
            // Another account's lock file, which no live process holds: one of this account's own
            // takes its place where the folder lets it, naming this holder; otherwise the lock on
            // the file as it stands holds as well (its words name a process that has ended, which
            // holder() does not report). A share leaves the file to the others that share it.
            if (m_kind == Kind::Alone && replaceLockFile() == Outcome::Locked) {
                ::close(fd);
                return Outcome::Locked;
            }
            m_error.clear();
            return keep(fd);
        }
        // Who holds it, for the reports of those that find it taken; the lock counts without it.
        // Written over what a process that died left and then cut to its length: a file cut to
        // nothing and written again is pushed to the disk when it is closed (the file system's
        // guard for files replaced that way), a wait this file, removed as it is let go, does not
        // need. Shares name nobody.
        if (m_kind == Kind::Alone) {
            const QByteArray owner = ownerText();
            if (::pwrite(fd, owner.constData(), static_cast<size_t>(owner.size()), 0) != owner.size() ||
                ::ftruncate(fd, owner.size()) != 0)
                (void)::ftruncate(fd, 0);
        }
        return keep(fd);
    }
    m_error = QStringLiteral("the lock file %1 keeps changing").arg(m_path);
    return Outcome::Failed;
}

LockFile::Outcome LockFile::keep(int fd)
{
    m_fd = fd;
    return Outcome::Locked;
}

LockFile::Outcome LockFile::replaceLockFile()
{
    const QString name = QFileInfo(m_path).fileName();
    const bool names = m_kind == Kind::Alone;
    const Result<int> made = m_folder.replaceWithNew(name, [names](int fd) -> QString {
        // Locked before it has the name, so that no one else can take it first.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return qt_error_string(errno);
        const QByteArray owner = names ? ownerText() : QByteArray();
        return writeAll(fd, owner) ? QString() : qt_error_string(errno);
    });
    if (!made) {
        m_error = QStringLiteral("the lock file %1 cannot be made: %2").arg(m_path, made.errorText());
        return Outcome::Failed;
    }
    // Shared from the moment it has its name: taking a share was all that was asked.
    if (m_kind == Kind::Shared)
        (void)::flock(made.value(), LOCK_SH);
    return keep(made.value());
}

QString LockFile::holder() const
{
    const QFileInfo file(m_path);
    const QString folderPath = file.absolutePath() + QLatin1Char('/');
    const Result<FolderHandle> folder = FolderHandle::open(folderPath, folderPath);
    const Result<int> opened = folder ? folder.value().openRead(file.fileName()) : Result<int>(folder.error());
    if (!opened)
        return QString();
    char text[1024];
    const ssize_t got = ::pread(opened.value(), text, sizeof text, 0);
    ::close(opened.value());
    const QList<QByteArray> lines = QByteArray(text, got > 0 ? static_cast<qsizetype>(got) : 0).split('\n');
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return QString();
    const QString host = QString::fromLocal8Bit(lines.value(1).trimmed());
    // Words a process of this computer left as it ended name no holder: the lock is held all the
    // same (the process that holds it may only read the file), by one that cannot be named.
    if ((host.isEmpty() || host == hostName()) && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return QString();
    return QStringLiteral("process %1 on %2").arg(pid).arg(host.isEmpty() ? QStringLiteral("this computer") : host);
}

QString LockFile::lostReason() const
{
    if (m_fd < 0)
        return QString();
    const QString name = QFileInfo(m_path).fileName();
    const Result<std::optional<FolderHandle::Entry>> named = m_folder.look(name);
    if (!named)
        return QStringLiteral("the lock file %1 cannot be looked at (%2)").arg(m_path, named.errorText());
    if (!named.value())
        return QStringLiteral("the lock file %1 was removed while this run held it").arg(m_path);
    if (!m_folder.isAt(name, m_fd))
        return QStringLiteral("the lock file %1 was replaced by another file while this run held it").arg(m_path);
    // Others find the lock by its path: a folder moved away with it leaves the path free.
    if (const Status inPlace = m_folder.stillInPlace(); !inPlace)
        return QStringLiteral("the folder of the lock file %1 was moved while this run held it (%2)").arg(m_path, inPlace.errorText());
    return QString();
}

bool LockFile::takeAlone()
{
    if (m_fd < 0 || m_kind != Kind::Shared)
        return false;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    // The kernel may let go of the share on the way to a lock alone that it cannot give: the share
    // is taken again, afresh.
    ::close(std::exchange(m_fd, -1));
    (void)tryLock(kShareAgainWait);
    return false;
}

void LockFile::shareAgain()
{
    if (m_fd >= 0 && m_kind == Kind::Shared)
        (void)::flock(m_fd, LOCK_SH);
}

void LockFile::unlock()
{
    if (m_fd < 0)
        return;
    // Removed while still locked alone, so that no one can take the lock on the file that goes; only
    // while the name is this lock's own file still. A share goes alone; the last one takes the file
    // with it.
    const QString name = QFileInfo(m_path).fileName();
    const bool alone = m_kind == Kind::Alone || ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    if (alone && m_folder.isAt(name, m_fd))
        (void)m_folder.remove(name);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace zym::files
