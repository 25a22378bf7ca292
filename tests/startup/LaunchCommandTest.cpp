// Tests of the launch command: what a program and what the runner receive, and the command-line tokens.
#include "startup/LaunchCommand.h"
#include "startup/LauncherCommandLine.h"

#include <gtest/gtest.h>

#include <csignal>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zym {
namespace {

// A started program that has ended is no longer running, also while nobody has collected it yet
// (a zombie): the launcher neither waits for it nor refuses to start it again. One that runs is
// running.
TEST(LaunchCommandTest, AProgramThatHasEndedCountsAsEndedBeforeItIsCollected)
{
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    // _exit ends the child on the spot, without the exit handlers and buffered output it inherited
    // from the test program.
    if (ended == 0)
        ::_exit(0);
    const pid_t running = ::fork();
    // A failed fork gives -1, and kill with -1 would signal every process the user may signal, so
    // the test must stop here.
    ASSERT_GE(running, 0);
    // pause returns once a signal has been handled; the _exit behind it keeps the child from
    // running on into the checks.
    if (running == 0) {
        ::pause();
        ::_exit(0);
    }
    // Waits for the end without collecting the program: it stays a zombie.
    siginfo_t info{};
    // Without this wait the first check could run before the child has reached _exit and would
    // still find it running.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(ended), &info, WEXITED | WNOWAIT), 0);

    EXPECT_FALSE(processIsRunning(ended));
    EXPECT_TRUE(processIsRunning(running));

    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    ::waitpid(ended, nullptr, 0);
}

// With useRunner left unset, codePath itself is the program and the tokens of commandLine are its
// arguments, unchanged and in order. The user is set only to show that it reaches neither the
// arguments nor the password.
TEST(LaunchCommandTest, PlainProgramGetsTheLauncherArguments)
{
    LaunchInputs inputs;
    inputs.codePath = QStringLiteral("/home/u/agent/ZymAgent");
    inputs.commandLine = {QStringLiteral("FILEONE_MAILBOXID=12"), QStringLiteral("two words")};
    inputs.user = QStringLiteral("ignored");
    const LaunchCommand command = buildLaunchCommand(inputs);
    EXPECT_EQ(command.program, QStringLiteral("/home/u/agent/ZymAgent"));
    EXPECT_EQ(command.arguments, inputs.commandLine);
    EXPECT_EQ(command.runnerPassword, QString());
    // The text for display joins the arguments with spaces, so "two words" looks like two tokens
    // here although it is passed as one.
    EXPECT_EQ(command.displayText(), QStringLiteral("/home/u/agent/ZymAgent FILEONE_MAILBOXID=12 two words"));
    // With no code path there is nothing to start, and the command must say so through isEmpty().
    inputs.codePath.clear();
    EXPECT_TRUE(buildLaunchCommand(inputs).isEmpty());
}

// One row: the inputs that vary, then the arguments and the runner password they must give. The
// password has its own column because it is handed over beside the arguments, not among them.
struct RunnerCase {
    QString workgroup;
    QString user;
    QString password;
    bool exclusive;
    QStringList commandLine;
    QStringList arguments;
    QString passwordPassed;
};

TEST(LaunchCommandTest, RunnerSwitches)
{
    const QString code = QStringLiteral("/local/Sales.db");
    // The code file comes first, and /Cmd with its tokens comes last, behind /NoStartUp. User and
    // password go together: "jo" with "pw" gives /User jo and passes "pw", while the built-in
    // "Admin" gives neither. "admin" differs from it in case alone and counts as an ordinary user.
    const QList<RunnerCase> cases{
        {{}, {}, {}, false, {}, {code, "/NoStartUp"}, {}},
        {"/srv/System.mdw", {}, {}, false, {}, {code, "/WrkGrp", "/srv/System.mdw", "/NoStartUp"}, {}},
        {{}, "jo", "pw", false, {}, {code, "/User", "jo", "/NoStartUp"}, "pw"},
        {{}, "jo", {}, false, {}, {code, "/User", "jo", "/NoStartUp"}, {}},
        {{}, "Admin", "pw", false, {}, {code, "/NoStartUp"}, {}},
        {{}, "admin", "pw", false, {}, {code, "/User", "admin", "/NoStartUp"}, "pw"},
        {{}, {}, {}, true, {"X=1", "Y"}, {code, "/EXCL", "/NoStartUp", "/Cmd", "X=1", "Y"}, {}},
    };
    for (const RunnerCase &c : cases) {
        LaunchInputs inputs;
        inputs.useRunner = true;
        inputs.runnerProgram = QStringLiteral("/opt/runner/run");
        inputs.codePath = code;
        inputs.workgroupFile = c.workgroup;
        inputs.user = c.user;
        inputs.password = c.password;
        inputs.exclusive = c.exclusive;
        inputs.commandLine = c.commandLine;
        const LaunchCommand command = buildLaunchCommand(inputs);
        EXPECT_EQ(command.program, QStringLiteral("/opt/runner/run"));
        EXPECT_EQ(command.arguments, c.arguments) << c.user.toStdString();
        EXPECT_EQ(command.runnerPassword, c.passwordPassed) << c.user.toStdString();
        // None of the paths, switches or users in the rows contains "pw", so a match could come
        // only from the password.
        EXPECT_FALSE(command.displayText().contains(QStringLiteral("pw")));
    }
}

TEST(LaunchCommandTest, BuiltInUserIsASetting)
{
    LaunchInputs inputs;
    inputs.useRunner = true;
    inputs.runnerProgram = QStringLiteral("/opt/runner/run");
    inputs.user = QStringLiteral("Admin");
    inputs.builtInUser = QStringLiteral("Owner");
    // With "Owner" as the built-in user, "Admin" is a user like others and gets its switch.
    EXPECT_TRUE(buildLaunchCommand(inputs).arguments.contains(QStringLiteral("/User")));
}

TEST(LaunchCommandTest, DisplayQuotesTheWorkgroupFile)
{
    // The command is filled by hand, so the text depends on nothing but program and arguments. The
    // value after /WrkGrp gets quotes; the code file keeps its space without them.
    LaunchCommand command;
    command.program = QStringLiteral("/opt/run");
    command.arguments = {QStringLiteral("/a b/App.db"), QStringLiteral("/WrkGrp"), QStringLiteral("/srv/Sys tem.mdw"),
                         QStringLiteral("/NoStartUp")};
    EXPECT_EQ(command.displayText(), QStringLiteral("/opt/run /a b/App.db /WrkGrp \"/srv/Sys tem.mdw\" /NoStartUp"));
}

struct DispatchCase {
    QStringList arguments;
    LauncherCommandLine::Dispatch dispatch;
};

TEST(LauncherCommandLineTest, DispatchComparesTheWholeLine)
{
    using D = LauncherCommandLine::Dispatch;
    // TEST matches in capitals only, whereas "admin" and "ADMIN" both count. A second token turns
    // a known word into an ordinary run, as {"ADMIN", "TSU"} shows, and so does an empty line.
    const QList<DispatchCase> cases{
        {{"TEST"}, D::Test},   {{"test"}, D::Run},   {{"admin"}, D::Admin}, {{"ADMIN"}, D::Admin},
        {{"Setup"}, D::SetUp}, {{"ADMIN", "TSU"}, D::Run}, {{}, D::Run}, {{"TEST", "X"}, D::Run},
    };
    for (const DispatchCase &c : cases)
        EXPECT_EQ(LauncherCommandLine(c.arguments).dispatch(), c.dispatch) << c.arguments.join(' ').toStdString();
}

TEST(LauncherCommandLineTest, TokensAndWindowStyles)
{
    // A single token carries both the task and the style, so the style must be found inside a
    // longer token.
    const LauncherCommandLine task({QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=3")});
    EXPECT_TRUE(task.isUnattended());
    EXPECT_EQ(task.windowStyle(), WindowStyle::Hidden);
    // With both styles on the line the minimized one wins, although **HIDE** stands first.
    const LauncherCommandLine both({QStringLiteral("**HIDE**"), QStringLiteral("**MIN-NOFOCUS**")});
    EXPECT_EQ(both.windowStyle(), WindowStyle::MinimizedNoFocus);
    // Tokens are matched by case: the lower-case style is not recognised, which leaves the default
    // MaximizedFocus.
    const LauncherCommandLine lower({QStringLiteral("**hide**"), QStringLiteral("tsu")});
    EXPECT_EQ(lower.windowStyle(), WindowStyle::MaximizedFocus);
    EXPECT_FALSE(lower.contains(QStringLiteral("TSU")));
    EXPECT_FALSE(lower.isUnattended());
    EXPECT_TRUE(LauncherCommandLine({QStringLiteral("AUTO_COMPACT")}).isUnattended());
    EXPECT_FALSE(LauncherCommandLine({QStringLiteral("FILEONE_MAILBOXID=3")}).isUnattended());
}

} // namespace
} // namespace zym
