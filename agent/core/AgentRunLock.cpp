// AgentRunLock: the mailbox's lock file, over QLockFile.
#include "agent/core/AgentRunLock.h"

#include <QLockFile>

#include <chrono>

namespace zym {

AgentRunLock::AgentRunLock(const QString &path) : m_path(path), m_lock(std::make_unique<QLockFile>(path))
{
    m_lock->setStaleLockTime(std::chrono::hours(kStaleHours));
}

AgentRunLock::~AgentRunLock() = default;

QString AgentRunLock::pathFor(const QString &folder, qint32 mailboxId)
{
    const QString number = (mailboxId >= 0 && mailboxId < 10 ? QStringLiteral("0") : QString()) + QString::number(mailboxId);
    return folder + QStringLiteral("ZymAgent_MB") + number + QStringLiteral(".lock");
}

AgentRunLock::Outcome AgentRunLock::tryLock(std::chrono::milliseconds wait)
{
    if (m_lock->tryLock(wait))
        return Outcome::Locked;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError:
        return Outcome::Busy;
    case QLockFile::PermissionError:
        m_error = QStringLiteral("the lock file %1 cannot be written").arg(m_path);
        break;
    default:
        m_error = QStringLiteral("the lock file %1 cannot be made").arg(m_path);
        break;
    }
    return Outcome::Failed;
}

QString AgentRunLock::holder() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock->getLockInfo(&pid, &host, &application))
        return QString();
    return QStringLiteral("process %1 on %2").arg(pid).arg(host.isEmpty() ? QStringLiteral("this computer") : host);
}

void AgentRunLock::unlock() { m_lock->unlock(); }

} // namespace zym
