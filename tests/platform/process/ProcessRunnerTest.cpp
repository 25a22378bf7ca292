// Tests of ProcessRunner: exit codes, arguments kept whole, failures, timeouts, detached and elevated starts.
#include "platform/process/ProcessRunner.h"

#include "tests/platform/process/EchoRecord.h"
#include "tests/platform/process/ScopedEnvironment.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>

#include <sys/wait.h>

namespace zym {
namespace {

using test::awaitEchoRecord;
using test::echoProgram;
using test::readEchoRecord;
using test::ScopedEnvironment;

const QString kShell = QStringLiteral("/bin/sh");

// Arguments a shell would split, expand or act on; each must arrive as it was given.
const QStringList kAwkwardArguments{
    QStringLiteral("two words"),
    QStringLiteral("\"double quoted\""),
    QStringLiteral("it's"),
    QStringLiteral("a; touch /tmp/zym-injected && echo $HOME `id` $(id)"),
    QString(),
    QStringLiteral("back\\slash * ? [a]"),
    QStringLiteral("line\nbreak"),
    QStringLiteral("-x"),
    QStringLiteral("Zürich"),
};

class ProcessRunnerTest : public ::testing::Test {
protected:
    ProcessRunnerTest() : m_echoFile(folder.filePath(QStringLiteral("echo.bin"))), m_echoVariable(test::kEchoFileVariable, QFile::encodeName(m_echoFile)) {}

    const QString &echoFile() const { return m_echoFile; }

    test::TempFolder folder;

private:
    QString m_echoFile;
    ScopedEnvironment m_echoVariable;
};

TEST_F(ProcessRunnerTest, ReturnsTheExitCode)
{
    for (int code : {0, 1, 3, 255}) {
        SCOPED_TRACE(code);
        const Result<int> result =
            ProcessRunner::runAndWait(kShell, {QStringLiteral("-c"), QStringLiteral("exit %1").arg(code)});
        ASSERT_TRUE(result.ok()) << result.errorText().toStdString();
        EXPECT_EQ(result.value(), code);
    }
}

TEST_F(ProcessRunnerTest, ArgumentsReachTheProgramUnchanged)
{
    const Result<int> result = ProcessRunner::runAndWait(echoProgram(), kAwkwardArguments);
    ASSERT_TRUE(result.ok()) << result.errorText().toStdString();
    EXPECT_EQ(result.value(), 0);
    const auto record = readEchoRecord(echoFile());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments.mid(1), kAwkwardArguments);
}

TEST_F(ProcessRunnerTest, ShellScriptSeesItsArgumentsWhole)
{
    // The script compares its one argument with the text it expects, so the exit code tells.
    const QString awkward = QStringLiteral("a b; c \"d\" 'e'");
    const Result<int> result = ProcessRunner::runAndWait(
        kShell, {QStringLiteral("-c"), QStringLiteral("[ \"$1\" = 'a b; c \"d\" '\\''e'\\''' ] && [ $# -eq 1 ]"),
                 QStringLiteral("sh"), awkward});
    ASSERT_TRUE(result.ok()) << result.errorText().toStdString();
    EXPECT_EQ(result.value(), 0);
}

TEST_F(ProcessRunnerTest, ProgramThatCannotStartIsAnError)
{
    const QString notExecutable = folder.write(QStringLiteral("plain.txt"), "not a program");
    for (const QString &program : {QStringLiteral("/nonexistent/zym-program"), QStringLiteral("zym-no-such-program-7f3a"),
                                   notExecutable, folder.path(), QString()}) {
        SCOPED_TRACE(program.toStdString());
        const Result<int> waited = ProcessRunner::runAndWait(program, {});
        ASSERT_FALSE(waited.ok());
        EXPECT_EQ(waited.error().code, static_cast<int>(ProcessFailure::NotStarted));
        EXPECT_FALSE(waited.errorText().isEmpty());

        const Result<qint64> detached = ProcessRunner::startDetached(program, {});
        ASSERT_FALSE(detached.ok());
        EXPECT_EQ(detached.error().code, static_cast<int>(ProcessFailure::NotStarted));
    }
}

// A program ended by a signal is an error: a crash when the signal is one of a fault of its own,
// stopped when it was sent from outside.
TEST_F(ProcessRunnerTest, ProgramKilledBySignalIsAnError)
{
    const struct {
        const char *signal;
        ProcessFailure failure;
    } cases[] = {
        {"SEGV", ProcessFailure::Crashed}, {"ABRT", ProcessFailure::Crashed}, {"BUS", ProcessFailure::Crashed},
        {"ILL", ProcessFailure::Crashed},  {"KILL", ProcessFailure::Stopped}, {"TERM", ProcessFailure::Stopped},
        {"XCPU", ProcessFailure::Stopped}, {"HUP", ProcessFailure::Stopped},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        const Result<int> result = ProcessRunner::runAndWait(
            kShell, {QStringLiteral("-c"), QStringLiteral("kill -%1 $$").arg(QLatin1String(c.signal))});
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().code, static_cast<int>(c.failure)) << result.errorText().toStdString();
    }
}

