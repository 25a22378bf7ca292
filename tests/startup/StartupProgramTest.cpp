// Tests of the startup program itself, copied into a launcher folder and run as the filer or cron would.
#include "tests/startup/LauncherTestSupport.h"

#include "startup/LauncherLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringEncoder>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // Starts the launcher. Unattended runs get no display at all.
    void startStartup(QProcess &process, const QStringList &arguments, bool withDisplay)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo);
        if (!withDisplay) {
            for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                environment.remove(QString::fromLatin1(name));
        }
        process.setProcessEnvironment(environment);
        process.start(program(), arguments);
    }
    // Runs the launcher and waits for it; its exit code, with what it wrote kept in m_stdout and m_stderr.
    int runStartup(const QStringList &arguments, bool withDisplay)
    {
        QProcess process;
        startStartup(process, arguments, withDisplay);
        EXPECT_TRUE(process.waitForFinished(60000));
        m_stdout = QString::fromLocal8Bit(process.readAllStandardOutput());
        m_stderr = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QString log() const { return QString::fromUtf8(test::readAll(launcherFolder() + QStringLiteral("Log/StartUp.txt"))); }

    QString m_echo;
    QString m_stdout;
    QString m_stderr;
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

// Of the logs moved aside, the newest 50 by the time in their names stay (the one just moved aside
// among them); the older go, across the turn of a year, and nothing else in the folder does.
TEST_F(StartupProgramTest, TheLogsMovedAsideKeepToTheirBound)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.1.0.0"));
    const QString folder = launcherFolder() + QStringLiteral("Log/");
    QStringList older;
    const QDateTime first(QDate(2025, 12, 1), QTime(12, 0));
    for (int day = 0; day < 55; ++day) {
        older << LauncherLog::archiveName(folder + QStringLiteral("StartUp.txt"), first.addDays(day)).mid(folder.size());
        test::writeText(folder + older.last(), "01/01 00:00:00 | a line\n");
    }
    test::writeText(folder + QStringLiteral("StartUp notes.txt"), "kept\n");
    test::writeText(folder + QStringLiteral("StartUp.txt"), QByteArray("01/01 00:00:00 | an old line\n").repeated(8000));
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File2"), QStringLiteral("missing.so"));

    EXPECT_EQ(runStartup({QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=3")}, false), 0);
    ASSERT_TRUE(test::awaitAppRecord(m_echo).has_value());
    QStringList archives = QDir(folder).entryList({QStringLiteral("StartUp?????? ??????.txt")}, QDir::Files);
    ASSERT_EQ(archives.size(), LauncherLog::kKeptArchives) << archives.join(',').toStdString();
    const QStringList kept = older.mid(55 - (LauncherLog::kKeptArchives - 1));
    for (const QString &name : kept)
        EXPECT_TRUE(archives.removeOne(name)) << name.toStdString();
    ASSERT_EQ(archives.size(), 1);
    EXPECT_EQ(test::readAll(folder + archives.first()).size(), 8000 * 29);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("StartUp notes.txt")));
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

    // The scheduled run's launcher waits for the agent it started.
    QProcess scheduled;
    startStartup(scheduled, {QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=7")}, false);
    ASSERT_TRUE(test::awaitAppRecord(m_echo).has_value());
    // The scheduled run holds the agent: a File-It meanwhile starts nothing.
    QFile::remove(m_echo);
    EXPECT_EQ(runStartup({QStringLiteral("FILEONE_MAILBOXID=7")}, false), 1);
    test::writeText(root() + QStringLiteral("release-agent"), "");
    ASSERT_TRUE(scheduled.waitForFinished(60000));
    EXPECT_EQ(scheduled.exitCode(), 0);
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(m_echo));

    setStartUp(QStringLiteral("StartUp"), QStringLiteral("AppCheck"), QStringLiteral("NO"));
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QString());
    EXPECT_EQ(runStartup({QStringLiteral("FILEONE_MAILBOXID=7")}, false), 1);
}

// cron learns how a scheduled run went only from the launcher: it waits for the program and ends
// with its status, says nothing when there is nothing to say, and tells what went wrong on the
// error output. A start from the filer still goes on at once.
TEST_F(StartupProgramTest, AScheduledRunEndsWithTheProgramsStatus)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.0.0.0"));
    const QString task = QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=3");
    struct Case {
        const char *name;
        QByteArray exit;
        int status; // -2: any status but 0
    };
    const Case cases[] = {
        {"a run that worked", "0", 0},
        {"a run that failed", "5", 5},
        {"a busy mailbox", "4", 4},
        {"a crash", "abort", -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(m_echo);
        const test::ScopedVariable exit("ZYM_TEST_APP_EXIT", c.exit);
        const int status = runStartup({task}, false);
        if (c.status == -2) {
            EXPECT_NE(status, 0);
        } else {
            EXPECT_EQ(status, c.status);
        }
        ASSERT_TRUE(test::awaitAppRecord(m_echo).has_value());
        EXPECT_EQ(m_stdout, QString());
        if (c.status == 0) {
            EXPECT_EQ(m_stderr, QString());
        }
        if (c.status == -2) {
            EXPECT_TRUE(m_stderr.contains(agent(localFolder()))) << m_stderr.toStdString();
        }
    }

    // A broken copy-down is told on the error output, and the local copy still runs.
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File2"), QStringLiteral("missing.so"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.1.0.0"));
    QFile::remove(m_echo);
    EXPECT_EQ(runStartup({task}, false), 0);
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("missing.so"))) << m_stderr.toStdString();

    // The filer's File-It is not held up by the program it starts.
    const test::ScopedVariable exit("ZYM_TEST_APP_EXIT", "5");
    const test::ScopedVariable hold("ZYM_TEST_APP_HOLD_FILE", QFile::encodeName(root() + QStringLiteral("release-agent")));
    QFile::remove(m_echo);
    EXPECT_EQ(runStartup({QStringLiteral("FILEONE_MAILBOXID=3")}, false), 0);
    EXPECT_TRUE(test::awaitAppRecord(m_echo).has_value());
    test::writeText(root() + QStringLiteral("release-agent"), "");
}

