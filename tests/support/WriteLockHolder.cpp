// WriteLockHolder: the sqlite3 shell in a transaction of its own on a data file, talked to through its standard input and output.
#include "tests/support/WriteLockHolder.h"

#include <QFile>

#include <chrono>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a sqlite3 shell as a child process that keeps a transaction open on a data file until told
// to end it. Each exchange goes through say(), which sends statements followed by a SELECT of a
// marker word and reads until that word returns. m_talking keeps the test's calls and a watcher
// thread's release() from mixing on the pipes. LetGoOnceWaiting is that watcher: it polls
// threadAsleep() and releases the holder once the given thread sleeps.
extern char **environ;

namespace zym::test {

WriteLockHolder::WriteLockHolder(const QString &databaseFile, Hold hold)
{
    // A shell that has ended is told so by a failed write, not by a signal that ends the test.
    ::signal(SIGPIPE, SIG_IGN);
    int toShell[2];
    int fromShell[2];
    // O_CLOEXEC keeps the test's pipe ends out of the shell; dup2 gives it just its two. If it
    // inherited the writing end of its own input, it would never see that input end.
    if (::pipe2(toShell, O_CLOEXEC) != 0)
        return;
    if (::pipe2(fromShell, O_CLOEXEC) != 0) {
        ::close(toShell[0]);
        ::close(toShell[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toShell[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromShell[1], STDOUT_FILENO);
    const QByteArray file = QFile::encodeName(databaseFile);
    // -bail: a BEGIN that fails ends the shell, so the echo never comes and the holder holds nothing.
    char *arguments[] = {const_cast<char *>("sqlite3"), const_cast<char *>("-batch"), const_cast<char *>("-bail"),
                         const_cast<char *>(file.constData()), nullptr};
    const int spawned = posix_spawnp(&m_shell, "sqlite3", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toShell[0]);
    ::close(fromShell[1]);
    // Stored before the spawn result is looked at, so the destructor closes both ends after a
    // failed spawn too.
    m_input = toShell[1];
    m_output = fromShell[0];
    if (spawned != 0) {
        m_shell = -1;
        return;
    }
    // IMMEDIATE takes the write lock at once. A plain BEGIN locks nothing until something is read,
    // hence the SELECT that follows it; its count comes out before "held" and say() reads past it.
    m_holding = say(hold == Hold::Writing     ? QByteArrayLiteral("BEGIN IMMEDIATE;\n")
                    : hold == Hold::Exclusive ? QByteArrayLiteral("BEGIN EXCLUSIVE;\n")
                                              : QByteArrayLiteral("BEGIN;\nSELECT COUNT(*) FROM sqlite_master;\n"),
                    QByteArrayLiteral("held"));
}

WriteLockHolder::~WriteLockHolder()
{
    (void)release();
    // End of input is what makes the shell quit, so this must come before waitpid, which would
    // otherwise wait for good.
    if (m_input >= 0)
        ::close(m_input);
    if (m_shell > 0) {
        int status = 0;
        if (::waitpid(m_shell, &status, 0) < 0)
            ::kill(m_shell, SIGKILL);
    }
    if (m_output >= 0)
        ::close(m_output);
}

// For the word "written" the shell gets the statements, then SELECT 'written';, and answers
// "written" on a line. A failed statement ends the shell under -bail, so read() returns 0 and the
// result is false. There is no time limit.
bool WriteLockHolder::say(const QByteArray &statements, const QByteArray &word)
{
    const QByteArray text = statements + "SELECT '" + word + "';\n";
    if (::write(m_input, text.constData(), static_cast<size_t>(text.size())) != text.size())
        return false;
    QByteArray answer;
    char buffer[256];
    while (!answer.contains(word + '\n')) {
        const ssize_t got = ::read(m_output, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        answer.append(buffer, got);
    }
    return true;
}

bool WriteLockHolder::release()
{
    const std::lock_guard<std::mutex> talking(m_talking);
    if (!m_holding)
        return false;
    // Cleared before talking, so the transaction is ended at most once: after a release() or
    // commit(), another call of either returns false.
    m_holding = false;
    return say(QByteArrayLiteral("ROLLBACK;\n"), QByteArrayLiteral("released"));
}

bool WriteLockHolder::write(const QByteArray &statements)
{
    const std::lock_guard<std::mutex> talking(m_talking);
    return m_holding && say(statements, QByteArrayLiteral("written"));
}

bool WriteLockHolder::commit()
{
    const std::lock_guard<std::mutex> talking(m_talking);
    if (!m_holding)
        return false;
    m_holding = false;
    return say(QByteArrayLiteral("COMMIT;\n"), QByteArrayLiteral("committed"));
}

// The holder is kept by reference and must outlive this object. m_sawTheWait becomes true only if
// the watcher's own release() ended the transaction, not if the test had done so before.
LetGoOnceWaiting::LetGoOnceWaiting(WriteLockHolder &holder, pid_t process, pid_t thread)
    : m_watcher([this, &holder, process, thread] {
          while (!m_stop) {
              if (threadAsleep(process, thread)) {
                  m_sawTheWait = holder.release();
                  return;
              }
              std::this_thread::sleep_for(std::chrono::microseconds(200));
          }
      })
{
}

LetGoOnceWaiting::~LetGoOnceWaiting() { (void)stop(); }

// The join comes before the result is read, so a release() under way is finished and counted.
// Calling it again is harmless, as the destructor does.
bool LetGoOnceWaiting::stop()
{
    m_stop = true;
    if (m_watcher.joinable())
        m_watcher.join();
    return m_sawTheWait;
}

// A thread that is running shows the word "running" instead of a number, so the conversion fails
// and it counts as awake. Sleeping between tries is how SQLite's busy timeout waits for a lock; a
// thread blocked in another call, such as read, does not count.
bool threadAsleep(pid_t process, pid_t thread)
{
    QFile call(QStringLiteral("/proc/%1/task/%2/syscall").arg(process).arg(thread));
    if (!call.open(QIODevice::ReadOnly))
        return false;
    // The number of the system call the thread is blocked in, then its arguments.
    const QByteArray number = call.readLine().split(' ').value(0).trimmed();
    bool ok = false;
    const long blockedIn = number.toLong(&ok);
    return ok && (blockedIn == SYS_clock_nanosleep || blockedIn == SYS_nanosleep);
}

} // namespace zym::test