TEST_F(ProcessRunnerTest, TimeoutStopsTheProgramAndIsAnError)
{
    ProcessOptions options;
    options.timeout = std::chrono::milliseconds(100);
    const Result<int> result =
        ProcessRunner::runAndWait(kShell, {QStringLiteral("-c"), QStringLiteral("exec sleep 600")}, options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, static_cast<int>(ProcessFailure::TimedOut));
}

TEST_F(ProcessRunnerTest, ProgramReadingInputGetsEndOfFileInsteadOfWaiting)
{
    // The limit is only there to turn a hang into a failure.
    ProcessOptions options;
    options.timeout = std::chrono::minutes(1);
    const Result<int> result =
        ProcessRunner::runAndWait(kShell, {QStringLiteral("-c"), QStringLiteral("read line; exit 7")}, options);
    ASSERT_TRUE(result.ok()) << result.errorText().toStdString();
    EXPECT_EQ(result.value(), 7);
}

TEST_F(ProcessRunnerTest, WindowStyleAndWorkingFolderReachTheProgram)
{
    // A style the caller itself was started with must not pass on in place of the one asked for.
    ScopedEnvironment inherited(kWindowStyleVariable, "maximized");
    const QString work = folder.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));

    const struct {
        WindowStyle style;
        const char *name;
    } cases[] = {
        {WindowStyle::Hidden, "hidden"},
        {WindowStyle::NormalFocus, "normal"},
        {WindowStyle::MinimizedNoFocus, "minimized-nofocus"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(echoFile());
        ProcessOptions options;
        options.windowStyle = c.style;
        options.workingFolder = work;
        const Result<int> result = ProcessRunner::runAndWait(echoProgram(), {}, options);
        ASSERT_TRUE(result.ok()) << result.errorText().toStdString();
        const auto record = readEchoRecord(echoFile());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->windowStyle, std::optional<QString>(QString::fromLatin1(c.name)));
        EXPECT_EQ(QFileInfo(record->workingFolder).canonicalFilePath(), QFileInfo(work).canonicalFilePath());
    }
}

TEST_F(ProcessRunnerTest, DetachedStartReturnsAtOnceWithThePid)
{
    ProcessOptions options;
    options.windowStyle = WindowStyle::Hidden;
    const Result<qint64> started = ProcessRunner::startDetached(echoProgram(), kAwkwardArguments, options);
    ASSERT_TRUE(started.ok()) << started.errorText().toStdString();
    EXPECT_GT(started.value(), 0);
    const auto record = awaitEchoRecord(echoFile());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments.mid(1), kAwkwardArguments);
    EXPECT_EQ(record->windowStyle, std::optional<QString>(QStringLiteral("hidden")));
}

