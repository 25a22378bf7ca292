// AppInstanceLock: the lock that tells whether an application started by the launcher still runs.
#pragma once

#include "platform/base/Result.h"

#include <QString>

#include <memory>

namespace zym {

// An exclusive lock on a file named after the application, in a folder of the user's own. The
// launcher takes it before it starts the application and hands it on to the started program, which
// holds it for as long as it runs (the lock belongs to the open file, which the program inherits),
// so a second start of the same application finds it taken. The lock ends with the last program
// that holds it, also when it crashes: no stale lock file is left to clear.
class AppInstanceLock {
public:
    enum class Failure { Busy = 1, Failed = 2 };

    // Takes the lock for the application name in the folder (created when missing). An error with
    // code Failure::Busy when a running program holds it.
    static Result<std::unique_ptr<AppInstanceLock>> acquire(const QString &folder, const QString &appName);

    // The folder the launcher keeps its locks in: "zym/locks" in the user's cache folder, the same
    // for a start from the desktop and one from cron.
    static QString defaultFolder();

    // The lock file's name for an application: its name with every character but letters, digits,
    // ".", "-" and "_" replaced by "_", and ".lock".
    static QString lockFileName(const QString &appName);

    ~AppInstanceLock();
    AppInstanceLock(const AppInstanceLock &) = delete;
    AppInstanceLock &operator=(const AppInstanceLock &) = delete;

    QString path() const { return m_path; }

    // Lets programs started from now on inherit the lock. Called just before the application
    // starts, so that programs the launcher runs before it (installers) do not hold it.
    void passToStartedPrograms();
    // Drops the launcher's own hold; a program that inherited the lock keeps it.
    void release();

private:
    AppInstanceLock(int fd, QString path);

    int m_fd = -1;
    QString m_path;
};

} // namespace zym
