// AppInstanceLock: the lock that tells whether an application started by the launcher still runs.
#include "startup/AppInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zym {

namespace {

Error lockError(AppInstanceLock::Failure failure, QString text)
{
    // The failure kind travels as the error's code, which lets a caller tell Busy from Failed
    // without reading the text.
    return makeError(std::move(text), static_cast<int>(failure));
}

} // namespace

QString AppInstanceLock::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/zym/locks");
}

QString AppInstanceLock::lockFileName(const QString &appName)
{
    QString name;
    for (const QChar c : appName) {
        // The limit of 128 matters because isLetterOrNumber also accepts letters such as "é".
        // Replacing "/" keeps the file inside the lock folder: "Crm/Data 2" becomes
        // "Crm_Data_2.lock".
        const bool plain = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('.') ||
                           c == QLatin1Char('-') || c == QLatin1Char('_');
        name += plain ? c : QLatin1Char('_');
    }
    return name + QStringLiteral(".lock");
}

Result<std::unique_ptr<AppInstanceLock>> AppInstanceLock::acquire(const QString &folder, const QString &appName)
{
    if (appName.trimmed().isEmpty())
        return lockError(Failure::Failed, QStringLiteral("No application name to lock."));
    if (!QDir().mkpath(folder))
        return lockError(Failure::Failed, QStringLiteral("Cannot create the lock folder \"%1\".").arg(folder));
    const QString path = QDir(folder).filePath(lockFileName(appName.trimmed()));
    const QByteArray encoded = QFile::encodeName(path);
    // A file left by an earlier run is simply opened again, since the lock and not the file's
    // existence marks a running program. O_CLOEXEC keeps the descriptor out of started programs
    // until passToStartedPrograms is called.
    const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return lockError(Failure::Failed,
                         QStringLiteral("Cannot open \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is saved first because close may overwrite it.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return lockError(Failure::Busy, QStringLiteral("\"%1\" is already running.").arg(appName));
        return lockError(Failure::Failed,
                         QStringLiteral("Cannot lock \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    return std::unique_ptr<AppInstanceLock>(new AppInstanceLock(fd, path));
}

AppInstanceLock::AppInstanceLock(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}

AppInstanceLock::~AppInstanceLock()
{
    release();
}

void AppInstanceLock::passToStartedPrograms()
{
    // Clearing the descriptor flags removes close-on-exec, and it stays removed for every later
    // start while the descriptor is open.
    if (m_fd >= 0)
        ::fcntl(m_fd, F_SETFD, 0);
}

void AppInstanceLock::release()
{
    // Closing drops only this process's descriptor; an explicit LOCK_UN would end the lock for
    // programs that inherited it too. The -1 makes a second call, or the destructor after a
    // release, do nothing.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace zym