// A stand-in pkexec, first on PATH: the echo program under that name writes down how the elevated
// start called it.
class ElevatedStartTest : public ProcessRunnerTest {
protected:
    void SetUp() override
    {
        m_bin = folder.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(m_bin));
    }
    void installFakePkexec() { ASSERT_TRUE(QFile::link(echoProgram(), m_bin + QStringLiteral("/pkexec"))); }
    QByteArray pathWithBinFirst() const { return QFile::encodeName(m_bin) + ':' + qgetenv("PATH"); }
    QByteArray pathWithBinOnly() const { return QFile::encodeName(m_bin); }

private:
    QString m_bin;
};

TEST_F(ElevatedStartTest, GoesThroughPkexecWithTheProgramsFullPathAndTheUsersDisplay)
{
    installFakePkexec();
    ScopedEnvironment path("PATH", pathWithBinFirst());
    ScopedEnvironment display("DISPLAY", ":7");
    ScopedEnvironment authority("XAUTHORITY", "/home/someone/.Xauthority");
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    const QString env = QStandardPaths::findExecutable(QStringLiteral("env"));
    ASSERT_FALSE(shell.isEmpty());
    ASSERT_FALSE(env.isEmpty());

    ProcessOptions options;
    options.windowStyle = WindowStyle::MaximizedFocus;
    const Result<qint64> started = ProcessRunner::startElevated(QStringLiteral("sh"), kAwkwardArguments, options);
    ASSERT_TRUE(started.ok()) << started.errorText().toStdString();
    const auto record = awaitEchoRecord(echoFile());
    ASSERT_TRUE(record);
    ASSERT_GE(record->arguments.size(), 2);
    EXPECT_EQ(QFileInfo(record->arguments.at(0)).fileName(), QStringLiteral("pkexec"));
    // pkexec hands root's bare environment to what it runs; env puts back what a window needs.
    const qsizetype program = record->arguments.indexOf(shell);
    ASSERT_GT(program, 1) << record->arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(record->arguments.at(1), env);
    const QStringList assignments = record->arguments.mid(2, program - 2);
    EXPECT_TRUE(assignments.contains(QStringLiteral("DISPLAY=:7")));
    EXPECT_TRUE(assignments.contains(QStringLiteral("XAUTHORITY=/home/someone/.Xauthority")));
    EXPECT_TRUE(assignments.contains(QStringLiteral("ZYM_WINDOW_STYLE=maximized")));
    EXPECT_EQ(record->arguments.mid(program + 1), kAwkwardArguments);
    // pkexec refuses to work for a process whose parent is gone (adopted by init).
    if (!QStandardPaths::findExecutable(QStringLiteral("setsid")).isEmpty()) {
        EXPECT_NE(record->parentPid, 1);
    }
}

TEST_F(ElevatedStartTest, StartsPlainlyWithoutPkexec)
{
    ScopedEnvironment path("PATH", pathWithBinOnly());
    ProcessOptions options;
    options.windowStyle = WindowStyle::MaximizedFocus;
    const Result<qint64> started = ProcessRunner::startElevated(echoProgram(), {QStringLiteral("a b")}, options);
    ASSERT_TRUE(started.ok()) << started.errorText().toStdString();
    const auto record = awaitEchoRecord(echoFile());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, QStringList({echoProgram(), QStringLiteral("a b")}));
    EXPECT_EQ(record->windowStyle, std::optional<QString>(QStringLiteral("maximized")));
}

TEST_F(ElevatedStartTest, MissingProgramIsAnErrorBeforeAnythingStarts)
{
    installFakePkexec();
    ScopedEnvironment path("PATH", pathWithBinFirst());
    const Result<qint64> started = ProcessRunner::startElevated(QStringLiteral("zym-no-such-program-7f3a"), {});
    ASSERT_FALSE(started.ok());
    EXPECT_EQ(started.error().code, static_cast<int>(ProcessFailure::NotStarted));
    EXPECT_FALSE(QFile::exists(echoFile()));
}

