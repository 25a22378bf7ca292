// AgentRunLock: the lock that keeps two runs of the agent off the same mailbox, or off the same work database's staging tables, at the same time.
#pragma once

#include "platform/files/FolderHandle.h"

#include <QString>
#include <QtGlobal>

#include <chrono>

namespace zym {

// A lock file per mailbox in a folder every run of the office sees (the holding area). The lock
// itself is the kernel's lock on the open file, not the file: it goes with the process however
// the process ends, so a run that was killed or crashed never keeps the next one out, whatever it
// left in the file. A lock file is written only while it is a plain file with that one name: one
// with a second name (a document of the office linked in its place) or a link is replaced by a new
// lock file, never written. The scheduled task starts the agent every few minutes and the filer starts it
// on demand, so a run that finds the lock taken leaves the mailbox to the run that has it. The
// file names its holder (process id and host) for the reports; it is removed when the lock is let
// go, only while the name is still this lock's own file: a lock another run has put in its place
// meanwhile stays. The same kind of lock, beside the work database, gives one run at a time the
// staging tables of that database (workFilePathFor).
//
// The lock holds only while its file keeps its name: a file removed (a colleague tidying the
// folder) or replaced by another lets the next run in. The run asks lostReason before it stores,
// files or cleans up anything more, and stops when it is lost.
class AgentRunLock {
public:
    enum class Outcome { Locked, Busy, Failed };

    explicit AgentRunLock(const QString &path);
    ~AgentRunLock();

    AgentRunLock(const AgentRunLock &) = delete;
    AgentRunLock &operator=(const AgentRunLock &) = delete;

    // folder + "ZymAgent_MB" + the mailbox id ("0" before ids below 10) + ".lock".
    static QString pathFor(const QString &folder, qint32 mailboxId);
    // The lock file of a work database's staging tables: its path and ".lock".
    static QString workFilePathFor(const QString &workDatabase);

    const QString &path() const { return m_path; }

    // Takes the lock, waiting for it at most that long (without waiting by default).
    Outcome tryLock(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // The run that holds the lock, as "process <pid> on <host>"; empty when the file does not say.
    QString holder() const;
    // Why the lock could not be made (Outcome::Failed).
    QString errorText() const { return m_error; }

    // Empty while the lock is held and its file still has the name; otherwise why the lock is lost
    // (the file was removed, or another file stands at the name). Empty when no lock was taken.
    QString lostReason() const;

    void unlock();

private:
    Outcome attempt();
    // Puts a new lock file, locked before it takes the name, in the place of what has the name.
    Outcome replaceLockFile();

    QString m_path;
    QString m_error;
    files::FolderHandle m_folder; // the lock file's folder, opened once per attempt
    int m_fd = -1;
};

} // namespace zym
