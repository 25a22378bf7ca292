// ProcessRunner: QProcess behind the start, wait, detached and elevated starts.
#include "platform/process/ProcessRunner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <QFile>

#include <algorithm>

#include <cerrno>
#include <csignal>

#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zym {

namespace {

// How long a wait blocks before the caller's window events get their turn.
constexpr int kEventSliceMs = 50;
// How long a program that ran out of time gets to end before it is killed.
constexpr int kTerminateGraceMs = 3000;

Error processError(ProcessFailure failure, QString text)
{
    return makeError(std::move(text), static_cast<int>(failure));
}

// How a program that a signal ended broke off: by a fault of its own, or stopped from outside.
ProcessFailure endedBy(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
    case SIGILL:
    case SIGFPE:
    case SIGABRT:
    case SIGTRAP:
    case SIGSYS:
        return ProcessFailure::Crashed;
    default:
        return ProcessFailure::Stopped;
    }
}

void prepare(QProcess &process, const QString &program, const QStringList &arguments, const ProcessOptions &options)
{
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto &[name, value] : options.environment) {
        if (value.isEmpty())
            environment.remove(name);
        else
            environment.insert(name, value);
    }
    // Set on every start, so that a style the caller itself was started with never passes on.
    environment.insert(QString::fromLatin1(kWindowStyleVariable), windowStyleName(options.windowStyle));
    process.setProcessEnvironment(environment);
    if (!options.workingFolder.isEmpty())
        process.setWorkingDirectory(options.workingFolder);
    // A started program that reads its input must not wait on the caller's terminal or a pipe
    // nobody writes to.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!options.errorFile.isEmpty())
        process.setStandardErrorFile(options.errorFile);
    if (!options.outputFile.isEmpty())
        process.setStandardOutputFile(options.outputFile);
}

QString cannotStart(const QString &program, const QString &reason)
{
    return QStringLiteral("Cannot start \"%1\": %2").arg(program, reason);
}

// The program's absolute path, looked up on PATH when it is a bare name; empty when there is no
// such executable file.
QString resolveExecutable(const QString &program)
{
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

// The assignments that let a program started as root show its windows on the caller's display,
// as env takes them: only the variables that are set, and the window style asked for.
QStringList displayEnvironment(const ProcessOptions &options)
{
    QStringList assignments;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
        const QString key = QString::fromLatin1(name);
        if (!environment.value(key).isEmpty())
            assignments << key + QLatin1Char('=') + environment.value(key);
    }
    // Without XAUTHORITY the X server's cookie is looked for in the home folder, which is root's now.
    const QString cookie = QDir::homePath() + QStringLiteral("/.Xauthority");
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty() && environment.value(QStringLiteral("XAUTHORITY")).isEmpty() &&
        QFileInfo::exists(cookie))
        assignments << QStringLiteral("XAUTHORITY=") + cookie;
    assignments << QString::fromLatin1(kWindowStyleVariable) + QLatin1Char('=') + windowStyleName(options.windowStyle);
    return assignments;
}

// One running or ended program of the system, as /proc shows it.
struct ProcessEntry {
    qint64 pid = 0;
    qint64 parent = 0;
    QByteArray name; // as the kernel keeps it: its first 15 bytes
};

QList<ProcessEntry> processes()
{
    QList<ProcessEntry> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may itself hold blanks and brackets.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2)
            continue;
        found.push_back({pid, rest.at(1).toLongLong(), line.mid(open + 1, close - open - 1)});
    }
    return found;
}

// The program and every program it started that still runs under it, the program first.
QList<pid_t> familyOf(pid_t root)
{
    const QList<ProcessEntry> all = processes();
    QList<pid_t> family{root};
    for (qsizetype next = 0; next < family.size(); ++next) {
        for (const ProcessEntry &entry : all) {
            if (entry.parent == family.at(next))
                family.push_back(static_cast<pid_t>(entry.pid));
        }
    }
    return family;
}

void signalAll(const QList<pid_t> &family, int signal)
{
    for (const pid_t pid : family)
        ::kill(pid, signal);
}

// Ends an adopted child that ran out of time, with the programs it started, and reaps it: asked
// to end first, killed after the grace. Those it started are this process's once it has gone
// (while the adoption lasts), and are reaped when they have ended by then.
void endAdopted(pid_t child)
{
    const QList<pid_t> family = familyOf(child);
    signalAll(family, SIGTERM);
    QDeadlineTimer grace(kTerminateGraceMs);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (grace.hasExpired()) {
            signalAll(family, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        QThread::msleep(20);
    }
    for (const pid_t pid : family.mid(1))
        ::waitpid(pid, &status, WNOHANG);
}

bool mayHandleEvents()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && application->thread() == QThread::currentThread();
}

} // namespace

