// Tests of the already-running lock: held while the started program runs, gone when it ends.
#include "tests/startup/LauncherTestSupport.h"

#include "startup/AppInstanceLock.h"
#include "startup/LaunchCommand.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

namespace zym {
namespace {

TEST(AppInstanceLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo)
{
    test::TempFolder temp;
    auto first = AppInstanceLock::acquire(temp.path(), QStringLiteral("Sal"));
    ASSERT_TRUE(first.ok()) << first.errorText().toStdString();
    const auto second = AppInstanceLock::acquire(temp.path(), QStringLiteral("Sal"));
    ASSERT_FALSE(second.ok());
    // The Busy code tells a lock held by someone else from other failures.
    EXPECT_EQ(second.error().code, static_cast<int>(AppInstanceLock::Failure::Busy));
    // Another name has a lock of its own, so it is free although "Sal" is held.
    EXPECT_TRUE(AppInstanceLock::acquire(temp.path(), QStringLiteral("Other")).ok());
    // Destroying the holder is enough to let the lock go; release() need not be called first.
    first.value().reset();
    EXPECT_TRUE(AppInstanceLock::acquire(temp.path(), QStringLiteral("Sal")).ok());
}

TEST(AppInstanceLockTest, LockFileNamesStayInTheirFolder)
{
    EXPECT_EQ(AppInstanceLock::lockFileName(QStringLiteral("Sal")), QStringLiteral("Sal.lock"));
    // The slash and the space become underscores and the dots stay, so "../x y" gives one plain
    // file name that cannot lead out of the folder.
    EXPECT_EQ(AppInstanceLock::lockFileName(QStringLiteral("../x y")), QStringLiteral(".._x_y.lock"));
    // A name of blanks only is refused.
    EXPECT_FALSE(AppInstanceLock::acquire(QDir::tempPath(), QStringLiteral(" ")).ok());
}

TEST(AppInstanceLockTest, StartedProgramKeepsTheLockUntilItEnds)
{
    test::TempFolder temp;
    const QString echo = temp.filePath(QStringLiteral("echo.txt"));
    const QString hold = temp.filePath(QStringLiteral("release"));
    test::ScopedVariable echoVariable("ZYM_TEST_ECHO_FILE", echo.toUtf8());
    test::ScopedVariable holdVariable("ZYM_TEST_APP_HOLD_FILE", hold.toUtf8());

    auto lock = AppInstanceLock::acquire(temp.path(), QStringLiteral("App"));
    ASSERT_TRUE(lock.ok());
    // Has to come before the start: only programs started after this call keep the lock.
    lock.value()->passToStartedPrograms();
    LaunchCommand command;
    command.program = test::fakeAppProgram();
    const Result<qint64> started = startLaunchCommand(command);
    // Gives up the test's own hold, so the refusal further down can only come from the started
    // program.
    lock.value()->release();
    ASSERT_TRUE(started.ok()) << started.errorText().toStdString();
    ASSERT_TRUE(test::awaitAppRecord(echo).has_value());

    EXPECT_FALSE(AppInstanceLock::acquire(temp.path(), QStringLiteral("App")).ok());
    EXPECT_TRUE(processIsRunning(started.value()));

    test::writeText(hold, "");
    // Caps the wait, so a program that never ends fails the check below and does not hang the
    // test.
    const QDeadlineTimer cap(std::chrono::seconds(180));
    while (processIsRunning(started.value()) && !cap.hasExpired())
        QThread::msleep(10);
    EXPECT_FALSE(processIsRunning(started.value()));
    EXPECT_TRUE(AppInstanceLock::acquire(temp.path(), QStringLiteral("App")).ok());
}

TEST(AppInstanceLockTest, ProgramsStartedWithoutHandingOnDoNotHoldIt)
{
    test::TempFolder temp;
    const QString echo = temp.filePath(QStringLiteral("echo.txt"));
    const QString hold = temp.filePath(QStringLiteral("release"));
    test::ScopedVariable echoVariable("ZYM_TEST_ECHO_FILE", echo.toUtf8());
    test::ScopedVariable holdVariable("ZYM_TEST_APP_HOLD_FILE", hold.toUtf8());

    auto lock = AppInstanceLock::acquire(temp.path(), QStringLiteral("App"));
    ASSERT_TRUE(lock.ok());
    LaunchCommand command;
    command.program = test::fakeAppProgram();
    const Result<qint64> started = startLaunchCommand(command);
    ASSERT_TRUE(started.ok());
    ASSERT_TRUE(test::awaitAppRecord(echo).has_value());
    lock.value()->release();
    // The program is still running here, as its hold file is written only afterwards, and yet the
    // lock is free.
    EXPECT_TRUE(AppInstanceLock::acquire(temp.path(), QStringLiteral("App")).ok());
    test::writeText(hold, "");
}

} // namespace
} // namespace zym
