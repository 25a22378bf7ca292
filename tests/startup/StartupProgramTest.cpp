// Tests of the startup program itself, copied into a launcher folder and run as the filer or cron would.
#include "tests/startup/LauncherTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

namespace zym {
namespace {

using test::LauncherFixture;

class StartupProgramTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        configurePlainProgram(QStringLiteral("ZymAgent"));
        setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("YES"));
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QStringLiteral("2"));
        setCopyDown(QStringLiteral("FileList"), QStringLiteral("File1"), QStringLiteral("ZymAgent"));
        ASSERT_TRUE(QFile::copy(test::startupProgram(), program()));
        m_echo = root() + QStringLiteral("echo.txt");
    }
    QString program() const { return launcherFolder() + QStringLiteral("startup"); }
    QString agent(const QString &folder) const { return folder + QStringLiteral("ZymAgent"); }

    // Runs the launcher and waits for it; its exit code. Unattended runs get no display at all.
    int runStartup(const QStringList &arguments, bool withDisplay)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo);
        if (!withDisplay) {
            for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(QString::fromLatin1(name));
        }
        process.setProcessEnvironment(environment);
        process.start(program(), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QString log() const { return QString::fromUtf8(test::readAll(launcherFolder() + QStringLiteral("Log/StartUp.txt"))); }

    QString m_echo;
};

TEST_F(StartupProgramTest, TestDoesNothing)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("1.0.0.0"));
    const QByteArray settingsBefore = test::readAll(launcherFolder() + QStringLiteral("StartUp.Ini"));
    EXPECT_EQ(runStartup({QStringLiteral("TEST")}, false), 0);
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(m_echo));
    EXPECT_EQ(test::readAll(launcherFolder() + QStringLiteral("StartUp.Ini")), settingsBefore);
}

TEST_F(StartupProgramTest, UpToDateAgentStartsWithTheFilersCommandLine)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.0.0.0"));
    EXPECT_EQ(runStartup({QStringLiteral("FILEONE_MAILBOXID=7")}, true), 0);
    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->arguments.mid(1), QStringList{QStringLiteral("FILEONE_MAILBOXID=7")});
    EXPECT_EQ(started->windowStyle, QStringLiteral("maximized"));
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
}

TEST_F(StartupProgramTest, ScheduledRunCopiesDownAndStartsHiddenWithoutADisplay)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.1.0.0"));
    const QString task = QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=3");
    EXPECT_EQ(runStartup({task}, false), 0);
    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->arguments.mid(1), QStringList{task});
    EXPECT_EQ(started->windowStyle, QStringLiteral("hidden"));
    EXPECT_EQ(started->version, QStringLiteral("2.1.0.0"));
}

TEST_F(StartupProgramTest, HeldReleaseStartsTheOldVersion)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.1.0.0"));
    test::writeText(serverFolder() + QStringLiteral("HoldReleaseYN.txt"), "");
    EXPECT_EQ(runStartup({QStringLiteral("**HIDE**")}, false), 0);
    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
}

TEST_F(StartupProgramTest, BrokenCopyDownStartsTheLocalCopyAndLogsWhy)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.1.0.0"));
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File2"), QStringLiteral("missing.so"));
    const QByteArray before = test::readAll(agent(localFolder()));
    EXPECT_EQ(runStartup({QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=3")}, false), 0);
    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
    EXPECT_EQ(test::readAll(agent(localFolder())), before);
    EXPECT_TRUE(log().contains(QStringLiteral("Copy Error: Source: ") + serverFolder() + QStringLiteral("missing.so")))
        << log().toStdString();
    const QString warning = QStringLiteral("Copy Down Process failed - the local copy ") + agent(localFolder()) +
                            QStringLiteral(" is started as it was.");
    EXPECT_EQ(log().count(warning), 1) << log().toStdString();

    // With the warning boxes silenced the log still tells, once.
    setStartUp(QStringLiteral("Params"), QStringLiteral("SuppressErrorMsgs"), QStringLiteral("YES"));
    QFile::remove(m_echo);
    EXPECT_EQ(runStartup({QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=3")}, false), 0);
    ASSERT_TRUE(test::awaitAppRecord(m_echo).has_value());
    EXPECT_EQ(log().count(warning), 2) << log().toStdString();
}

TEST_F(StartupProgramTest, TheLogIsArchivedWhenItGrowsLarge)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.1.0.0"));
    const QString logFile = launcherFolder() + QStringLiteral("Log/StartUp.txt");
    const QByteArray old = QByteArray("01/01 00:00:00 | an old line\n").repeated(8000);
    ASSERT_GT(old.size(), 200000);
    test::writeText(logFile, old);
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File2"), QStringLiteral("missing.so"));

    EXPECT_EQ(runStartup({QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=3")}, false), 0);
    ASSERT_TRUE(test::awaitAppRecord(m_echo).has_value());
    const QStringList archives =
        QDir(launcherFolder() + QStringLiteral("Log")).entryList({QStringLiteral("StartUp?????? ??????.txt")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1) << archives.join(',').toStdString();
    EXPECT_EQ(test::readAll(launcherFolder() + QStringLiteral("Log/") + archives.first()), old);
    EXPECT_LT(QFileInfo(logFile).size(), 10000);
    EXPECT_TRUE(log().contains(QStringLiteral("missing.so"))) << log().toStdString();
}

TEST_F(StartupProgramTest, AttendedRunWithoutADisplayLogsItsBoxes)
{
    // Neither copy of the agent exists: the copy-down fails, and its boxes have nowhere to show.
    EXPECT_EQ(runStartup({QStringLiteral("FILEONE_MAILBOXID=7")}, false), 1);
    EXPECT_TRUE(log().contains(QStringLiteral("Copy Down Process failed - Start Up Cancelled"))) << log().toStdString();
}

// The filer withdraws its filing request when the launcher ends with a non-zero status: every run
// that starts no application must say so.
TEST_F(StartupProgramTest, ARunThatStartsNothingEndsWithAFailureStatus)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.0.0.0"));
    const test::ScopedVariable cache("XDG_CACHE_HOME", QFile::encodeName(root() + QStringLiteral("cache")));
    const test::ScopedVariable hold("ZYM_TEST_APP_HOLD_FILE", QFile::encodeName(root() + QStringLiteral("release-agent")));
    setStartUp(QStringLiteral("StartUp"), QStringLiteral("AppCheck"), QStringLiteral("YES"));

    EXPECT_EQ(runStartup({QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=7")}, false), 0);
    ASSERT_TRUE(test::awaitAppRecord(m_echo).has_value());
    // The scheduled run holds the agent: a File-It meanwhile starts nothing.
    QFile::remove(m_echo);
    EXPECT_EQ(runStartup({QStringLiteral("FILEONE_MAILBOXID=7")}, false), 1);
    test::writeText(root() + QStringLiteral("release-agent"), "");
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(m_echo));

    setStartUp(QStringLiteral("StartUp"), QStringLiteral("AppCheck"), QStringLiteral("NO"));
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QString());
    EXPECT_EQ(runStartup({QStringLiteral("FILEONE_MAILBOXID=7")}, false), 1);
}

TEST_F(StartupProgramTest, WindowsNeedADisplay)
{
    EXPECT_EQ(runStartup({QStringLiteral("admin")}, false), 1);
    EXPECT_EQ(runStartup({QStringLiteral("SETUP")}, false), 1);
}

} // namespace
} // namespace zym