Result<int> ProcessRunner::runAndWait(const QString &program, const QStringList &arguments,
                                      const ProcessOptions &options)
{
    if (program.isEmpty())
        return processError(ProcessFailure::NotStarted, QStringLiteral("No program to start."));

    QProcess process;
    prepare(process, program, arguments, options);
    if (options.endsWithCaller) {
        // Set in the child before it runs the program; a caller that has already gone by then
        // left it to another parent.
        const pid_t caller = ::getpid();
        process.setChildProcessModifier([caller] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != caller)
                ::_exit(127);
        });
    }
    // An output that goes to a file is not forwarded as well.
    const bool outputToFile = !options.outputFile.isEmpty();
    const bool errorsToFile = !options.errorFile.isEmpty();
    process.setProcessChannelMode(outputToFile && errorsToFile ? QProcess::SeparateChannels
                                  : outputToFile               ? QProcess::ForwardedErrorChannel
                                  : errorsToFile               ? QProcess::ForwardedOutputChannel
                                                               : QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1))
        return processError(ProcessFailure::NotStarted, cannotStart(program, process.errorString()));

    const QDeadlineTimer deadline = options.timeout ? QDeadlineTimer(*options.timeout) : QDeadlineTimer::Forever;
    const QDeadlineTimer noticeTime(options.noticeAfter);
    bool noticed = !options.notice;
    const bool handleEvents = mayHandleEvents();
    while (process.state() != QProcess::NotRunning) {
        if (!noticed && noticeTime.hasExpired()) {
            noticed = true;
            options.notice();
        }
        if (deadline.hasExpired()) {
            process.terminate();
            if (!process.waitForFinished(kTerminateGraceMs)) {
                process.kill();
                process.waitForFinished(-1);
            }
            return processError(ProcessFailure::TimedOut,
                                QStringLiteral("\"%1\" did not end within %2 ms and was stopped.")
                                    .arg(program)
                                    .arg(options.timeout->count()));
        }
        int slice = deadline.isForever() ? -1 : static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
        if (handleEvents)
            slice = slice < 0 ? kEventSliceMs : std::min(slice, kEventSliceMs);
        if (!noticed) {
            const int untilNotice = static_cast<int>(std::max<qint64>(1, noticeTime.remainingTime()));
            slice = slice < 0 ? untilNotice : std::min(slice, untilNotice);
        }
        if (process.waitForFinished(slice))
            break;
        if (handleEvents)
            QCoreApplication::processEvents();
    }

    // Ended by a signal, the process's exit code is the signal's number.
    if (process.exitStatus() == QProcess::CrashExit)
        return processError(endedBy(process.exitCode()), QStringLiteral("\"%1\" ended abnormally: %2 (signal %3)")
                                                               .arg(program, process.errorString())
                                                               .arg(process.exitCode()));
    return process.exitCode();
}

Result<qint64> ProcessRunner::startDetached(const QString &program, const QStringList &arguments,
                                            const ProcessOptions &options)
{
    if (program.isEmpty())
        return processError(ProcessFailure::NotStarted, QStringLiteral("No program to start."));

    QProcess process;
    prepare(process, program, arguments, options);
    qint64 pid = 0;
    if (!process.startDetached(&pid)) {
        const QString reason = resolveExecutable(program).isEmpty() ? QStringLiteral("no such program")
                                                                    : process.errorString();
        return processError(ProcessFailure::NotStarted, cannotStart(program, reason));
    }
    return pid;
}

Result<qint64> ProcessRunner::startElevated(const QString &program, const QStringList &arguments,
                                            const ProcessOptions &options)
{
    // pkexec runs programs by absolute path only, with PATH reset to a safe one.
    const QString executable = resolveExecutable(program);
    if (executable.isEmpty())
        return processError(ProcessFailure::NotStarted, cannotStart(program, QStringLiteral("no such program")));

    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty())
        return startDetached(executable, arguments, options);

    // pkexec refuses to run once its parent has gone, and a detached start leaves it none; setsid
    // stays as its parent until it ends (--fork --wait), while the caller goes on at once.
    QStringList elevated{pkexec};
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    if (!env.isEmpty())
        elevated << env << displayEnvironment(options);
    elevated << executable;
    elevated += arguments;
    const QString setsid = QStandardPaths::findExecutable(QStringLiteral("setsid"));
    if (setsid.isEmpty())
        return startDetached(elevated.takeFirst(), elevated, options);
    return startDetached(setsid, QStringList{QStringLiteral("--fork"), QStringLiteral("--wait")} + elevated, options);
}

QStringList ProcessRunner::elevationRefusals(const QByteArray &errorOutput)
{
    QStringList refusals;
    for (const QByteArray &raw : errorOutput.split('\n')) {
        const QString line = QString::fromLocal8Bit(raw).trimmed();
        if (line.startsWith(QLatin1String("Error executing command as another user")) ||
            line.contains(QLatin1String("AUTHENTICATION FAILED")) || line.startsWith(QLatin1String("Refusing to render service")))
            refusals << line;
    }
    return refusals;
}

namespace {

int previousSubreaper()
{
    int was = 0;
    ::prctl(PR_GET_CHILD_SUBREAPER, &was, 0, 0, 0);
    return was;
}

} // namespace

AdoptedPrograms::AdoptedPrograms() : m_was(previousSubreaper()) { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

AdoptedPrograms::~AdoptedPrograms() { ::prctl(PR_SET_CHILD_SUBREAPER, m_was, 0, 0, 0); }

QList<qint64> AdoptedPrograms::find(const QString &programFileName)
{
    // The kernel keeps a program's name cut to 15 bytes; it stays readable after the program ended.
    const QByteArray name = QFile::encodeName(programFileName).left(15);
    const qint64 self = ::getpid();
    QList<qint64> found;
    for (const ProcessEntry &entry : processes()) {
        if (entry.parent == self && entry.name == name)
            found << entry.pid;
    }
    return found;
}

Result<int> AdoptedPrograms::wait(qint64 pid, QDeadlineTimer deadline)
{
    const bool handleEvents = mayHandleEvents();
    const auto child = static_cast<pid_t>(pid);
    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            return processError(ProcessFailure::NotStarted,
                                QStringLiteral("Process %1 is no child of this program to wait for.").arg(pid));
        if (ended == 0 && deadline.hasExpired()) {
            endAdopted(child);
            return processError(ProcessFailure::TimedOut,
                                QStringLiteral("Process %1 did not end in the time allowed and was stopped.").arg(pid));
        }
        if (handleEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
        QThread::msleep(20);
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return processError(endedBy(WTERMSIG(status)), QStringLiteral("Process %1 ended by signal %2.").arg(pid).arg(WTERMSIG(status)));
}

} // namespace zym
