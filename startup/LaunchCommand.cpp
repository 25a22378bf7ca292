// LaunchCommand: the command that starts an application, its start, and whether a started program still runs.
#include "startup/LaunchCommand.h"

#include "platform/process/ProcessRunner.h"

#include <QFile>

#include <cerrno>
#include <csignal>

#include <sys/types.h>

namespace zym {

namespace {

// Shared by buildLaunchCommand(), which writes the switch, and displayText(), which recognises it
// to quote the argument after it.
const QString kWorkgroupSwitch = QStringLiteral("/WrkGrp");

// Puts a variable into the launcher's environment for the start of one program, then takes it out
// again: the process layer hands the launcher's environment to the program it starts.
class ScopedVariable {
public:
    // An empty value sets nothing, and the destructor then leaves the environment alone as well.
    // The name is kept as a pointer and must outlive the object.
    ScopedVariable(const char *name, const QString &value) : m_name(name)
    {
        if (!value.isEmpty()) {
            qputenv(m_name, value.toUtf8());
            m_set = true;
        }
    }
    ~ScopedVariable()
    {
        if (m_set)
            qunsetenv(m_name);
    }
    // A copy would take the variable out of the environment a second time, or before the start is
    // done.
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    bool m_set = false;
};

} // namespace

// Text for reading only; the start functions pass the arguments as a list. Just the workgroup file
// is quoted, as in /WrkGrp "a b.x". The password is not among the arguments and so does not
// appear.
QString LaunchCommand::displayText() const
{
    QString text = program;
    bool quoteNext = false;
    for (const QString &argument : arguments) {
        text += QLatin1Char(' ');
        text += quoteNext ? QLatin1Char('"') + argument + QLatin1Char('"') : argument;
        quoteNext = argument == kWorkgroupSwitch;
    }
    return text.trimmed();
}

// An empty program in the result means there is nothing to start; it then carries no arguments
// either.
LaunchCommand buildLaunchCommand(const LaunchInputs &inputs)
{
    LaunchCommand command;
    command.windowStyle = inputs.windowStyle;
    if (!inputs.useRunner) {
        command.program = inputs.codePath.trimmed();
        if (!command.program.isEmpty())
            command.arguments = inputs.commandLine;
        return command;
    }

    command.program = inputs.runnerProgram.trimmed();
    if (command.program.isEmpty())
        return command;
    if (!inputs.codePath.trimmed().isEmpty())
        command.arguments << inputs.codePath.trimmed();
    if (!inputs.workgroupFile.isEmpty())
        command.arguments << kWorkgroupSwitch << inputs.workgroupFile;
    // For the built-in user neither the name nor the password is passed on. For others the
    // password goes into a field of its own, which the start functions hand over by environment
    // variable.
    if (!inputs.user.isEmpty() && inputs.user != inputs.builtInUser) {
        command.arguments << QStringLiteral("/User") << inputs.user;
        command.runnerPassword = inputs.password;
    }
    if (inputs.exclusive)
        command.arguments << QStringLiteral("/EXCL");
    command.arguments << QStringLiteral("/NoStartUp");
    // The application's own arguments come last, so that the runner's switches all stand before
    // /Cmd.
    if (!inputs.commandLine.isEmpty())
        command.arguments << QStringLiteral("/Cmd") << inputs.commandLine;
    return command;
}

Result<qint64> startLaunchCommand(const LaunchCommand &command)
{
    ProcessOptions options;
    options.windowStyle = command.windowStyle;
    // Must stay a named object: it lives to the end of the function, so the variable is still set
    // while the program is started.
    const ScopedVariable password(kRunnerPasswordVariable, command.runnerPassword);
    return ProcessRunner::startDetached(command.program, command.arguments, options);
}

Result<int> runLaunchCommand(const LaunchCommand &command)
{
    ProcessOptions options;
    options.windowStyle = command.windowStyle;
    // Here the variable stays in the launcher's environment until runAndWait returns, not just for
    // the start.
    const ScopedVariable password(kRunnerPasswordVariable, command.runnerPassword);
    return ProcessRunner::runAndWait(command.program, command.arguments, options);
}

bool processIsRunning(qint64 pid)
{
    // To kill(), 0 and negative numbers mean process groups or all processes, not one program.
    if (pid <= 0)
        return false;
    // Signal 0 is not delivered and only tests whether the process exists; EPERM means that it
    // does, under another user.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A program that has ended stays visible until its parent collects it; it is no longer running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The program's name stands in parentheses and may itself hold spaces or ")", so the last ")"
    // is sought. In "42 (a) b) Z 1" it is at 8, and the state at 10 is Z: ended.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return true;
    const char state = line.at(close + 2);
    // Z is a program that has ended but is not yet collected, X a dead one. Where the state cannot
    // be read, the answers above count the program as running.
    return state != 'Z' && state != 'X';
}

} // namespace zym
