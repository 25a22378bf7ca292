// AgentRunLock: the lock that keeps two runs of the agent off the same mailbox at the same time.
#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>

class QLockFile;

namespace zym {

// A lock file per mailbox in a folder every run of the office sees (the holding area), holding the
// process id and host of the run that has it. The scheduled task starts the agent every few
// minutes and the filer starts it on demand, so a run that finds the lock taken leaves the mailbox
// to the run that has it. The lock goes with the object, and with the process when it ends. A
// lock left behind by a run that died on this computer is taken over at once; one left by a run on
// another computer counts as left behind after kStaleHours.
class AgentRunLock {
public:
    enum class Outcome { Locked, Busy, Failed };

    static constexpr int kStaleHours = 3;

    explicit AgentRunLock(const QString &path);
    ~AgentRunLock();

    AgentRunLock(const AgentRunLock &) = delete;
    AgentRunLock &operator=(const AgentRunLock &) = delete;

    // folder + "ZymAgent_MB" + the mailbox id ("0" before ids below 10) + ".lock".
    static QString pathFor(const QString &folder, qint32 mailboxId);

    const QString &path() const { return m_path; }

    // Takes the lock, waiting for it at most that long (without waiting by default).
    Outcome tryLock(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // The run that holds the lock, as "process <pid> on <host>"; empty when that cannot be read.
    QString holder() const;
    // Why the lock could not be made (Outcome::Failed).
    QString errorText() const { return m_error; }

    void unlock();

private:
    QString m_path;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace zym
