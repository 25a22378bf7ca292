// LockFile: a lock held by a live process, told by the kernel's lock on an open lock file, never by the file itself.
#pragma once

#include "platform/files/FolderHandle.h"

#include <QString>

#include <chrono>

namespace zym::files {

// The lock is the kernel's lock (flock) on the open lock file, not the file: it goes with the
// process however the process ends, so a program that was killed or crashed never keeps the next
// one out, whatever it left in the file (nothing at all, when it was killed between making the file
// and writing into it): a lock file no live process holds is taken at once, whichever account made
// it and whatever its mode. The kernel's lock needs no right to write the file: a lock file this
// account may only read (another account's) is locked as it stands and then, where the folder
// lets it, replaced by one of its own; a live process of any account that holds it keeps it, and
// is named. The file names its holder (process id and host) for the reports of those that find it
// taken; the lock counts without it. A lock file is written only while it is a plain file with that
// one name: one with a second name (any document linked in its place), a link, a pipe, is replaced
// by a new lock file, never written; a folder at the name, which nothing replaces, is locked as it
// stands and left as it is. The file is removed when the lock is let go, only while the name is
// still this lock's own file: a lock another program has put in its place meanwhile stays.
//
// A shared lock (Kind::Shared) is held by any number of processes at once, each with a share, and
// taken alone for a while (takeAlone) only by one that finds no other share held; its file names
// nobody, and goes with the last share.
//
// The lock holds only while its file keeps its name: a file removed (someone tidying the folder)
// or replaced by another, or the folder moved away with it, lets the next one in; lostReason says
// when that happened.
class LockFile {
public:
    enum class Outcome { Locked, Busy, Failed };
    enum class Kind { Alone, Shared };

    explicit LockFile(const QString &path, Kind kind = Kind::Alone);
    ~LockFile();

    LockFile(const LockFile &) = delete;
    LockFile &operator=(const LockFile &) = delete;

    const QString &path() const { return m_path; }
    bool locked() const { return m_fd >= 0; }

    // Takes the lock (a share of a shared one), waiting for it at most that long (without waiting by
    // default): Busy only while a live process holds it (alone, for a shared lock).
    Outcome tryLock(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // The process that holds the lock, as "process <pid> on <host>"; empty when the file does not
    // say, or names a process of this computer that has ended.
    QString holder() const;
    // Why the lock could not be made (Outcome::Failed).
    QString errorText() const { return m_error; }
    // Whether the lock failed for want of the right to write the lock file's folder: the file is
    // not there and cannot be made.
    bool refusedWriting() const { return m_refusedWriting; }

    // Empty while the lock is held and its file still has the name in the folder at its path;
    // otherwise why the lock is lost (the file was removed, another file stands at the name, the
    // folder was moved). Empty when no lock was taken.
    QString lostReason() const;

    // A shared lock held: takes it alone, without waiting, when no other process holds a share;
    // false otherwise, with this process's share held again (waited for while another has the lock
    // alone, at most a few seconds; none is held when that fails).
    bool takeAlone();
    // A shared lock taken alone: back to a share.
    void shareAgain();

    void unlock();

private:
    Outcome attempt();
    // Puts a new lock file, locked before it takes the name, in the place of what has the name.
    Outcome replaceLockFile();
    // Keeps the lock on fd, the file at the name as it stands.
    Outcome keep(int fd);

    QString m_path;
    Kind m_kind;
    QString m_error;
    bool m_refusedWriting = false;
    FolderHandle m_folder; // the lock file's folder, opened once per attempt
    int m_fd = -1;
};

} // namespace zym::files