// A program on the share that is still being written (cut short, yet its version marker already
// newer) is never put in place of the working one: the launcher says why and starts the old one.
// The same program whole is copied down.
TEST_F(StartupProgramTest, ACutShortProgramOnTheShareLeavesTheWorkingOne)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    const QByteArray working = test::readAll(agent(localFolder()));
    const QByteArray program = test::readAll(test::fakeAppProgram());
    ASSERT_TRUE(program.startsWith("\x7f" "ELF"));
    const QByteArray marker("ZYM-VERSION:9.0.0.0;");
    test::writeText(agent(serverFolder()), program.left(program.size() / 2) + marker);
    QFile::setPermissions(agent(serverFolder()), QFile::permissions(agent(serverFolder())) | QFile::ExeOwner);
    const QString task = QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=3");

    EXPECT_EQ(runStartup({task}, false), 0) << m_stderr.toStdString();
    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
    EXPECT_EQ(test::readAll(agent(localFolder())), working);
    const QString why = QStringLiteral("The program file \"%1\" is cut short or damaged").arg(agent(serverFolder()));
    EXPECT_TRUE(m_stderr.contains(why)) << m_stderr.toStdString();
    EXPECT_TRUE(log().contains(why)) << log().toStdString();

    // Whole, it is copied down and started.
    test::writeText(agent(serverFolder()), program + marker);
    QFile::remove(m_echo);
    EXPECT_EQ(runStartup({task}, false), 0) << m_stderr.toStdString();
    ASSERT_TRUE(test::awaitAppRecord(m_echo).has_value());
    EXPECT_EQ(test::readAll(agent(localFolder())), program + marker);
    EXPECT_FALSE(m_stderr.contains(QStringLiteral("cut short"))) << m_stderr.toStdString();
}

