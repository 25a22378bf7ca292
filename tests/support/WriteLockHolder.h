// WriteLockHolder: another program (the sqlite3 shell) holding a data file's write lock until it is let go.
#pragma once

#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

#include <sys/types.h>

namespace zym::test {

// The shell runs in a transaction begun with BEGIN IMMEDIATE on the file, so that every other
// program's write waits for it, as another workstation's or the agent's write would. Holding it as
// a reader instead, it has read the file in a transaction of its own: others may still write, but
// a commit waits for the reader to let go, as it waits for another workstation's long read. Holding
// it exclusively (BEGIN EXCLUSIVE), every other program's read waits too, as it waits while a write
// is being committed, or while the agent's import holds the file once its changes outgrow its cache.
// It lets go when told (release, from any thread), and at the latest when the holder ends.
class WriteLockHolder {
public:
    enum class Hold { Writing, Reading, Exclusive };
    explicit WriteLockHolder(const QString &databaseFile, Hold hold = Hold::Writing);
    ~WriteLockHolder();

    WriteLockHolder(const WriteLockHolder &) = delete;
    WriteLockHolder &operator=(const WriteLockHolder &) = delete;

    // Whether the shell took the lock and has not let go of it yet.
    bool holding() const { return m_holding; }
    // Ends the transaction; true once the shell said it has. Safe to call from any thread.
    bool release();
    // Runs the statements in the transaction (our own SQL, no values from outside); true once the
    // shell has run them. Nothing is committed yet.
    bool write(const QByteArray &statements);
    // Commits what was written, letting go; true once the shell said it has.
    bool commit();

private:
    // Sends the statements and a line that echoes word; true when word comes back.
    bool say(const QByteArray &statements, const QByteArray &word);

    pid_t m_shell = -1;
    int m_input = -1;
    int m_output = -1;
    bool m_holding = false;
    std::mutex m_talking;
};

// Watches a thread of a program while it works, from a thread of its own, and has the holder let go
// once the thread is seen asleep in a timed wait: in a program held up by the lock, that is the
// database's wait for it. So the lock is held until the program is seen waiting, never for a set time.
class LetGoOnceWaiting {
public:
    LetGoOnceWaiting(WriteLockHolder &holder, pid_t process, pid_t thread);
    ~LetGoOnceWaiting();

    LetGoOnceWaiting(const LetGoOnceWaiting &) = delete;
    LetGoOnceWaiting &operator=(const LetGoOnceWaiting &) = delete;

    // Stops watching (the program's step is over); whether the wait was seen and the lock let go.
    bool stop();

private:
    std::atomic<bool> m_stop = false;
    bool m_sawTheWait = false;
    std::thread m_watcher;
};

// Whether the thread (of the process) is asleep in a timed wait (nanosleep, clock_nanosleep) now.
bool threadAsleep(pid_t process, pid_t thread);

} // namespace zym::test
