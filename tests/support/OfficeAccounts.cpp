// OfficeAccounts: switching a child process to an account of the office, and what that account may write.
#include "tests/support/OfficeAccounts.h"

#include <QFile>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zym::test {

// The groups and the gid are set while the process is still root, since after setresuid it may no
// longer change them. Setting the real, effective and saved ids together leaves no way back.
bool becomeAccount(const OfficeAccount &account, mode_t mask)
{
    ::umask(mask);
    const gid_t groups[] = {account.gid, kOfficeGroup};
    return ::setgroups(2, groups) == 0 && ::setresgid(account.gid, account.gid, account.gid) == 0 &&
           ::setresuid(account.uid, account.uid, account.uid) == 0;
}

// Gives fn's result as an exit status, so only its low 8 bits arrive: 256 would read as 0. 126
// also means the switch failed, and -1 that there was no normal exit.
int runAsAccount(const OfficeAccount &account, mode_t mask, const std::function<int()> &fn)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (!becomeAccount(account, mask))
            ::_exit(126);
        ::_exit(fn());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string whyAccountsCannotBeUsed()
{
    if (::geteuid() != 0)
        return "running a program as another account needs the right to switch to it, which only root has; this test runs as uid " +
               std::to_string(::geteuid());
    // Being root is not enough where the system withholds the right to switch, so one switch is
    // tried in a child.
    const int switched = runAsAccount(kFirstAccount, 022, [] { return ::geteuid() == kFirstAccount.uid ? 0 : 1; });
    if (switched != 0)
        return "this machine does not let a program switch to the account " + std::to_string(kFirstAccount.uid);
    return {};
}

bool writableBy(const OfficeAccount &account, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    return runAsAccount(account, 022, [&native] {
               // Without O_CREAT or O_TRUNC the probe neither makes nor empties the file;
               // O_NONBLOCK keeps a pipe without a reader from blocking it.
               const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
               return fd >= 0 ? 0 : 1;
           }) == 0;
}

} // namespace zym::test
