// LaunchCommand: the command that starts an application, its start, and whether a started program still runs.
#pragma once

#include "platform/base/Result.h"
#include "platform/process/WindowStyle.h"

#include <QString>
#include <QStringList>

namespace zym {

// The environment variable in which the runner receives the user's password: a command line can be
// read by every user of the machine, the environment only by the owner of the process.
inline constexpr char kRunnerPasswordVariable[] = "ZYM_RUNNER_PASSWORD";

// What the command is built from (the run routine's values).
struct LaunchInputs {
    bool useRunner = false;     // a database application started through the runner
    QString runnerProgram;      // the runner's program file
    QString codePath;           // the application's file: the program itself, or the runner's file
    QString workgroupFile;      // empty: no workgroup switch
    QString user;
    QString password;
    QString builtInUser = QStringLiteral("Admin"); // the user for whom no user switch is written
    bool exclusive = false;
    QStringList commandLine;    // the launcher's own arguments, passed on unchanged
    WindowStyle windowStyle = WindowStyle::MaximizedFocus;
};

struct LaunchCommand {
    QString program;
    QStringList arguments;
    WindowStyle windowStyle = WindowStyle::MaximizedFocus;
    QString runnerPassword; // passed in kRunnerPasswordVariable, never as an argument

    bool isEmpty() const { return program.isEmpty(); }
    // The command as one line for the debug box: the program and its arguments joined by blanks,
    // the workgroup file in double quotes. It never holds the password.
    QString displayText() const;
};

// For a program: the code path with the launcher's arguments. For the runner: the runner with the
// code path, "/WrkGrp" and the workgroup file, "/User" and the user (not for the built-in user),
// "/EXCL" when exclusive, "/NoStartUp", and "/Cmd" followed by the launcher's arguments when there
// are any. The password goes with the user, in the environment.
LaunchCommand buildLaunchCommand(const LaunchInputs &inputs);

// Starts the command on its own, without waiting, in its window style; its process id.
Result<qint64> startLaunchCommand(const LaunchCommand &command);
// Runs the command and waits for it to end, its output going where the launcher's goes; its exit
// code (an error when it could not start or was ended by a signal).
Result<int> runLaunchCommand(const LaunchCommand &command);

// True while the process runs; a process that has ended but is not yet reaped counts as ended.
bool processIsRunning(qint64 pid);

} // namespace zym