// With the trigger-file check, the copy-down writes the trigger file where the check reads it: the
// first start copies, the next ones find the local copy up to date.
TEST_F(StartupProgramTest, TheTriggerFileMethodCopiesOnce)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo_App.txt"));
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.1.0.0"));
    test::writeText(serverFolder() + QStringLiteral("VersionNo_App.txt"), "2.1\n");
    const auto inode = [this] {
        struct stat info {};
        return ::stat(QFile::encodeName(agent(localFolder())).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    QList<ino_t> seen;
    for (int start = 0; start < 3; ++start) {
        QFile::remove(m_echo);
        EXPECT_EQ(runStartup({QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=3")}, false), 0) << m_stderr.toStdString();
        const auto started = test::awaitAppRecord(m_echo);
        ASSERT_TRUE(started.has_value());
        EXPECT_EQ(started->version, QStringLiteral("2.1.0.0"));
        seen << inode();
    }
    // Each copy-down puts a new file in place; the file of the first is still there after the third.
    EXPECT_EQ(seen.at(1), seen.at(0));
    EXPECT_EQ(seen.at(2), seen.at(0));
    EXPECT_EQ(test::readAll(localFolder() + QStringLiteral("VersionNo_App.txt")), QByteArray("2.1\n"));
}

// With the trigger-file check, both trigger files are read as their makers write them. One that
// still gives no version number is named on the error output and in the log, and nothing is
// copied down: the working copy starts, and the scheduled run ends with its status.
TEST_F(StartupProgramTest, TriggerFilesAreReadAsWrittenOrNamedAndNothingCopied)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo_App.txt"));
    const QString localTrigger = localFolder() + QStringLiteral("VersionNo_App.txt");
    const QString serverTrigger = serverFolder() + QStringLiteral("VersionNo_App.txt");
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QByteArray utf16Newer = utf16.encode(QStringLiteral("2.5\r\n"));
    const struct {
        const char *name;
        QByteArray local;
        QByteArray server;
        bool copies;
        QString named;  // the file a refusal names
    } cases[] = {
        {"server v, newer", "2.4\n", "v2.5\n", true, {}},
        {"server Version, newer", "2.4\n", "Version 2.5\n", true, {}},
        {"server after a blank line, newer", "2.4\n", "\r\n2.5\r\n", true, {}},
        {"server UTF-16, newer", "2.4\n", utf16Newer, true, {}},
        {"local with UTF-8 mark, older", "\xEF\xBB\xBF" "2.4\r\n", "2.5\n", true, {}},
        {"local v, newer", "v2.6\n", "2.5\n", false, {}},
        {"local Version, the same", "Version 2.5\n", "2.5\n", false, {}},
        {"server a word", "2.4\n", "next\n", false, serverTrigger},
        {"server empty", "2.4\n", "", false, serverTrigger},
        {"local a word", "two\n", "2.5\n", false, localTrigger},
    };
    const QString task = QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=3");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.4.0.0"));
        test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.5.0.0"));
        test::writeText(localTrigger, c.local);
        test::writeText(serverTrigger, c.server);
        QFile::remove(m_echo);

        EXPECT_EQ(runStartup({task}, false), 0) << m_stderr.toStdString();
        const auto started = test::awaitAppRecord(m_echo);
        ASSERT_TRUE(started.has_value());
        EXPECT_EQ(started->version, c.copies ? QStringLiteral("2.5.0.0") : QStringLiteral("2.4.0.0"));
        if (c.named.isEmpty()) {
            EXPECT_EQ(m_stderr, QString());
            continue;
        }
        const QString why = QStringLiteral("IsUpToDate() - the version file %1 gives no version number").arg(c.named);
        EXPECT_TRUE(m_stderr.contains(why)) << m_stderr.toStdString();
        EXPECT_TRUE(log().contains(why)) << log().toStdString();
        EXPECT_EQ(test::readAll(localTrigger), c.local);
    }

    // A copy-down by a server file in another form leaves the two alike: the next start copies nothing.
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.4.0.0"));
    test::writeText(localTrigger, "2.4\n");
    test::writeText(serverTrigger, "Version 2.5\r\n");
    for (const QString &version : {QStringLiteral("2.5.0.0"), QStringLiteral("2.4.1.0")}) {
        QFile::remove(m_echo);
        EXPECT_EQ(runStartup({task}, false), 0) << m_stderr.toStdString();
        const auto started = test::awaitAppRecord(m_echo);
        ASSERT_TRUE(started.has_value());
        EXPECT_EQ(started->version, version);
        EXPECT_EQ(test::readAll(localTrigger), QByteArray("Version 2.5\r\n"));
        // Marked apart from the server's copy, so that a second copy-down would show.
        test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.4.1.0"));
    }
}

// A launcher killed during a copy-down leaves its staging folder; the next run takes it away, but
// never one that a running launcher holds, nor a folder that only looks alike.
TEST_F(StartupProgramTest, StagingFoldersOfKilledLaunchersAreClearedByTheNextRun)
{
    test::writeVersionedApp(agent(localFolder()), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(agent(serverFolder()), QStringLiteral("2.1.0.0"));
    const QString abandoned = localFolder() + QStringLiteral(".copydown-Ab12Cd");
    const QString held = localFolder() + QStringLiteral(".copydown-Held99");
    const QString alike = localFolder() + QStringLiteral(".copydown-notes");
    for (const QString &folder : {abandoned, held, alike}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        test::writeText(folder + QStringLiteral("/new-0"), QByteArray(4096, 'x'));
    }
    // Outside the local folder, reached through a link from the abandoned folder: never touched.
    const QString outside = root() + QStringLiteral("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    test::writeText(outside + QStringLiteral("/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(outside, abandoned + QStringLiteral("/link")));
    // A launcher still copying holds its staging folder.
    const int holder = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    EXPECT_EQ(runStartup({QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=3")}, false), 0) << m_stderr.toStdString();
    const auto started = test::awaitAppRecord(m_echo);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("2.1.0.0"));
    EXPECT_FALSE(QFileInfo::exists(abandoned));
    EXPECT_TRUE(QFileInfo::exists(held + QStringLiteral("/new-0")));
    EXPECT_TRUE(QFileInfo::exists(alike + QStringLiteral("/new-0")));
    EXPECT_EQ(test::readAll(outside + QStringLiteral("/keep.txt")), QByteArray("keep"));
    const QStringList left = QDir(localFolder()).entryList({QStringLiteral(".copydown-*")}, QDir::Dirs | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{QStringLiteral(".copydown-Held99"), QStringLiteral(".copydown-notes")}));
    ::close(holder);

    // Once its launcher is gone, the next run clears that one too, even with nothing to copy.
    QFile::remove(m_echo);
    EXPECT_EQ(runStartup({QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=3")}, false), 0) << m_stderr.toStdString();
    ASSERT_TRUE(test::awaitAppRecord(m_echo).has_value());
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_TRUE(QFileInfo::exists(alike));
}

TEST_F(StartupProgramTest, WindowsNeedADisplay)
{
    EXPECT_EQ(runStartup({QStringLiteral("admin")}, false), 1);
    EXPECT_EQ(runStartup({QStringLiteral("SETUP")}, false), 1);
}

} // namespace
} // namespace zym
