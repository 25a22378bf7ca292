// LockFile: a lock held by a live process, told by the kernel's lock on an open lock file, never by the file itself.
#pragma once

#include "platform/files/FolderHandle.h"

#include <QString>

#include <chrono>

namespace zym::files {

// The lock is the kernel's lock (flock) on the open lock file, not the file: it goes with the
// process however the process ends, so a program that was killed or crashed never keeps the next
// one out, whatever it left in the file (nothing at all, when it was killed between making the file
// and writing into it): a lock file no live process holds is taken at once. The file names its
// holder (process id and host) for the reports of those that find it taken; the lock counts without
// it. A lock file is written only while it is a plain file with that one name: one with a second
// name (any document linked in its place) or a link is replaced by a new lock file, never written.
// The file is removed when the lock is let go, only while the name is still this lock's own file:
// a lock another program has put in its place meanwhile stays.
//
// The lock holds only while its file keeps its name: a file removed (someone tidying the folder)
// or replaced by another lets the next one in; lostReason says when that happened.
class LockFile {
public:
    enum class Outcome { Locked, Busy, Failed };

    explicit LockFile(const QString &path);
    ~LockFile();

    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    const QString &path() const { return m_path; }

    // Takes the lock, waiting for it at most that long (without waiting by default): Busy only
    // while a live process holds it.
    Outcome tryLock(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // The process that holds the lock, as "process <pid> on <host>"; empty when the file does not say.
    QString holder() const;
    // Why the lock could not be made (Outcome::Failed).
    QString errorText() const { return m_error; }
    // Whether the lock failed for want of the right to write the lock file or its folder.
    bool refusedWriting() const { return m_refusedWriting; }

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
    bool m_refusedWriting = false;
    FolderHandle m_folder; // the lock file's folder, opened once per attempt
    int m_fd = -1;
};

} // namespace zym::files
