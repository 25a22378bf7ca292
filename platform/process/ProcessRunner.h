// ProcessRunner: starting programs with an argument list, waiting for them or not, plainly or elevated.
#pragma once

#include "platform/base/Result.h"
#include "platform/process/WindowStyle.h"

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace zym {

// Why a start or a wait failed; carried in Error::code.
enum class ProcessFailure {
    NotStarted = 1, // the program is missing, not executable, or could not be run
    TimedOut = 2,   // the program ran longer than the caller allowed and was ended
    Crashed = 3,    // the program broke off by a fault of its own (a bad memory access, an illegal
                    // instruction, an abort), without an exit code
    Stopped = 4,    // the program was ended from outside by a signal (killed, hung up, or stopped at
                    // a limit of its time or its files), without an exit code
};

struct ProcessOptions {
    WindowStyle windowStyle = WindowStyle::NormalFocus;
    QString workingFolder; // empty: the caller's own
    // runAndWait only: how long to wait before ending the program; none waits for as long as it runs.
    std::optional<std::chrono::milliseconds> timeout;
    // runAndWait only: the program is killed when the caller ends first (killed itself), so that
    // no program it waits for outlives it.
    bool endsWithCaller = false;
    // runAndWait only: called once, from the waiting call, when the program still runs after
    // noticeAfter, so that a caller tells a waiting user what it waits for only when the wait is long.
    std::function<void()> notice;
    std::chrono::milliseconds noticeAfter{0};
    // Empty: the program's error output goes where the caller's goes; else into this file, which it
    // replaces.
    QString errorFile;
    // The same for the program's standard output.
    QString outputFile;
    // Variables set for the program (a name with an empty value removes it); the rest of the
    // caller's environment passes on.
    QList<std::pair<QString, QString>> environment;
};

// Programs are always started with the program and its arguments apart: no shell ever reads a
// command line, so a blank, a quote or a ";" in an argument reaches the program as it was given.
// The requested window style travels in the environment variable kWindowStyleVariable.
class ProcessRunner {
public:
    // Starts the program and waits for it to end; its exit code. While waiting, the caller's
    // pending window events keep being handled (when the process has an application object), so
    // the caller's windows stay responsive. The program reads no input from the caller; its
    // outputs go where the caller's go, or into the files the options name.
    static Result<int> runAndWait(const QString &program, const QStringList &arguments,
                                  const ProcessOptions &options = {});

    // Starts the program on its own and returns at once with its process id.
    static Result<qint64> startDetached(const QString &program, const QStringList &arguments,
                                        const ProcessOptions &options = {});

    // Starts the program with administrator rights, through pkexec when it is on PATH (which asks
    // the user to authenticate), otherwise plainly; returns at once with the id of the process
    // started (pkexec's own when through pkexec). pkexec gives the program a bare environment of
    // root's; what it needs to show its windows on the user's display (the display, its
    // authority file, the Wayland socket and the window style) is handed on through env. Use it
    // only for work that needs administrator rights: the program runs as root, with root's home.
    static Result<qint64> startElevated(const QString &program, const QStringList &arguments,
                                        const ProcessOptions &options = {});

    // The lines of an elevated start's error output in which pkexec refused to raise rights (the
    // user cancelled or failed the authentication, or is not allowed), as pkexec wrote them.
    static QStringList elevationRefusals(const QByteArray &errorOutput);
};

// While one lives, a program that a child of this process leaves behind (the program a launcher
// starts and then leaves, or a program started detached) becomes a child of this process instead
// of the system's (Linux's child subreaper), so that its end and its exit code can be waited for.
// The setting the process had before comes back when it goes.
class AdoptedPrograms {
public:
    AdoptedPrograms();
    ~AdoptedPrograms();
    AdoptedPrograms(const AdoptedPrograms &) = delete;
    AdoptedPrograms &operator=(const AdoptedPrograms &) = delete;

    // The children of this process, running or ended but not yet waited for, that run the program
    // of that file name (compared as the system keeps it, on its first 15 characters).
    static QList<qint64> find(const QString &programFileName);
    // Waits for that child to end, handling the caller's window events meanwhile; its exit code
    // (ProcessFailure::Crashed or Stopped when a signal ended it). A child still running when the deadline
    // passes is ended, with the programs it started (asked first, then killed after a grace), and
    // ProcessFailure::TimedOut comes back.
    static Result<int> wait(qint64 pid, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

private:
    int m_was = 0;
};

} // namespace zym
