// StartUpRun: the launcher's run routine, from its command line to the started application.
#pragma once

#include "startup/LaunchCommand.h"

#include <QString>

#include <memory>
#include <optional>

namespace zym {

class AppInstanceLock;
class LauncherCommandLine;
class LauncherContext;
class StartUpSettings;

// The running-application check: with it on ([StartUp] AppCheck), takes the application's instance
// lock in lockFolder, the application named by [StartUp] AppName or, when that is empty, by the
// first three characters of the code file (then stored as AppName). True when a running program
// holds the lock, so this start ends. The lock taken is handed back in lock; a lock that cannot be
// taken for another reason lets the start go on without one.
bool IsAppRunning(const StartUpSettings &settings, const QString &lockFolder, std::unique_ptr<AppInstanceLock> &lock);

// How a run ended.
enum class StartOutcome {
    Started,          // the application was started
    NothingToStart,   // no code file is configured
    FilesMissing,     // the runner or the code file is missing (reported)
    AlreadyRunning,   // the application holds its lock
    CopyDownRefused,  // the copy-down failed and there is no local copy to start (reported)
    RunnerMissing,    // no database runner is installed (reported)
    Compacted,        // AUTO_COMPACT: the data file was compacted, nothing started
    DebugShown,       // debug mode: the command was shown instead of started
    StartFailed,      // the start itself failed (reported)
};

struct StartReport {
    StartOutcome outcome = StartOutcome::NothingToStart;
    LaunchCommand command; // the command built, when the run got that far
    qint64 pid = 0;        // the started process
    // A scheduled run (waitsForProgram) waits for the application: its exit code, which the
    // launcher ends with.
    std::optional<int> programExit;
};

// Whether the launcher waits for the application and ends with its status: a scheduled start
// ("AUTO_" in its command line, as the agent's crontab entry gives it), whose caller (cron) learns
// only from the launcher whether the run worked.
bool waitsForProgram(const LauncherCommandLine &commandLine);

class StartUpRun {
public:
    explicit StartUpRun(LauncherContext &context);

    // aaStartUp: brings the local copy up to date when copy-down or the on-line update applies, and
    // starts the application with the launcher's arguments passed on, without waiting for it
    // unless waitsForProgram. A
    // failed copy-down starts the local copy as it was, with a logged warning.
    StartReport aaStartUp(const LauncherCommandLine &commandLine);

    // The password of [Security] Pwd: the platform's sealed form when it is one (opened with the
    // office key on the share, through the share's wait), else the scrambled form that Decode_Pwd
    // reads.
    QString storedPassword();

private:
    LauncherContext &m_context;
};

} // namespace zym