// The adopted programs of that name, looked for until one is there: the shell that starts one in the
// background may end before the program has taken its name.
QList<qint64> adoptedNamed(const QString &name)
{
    QList<qint64> found;
    for (QDeadlineTimer named(60000); found.isEmpty() && !named.hasExpired(); QThread::msleep(10))
        found = AdoptedPrograms::find(name);
    return found;
}

// A program that a started program leaves behind when it ends is this process's to wait for while
// the adoption lasts: its end and its exit code come back; outside it, it is not this process's.
TEST_F(ProcessRunnerTest, AProgramLeftBehindIsAdoptedAndItsExitCodeWaitedFor)
{
    const QString program = folder.filePath(QStringLiteral("leftbehind"));
    ASSERT_TRUE(QFile::copy(kShell, program));
    const QString command = QStringLiteral("'%1' -c 'sleep 0.3; exit 7' & exit 0").arg(program);
    {
        const AdoptedPrograms adopted;
        ASSERT_EQ(ProcessRunner::runAndWait(kShell, {QStringLiteral("-c"), command}).valueOr(-1), 0);
        const QList<qint64> found = adoptedNamed(QStringLiteral("leftbehind"));
        ASSERT_EQ(found.size(), 1);
        const Result<int> ended = AdoptedPrograms::wait(found.first());
        ASSERT_TRUE(ended.ok()) << ended.errorText().toStdString();
        EXPECT_EQ(ended.value(), 7);
        EXPECT_TRUE(AdoptedPrograms::find(QStringLiteral("leftbehind")).isEmpty());
    }
    ASSERT_EQ(ProcessRunner::runAndWait(kShell, {QStringLiteral("-c"), command}).valueOr(-1), 0);
    EXPECT_TRUE(AdoptedPrograms::find(QStringLiteral("leftbehind")).isEmpty());
}

// A program of this process's that no longer runs: gone, or ended and waiting to be reaped.
bool stillRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

// An adopted program that has not ended by the deadline is stopped, with the program it started,
// and the wait says it timed out.
TEST_F(ProcessRunnerTest, AnAdoptedProgramStillRunningAtTheDeadlineIsStoppedWithWhatItStarted)
{
    const QString program = folder.filePath(QStringLiteral("hangsaround"));
    ASSERT_TRUE(QFile::copy(kShell, program));
    const QString pidFile = folder.filePath(QStringLiteral("sleeper.pid"));
    const QString command =
        QStringLiteral("'%1' -c 'sleep 60 & echo $! > \"%2\"; wait; exit 7' & exit 0").arg(program, pidFile);
    const AdoptedPrograms adopted;
    ASSERT_EQ(ProcessRunner::runAndWait(kShell, {QStringLiteral("-c"), command}).valueOr(-1), 0);
    const QList<qint64> found = adoptedNamed(QStringLiteral("hangsaround"));
    ASSERT_EQ(found.size(), 1);
    QDeadlineTimer written(60000);
    while (QFileInfo(pidFile).size() == 0 && !written.hasExpired())
        QThread::msleep(10);
    QFile sleeperFile(pidFile);
    ASSERT_TRUE(sleeperFile.open(QIODevice::ReadOnly));
    const qint64 sleeper = sleeperFile.readAll().trimmed().toLongLong();
    ASSERT_GT(sleeper, 0);

    const Result<int> ended = AdoptedPrograms::wait(found.first(), QDeadlineTimer(200));
    ASSERT_FALSE(ended.ok());
    EXPECT_EQ(ended.error().code, static_cast<int>(ProcessFailure::TimedOut));
    EXPECT_TRUE(AdoptedPrograms::find(QStringLiteral("hangsaround")).isEmpty());
    QDeadlineTimer gone(60000);
    while (stillRunning(sleeper) && !gone.hasExpired())
        QThread::msleep(10);
    EXPECT_FALSE(stillRunning(sleeper));
    // The sleeper, left to this process when its parent went, is reaped here.
    ::waitpid(static_cast<pid_t>(sleeper), nullptr, WNOHANG);
}

} // namespace
} // namespace zym
