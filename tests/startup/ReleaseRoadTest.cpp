// A release on the road, on a copy of the demo office with the real launcher: it comes down at the first start after it, quietly, with the program and its version file together; a file still being written is held back without a box; records the launcher cannot keep; a share served through FUSE that stops answering in the middle of a read.
#include "tests/startup/CopyDownRoad.h"

#include "startup/StagedCopy.h"
#include "startup/StartUpSettings.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zym {
namespace {

class ReleaseRoadTest : public ProgramSetRoadTest {
protected:
    void SetUp() override
    {
        ProgramSetRoadTest::SetUp();
        m_olderVersion = currentFileVersion();
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
        placeProgram(local(), standAs(m_olderVersion, "working"));
    }
    // A file of the share written long before the start: its times two hours back, and still since.
    void placedLongAgo(const QString &path, const QByteArray &bytes)
    {
        placeProgram(path, bytes);
        const timespec when{::time(nullptr) - 7200, 0};
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    // A release of the stand-in, placed long ago, with its version file when the check reads one.
    void releaseLongAgo(const QByteArray &tail)
    {
        placedLongAgo(server(), stand(tail));
        placedLongAgo(serverFile(QStringLiteral("VersionNo.txt")), "2.1\n");
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
    }
    // How long a start took, in milliseconds; its status is expected 0.
    qint64 timedStart()
    {
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        return took.elapsed();
    }
    // Whether the stand-in ran (it writes down its start).
    bool standRan()
    {
        const bool there = QFile::exists(m_echo);
        QFile::remove(m_echo);
        return there;
    }
    // Waits (at most a minute) until the launcher's record of the share's files it has seen names
    // the file at path: the start has copied it once and watches it now.
    bool sightingNoted(const QString &path)
    {
        const QByteArray named = QUrl::toPercentEncoding(path);
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (test::readAll(agentFile(QStringLiteral(".copydown.seen"))).contains(named))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    // The identity of the local program as placed: its inode and its time of change.
    QString placedIdentity() const
    {
        struct stat st {};
        if (::stat(QFile::encodeName(local()).constData(), &st) != 0)
            return QString();
        return QStringLiteral("%1 %2.%3").arg(st.st_ino).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
    }

    QString m_olderVersion;
};

// A release placed on the share long before, with the office's own settings, by the program's own
// version and by the version file: the first start after it brings it down, without a box or a
// word in the log or on the error output, and takes no more than the settle age longer than a
// start that copies the same release without waiting (a few seconds more for a loaded machine).
// It does wait: this computer has not seen the release stand still before, and sees it so now for
// the settle age by its own clock.
TEST_F(ReleaseRoadTest, AReleaseStandingStillComesDownAtTheFirstStartWithoutAWord)
{
    settleAsShipped();
    const qint64 settle = qint64(StartUpSettings::kDefaultSettleSecs) * 1000;
    for (const char *check : {"2", "1"}) {
        SCOPED_TRACE(std::string("IsUpToDateMethod ") + check);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QLatin1String(check));
        // Without a release: the share holds the version in place.
        placeProgram(local(), standAs(m_olderVersion, "working"));
        placedLongAgo(server(), standAs(m_olderVersion, "working"));
        placedLongAgo(serverFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        const qint64 without = timedStart();
        EXPECT_TRUE(standRan());
        // The same release copied without a wait (the settle age 0), for the time the copy takes.
        settled();
        releaseLongAgo("copied at once");
        const qint64 copying = timedStart();
        ASSERT_TRUE(test::readAll(local()) == stand("copied at once"));
        EXPECT_TRUE(standRan());

        settleAsShipped();
        placeProgram(local(), standAs(m_olderVersion, "working"));
        releaseLongAgo("release");
        takeLog();
        const qint64 first = timedStart();
        std::printf("IsUpToDateMethod %s: a start without a release %lld ms, copying the release at once %lld ms, the first "
                    "start after the release %lld ms\n",
                    check, static_cast<long long>(without), static_cast<long long>(copying), static_cast<long long>(first));
        EXPECT_TRUE(test::readAll(local()) == stand("release"));
        EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.1\n"));
        EXPECT_TRUE(standRan());
        EXPECT_EQ(m_stderr, QString());
        EXPECT_EQ(takeLog(), QString());
        EXPECT_GE(first, settle);
        EXPECT_LE(first, copying + settle + 5000);
    }
}

// The version file and the program of one release are judged and copied together: one start
// brings both down, each once, after one watch of both (not one after the other: well within
// twice the settle age), and the starts after copy nothing.
TEST_F(ReleaseRoadTest, TheVersionFileMethodCopiesTheProgramOnceForARelease)
{
    settleAsShipped();
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    releaseLongAgo("release");
    EXPECT_LT(timedStart(), qint64(StartUpSettings::kDefaultSettleSecs) * 2000 - 1000);
    EXPECT_EQ(m_stderr, QString());
    EXPECT_TRUE(test::readAll(local()) == stand("release"));
    EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.1\n"));
    EXPECT_TRUE(standRan());
    const QString placed = placedIdentity();
    const QByteArray placedVersion = test::readAll(agentFile(QStringLiteral("VersionNo.txt")));

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        EXPECT_EQ(placedIdentity(), placed);
        EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), placedVersion);
        EXPECT_TRUE(standRan());
    }
}

// The version file that comes down with a release tells which version stands, so it goes in after
// every file it tells of, by a move of its own: a launcher killed right after it put the release's
// files in place leaves the older version file beside them, whichever way the versions are
// compared, and a program alone is placed by one rename, with nothing kept aside for it. The starts
// after it bring the whole release in, and it runs.
TEST_F(ReleaseRoadTest, TheVersionFileGoesInAfterTheFilesItTellsOf)
{
    const QString version = agentFile(QStringLiteral("VersionNo.txt"));
    const QString notes = agentFile(QStringLiteral("notes.dat"));
    const QString kept = agentFile(StagedCopy::keptFolderName());
    const struct {
        const char *name;
        const char *check; // IsUpToDateMethod: 1 reads the version file, 2 compares the programs' versions
        QStringList companions;
    } cases[] = {
        {"a program alone, the version file checked", "1", {}},
        {"a program alone, the program's version checked", "2", {}},
        {"a program and its notes, the version file checked", "1", {QStringLiteral("notes.dat")}},
        {"a program and its notes, the program's version checked", "2", {QStringLiteral("notes.dat")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QLatin1String(c.check));
        useProgram(QStringLiteral("ZymAgent"), c.companions);
        placeProgram(local(), standAs(m_olderVersion, "working"));
        test::writeText(notes, "notes 1");
        test::writeText(serverFile(QStringLiteral("notes.dat")), "notes 2");
        releaseLongAgo("release");

        const qsizetype files = c.companions.size() + 1;
        EXPECT_EQ(runLauncher({{QStringLiteral("ZYM_TEST_KILL_AFTER_RENAME_INTO"), m_layout.agentFolder},
                               {QStringLiteral("ZYM_TEST_KILL_AFTER_RENAMES"), QString::number(files)}}),
                  -1);
        EXPECT_TRUE(test::readAll(local()) == stand("release"));
        EXPECT_EQ(test::readAll(notes), c.companions.isEmpty() ? QByteArray("notes 1") : QByteArray("notes 2"));
        EXPECT_EQ(test::readAll(version), QByteArray("2.0\n"));
        EXPECT_EQ(QFileInfo::exists(kept), !c.companions.isEmpty());

        for (int start = 0; start < 2; ++start) {
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(standRan()) << m_stderr.toStdString();
        }
        EXPECT_TRUE(test::readAll(local()) == stand("release"));
        EXPECT_EQ(test::readAll(notes), c.companions.isEmpty() ? QByteArray("notes 1") : QByteArray("notes 2"));
        if (std::string(c.check) == "1") {
            EXPECT_EQ(test::readAll(version), QByteArray("2.1\n"));
        }
        EXPECT_FALSE(QFileInfo::exists(kept));
    }
}

// The launcher's calls on the share end with the start: while the program it waits for runs, the
// launcher's only process is the program, whether the start copied nothing (it looked for the hold
// file and read the share's version) or copied a release.
TEST_F(ReleaseRoadTest, WhileTheProgramRunsNothingOfTheSharesCallsIsLeft)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    const QString hold = m_temp.filePath(QStringLiteral("program-may-end"));
    m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo}, {QStringLiteral("ZYM_TEST_APP_HOLD_FILE"), hold}};
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "a release copied" : "nothing to copy");
        QFile::remove(hold);
        test::writeText(serverFile(QStringLiteral("VersionNo.txt")), release ? "2.1\n" : "2.0\n");
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        placeProgram(server(), stand(release ? "release" : "working"));
        QProcess launcher;
        startLauncher(launcher);
        ASSERT_TRUE(launcher.waitForStarted(30000));
        const QDeadlineTimer running(120000);
        while (!QFile::exists(m_echo) && !running.hasExpired() && launcher.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_TRUE(QFile::exists(m_echo)) << launcher.readAllStandardError().toStdString();
        // A process that has ended and waits only to be reaped holds nothing.
        QList<qint64> children = childrenWith(launcher.processId(), QByteArray());
        children.removeIf([](qint64 pid) {
            const QByteArray stat = test::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
            return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
        });
        const QList<qint64> program = childrenWith(launcher.processId(), QFile::encodeName(local()));
        test::writeText(hold, "end");
        ASSERT_TRUE(launcher.waitForFinished(180000));
        EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
        EXPECT_EQ(program.size(), 1);
        EXPECT_EQ(children, program);
        EXPECT_EQ(test::readAll(local()) == stand("release"), release);
        QFile::remove(m_echo);
    }
}

// A release that changes while the start watches it (its writer goes on writing) is held back:
// the local program starts as it is, without a box, and the log names the file. A writer that
// changes the file's times shows it at once, and the start does not wait out the settle age (an
// hour here, far beyond the three minutes the test waits for the start to end, however busy the
// machine); one whose times stand still (a writer on another computer holds the file open) shows it
// only when the file's bytes are read again at the end of the settle age (20 s here). A later start
// brings the finished release down.
TEST_F(ReleaseRoadTest, AReleaseThatChangesWhileItIsWatchedIsHeldBackWithoutABox)
{
    const QList<std::pair<QString, QString>> frozen{{QStringLiteral("ZYM_TEST_FROZEN_TIMES_BELOW"), m_layout.serverFolder}};
    const struct {
        const char *name;
        const char *check;
        int settle;
        QList<std::pair<QString, QString>> faults;
        qint64 atLeast;
    } cases[] = {
        {"written on, the program's version checked", "2", 3600, {}, 0},
        {"written on, the version file checked", "1", 3600, {}, 0},
        {"written on in place, its times standing still", "1", 20, frozen, 20000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QString::number(c.settle));
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QLatin1String(c.check));
        placeProgram(local(), standAs(m_olderVersion, "working"));
        releaseLongAgo("release, half written");
        QFile::remove(agentFile(QStringLiteral(".copydown.seen")));
        takeLog();

        QElapsedTimer took;
        took.start();
        QProcess launcher;
        startLauncher(launcher, c.faults);
        ASSERT_TRUE(sightingNoted(server()));
        // The writer writes on, over the file in place.
        QFile file(server());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const QByteArray further = stand("release, written on!!");
        ASSERT_EQ(file.write(further), further.size());
        file.close();
        ASSERT_TRUE(launcher.waitForFinished(180000));
        EXPECT_GE(took.elapsed(), c.atLeast);
        EXPECT_EQ(launcher.exitCode(), 0);
        EXPECT_EQ(QString::fromLocal8Bit(launcher.readAllStandardError()), QString());
        EXPECT_TRUE(test::readAll(local()) == standAs(m_olderVersion, "working"));
        EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.0\n"));
        EXPECT_TRUE(standRan());
        const QString logged = takeLog();
        EXPECT_TRUE(logged.contains(QStringLiteral("The file \"%1\" is still being written: it changed while this computer waited "
                                                   "for it to stand unchanged. It is copied down at a later start, once this "
                                                   "computer has seen it unchanged for %2 seconds.")
                                        .arg(server())
                                        .arg(c.settle)))
            << logged.toStdString();

        settled();
        EXPECT_EQ(runLauncher(c.faults), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        EXPECT_TRUE(test::readAll(local()) == further);
        EXPECT_TRUE(standRan());
    }
}

// Where the launcher cannot keep what it saw of the share's files (a folder stands at the name of
// its record, or the id of the computer's start cannot be read), the first start after a release
// still brings it down, by watching it for the settle age itself; the log says once why the
// record is of no help, and nothing else is said.
TEST_F(ReleaseRoadTest, AReleaseComesDownWhereTheRecordOfWhatWasSeenCannotBeKept)
{
    settleAsShipped();
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    const qint64 settle = qint64(StartUpSettings::kDefaultSettleSecs) * 1000;
    const QString seen = agentFile(QStringLiteral(".copydown.seen"));
    const struct {
        const char *name;
        QList<std::pair<QString, QString>> faults;
        bool folder;
        QString said;
    } cases[] = {
        {"a folder at the record's name", {}, true,
         QStringLiteral("The record \"%1\" of the server's files this computer has seen cannot be kept: ").arg(seen)},
        {"no id of the computer's start", {{QStringLiteral("ZYM_TEST_NO_BOOT_ID"), QStringLiteral("1")}}, false,
         QStringLiteral("This computer's start cannot be told from another (its boot id, /proc/sys/kernel/random/boot_id, "
                        "cannot be read), so what an earlier start saw of the server's files counts for nothing.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(seen).removeRecursively();
        QFile::remove(seen);
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(seen + QStringLiteral("/inside")));
        }
        placeProgram(local(), standAs(m_olderVersion, "working"));
        releaseLongAgo(c.name);
        takeLog();
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(runLauncher(c.faults), 0) << m_stderr.toStdString();
        EXPECT_GE(took.elapsed(), settle);
        EXPECT_EQ(m_stderr, QString());
        EXPECT_TRUE(test::readAll(local()) == stand(c.name));
        EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.1\n"));
        EXPECT_TRUE(standRan());
        const QString logged = takeLog();
        EXPECT_EQ(timesIn(logged, c.said), 1) << logged.toStdString();
        EXPECT_EQ(timesIn(logged, QStringLiteral("watches it that long itself before it copies it.")), 1) << logged.toStdString();
        EXPECT_EQ(logged.count(QLatin1Char('\n')), 1) << logged.toStdString();
    }
}

// A share served through FUSE whose server stops answering in the middle of the copy of the
// program (at its third read): the launcher gives up at ShareWaitSecs and the local program runs
// within a few seconds more, although the share holds every file of it that anyone has open; the
// launcher itself ends as soon too. Once the share answers again, the release comes down.
TEST_F(ReleaseRoadTest, AShareThatStopsAnsweringInTheMiddleOfAReadHoldsTheStartOnlyUpToItsLimit)
{
    if (test::stallingShareProgram().isEmpty())
        GTEST_SKIP() << "libfuse3 was not there when the tests were built, so there is no FUSE share to serve";
    if (::access("/dev/fuse", R_OK | W_OK) != 0)
        GTEST_SKIP() << "/dev/fuse cannot be opened here: " << std::strerror(errno);
    const QString mount = m_temp.filePath(QStringLiteral("share-mount"));
    const QString answerAgain = m_temp.filePath(QStringLiteral("share-answers-again"));
    ASSERT_TRUE(QDir().mkpath(mount));
    QProcess share;
    share.setProcessChannelMode(QProcess::MergedChannels);
    share.start(test::stallingShareProgram(),
                {m_layout.serverFolder, mount, QStringLiteral("ZymAgent"), QStringLiteral("3"), answerAgain});
    struct stat folder {};
    struct stat parent {};
    const QDeadlineTimer mounted(20000);
    bool up = false;
    while (!up && !mounted.hasExpired() && share.state() != QProcess::NotRunning) {
        up = ::stat(QFile::encodeName(mount).constData(), &folder) == 0 &&
             ::stat(QFile::encodeName(m_temp.path()).constData(), &parent) == 0 && folder.st_dev != parent.st_dev;
        if (!up)
            QThread::msleep(20);
    }
    if (!up) {
        share.kill();
        share.waitForFinished();
        GTEST_SKIP() << "a FUSE share cannot be mounted here: " << share.readAll().toStdString();
    }
    const auto unmount = qScopeGuard([&] {
        test::writeText(answerAgain, "yes");
        QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mount});
        if (!share.waitForFinished(20000))
            share.kill();
        share.waitForFinished();
    });

    setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), mount + QLatin1Char('/'));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("ShareWaitSecs"), QStringLiteral("2"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    placedLongAgo(server(), m_new);
    placedLongAgo(serverFile(QStringLiteral("VersionNo.txt")), "2.1\n");
    test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");

    QElapsedTimer took;
    took.start();
    QProcess launcher;
    startLauncher(launcher);
    const QDeadlineTimer started(60000);
    while (!QFile::exists(m_echo) && !started.hasExpired())
        QThread::msleep(20);
    const qint64 ran = took.elapsed();
    EXPECT_TRUE(QFile::exists(answerAgain + QStringLiteral(".stalled")));
    EXPECT_TRUE(standRan());
    EXPECT_LT(ran, 2000 + 10000);
    EXPECT_TRUE(launcher.waitForFinished(10000));
    const qint64 ended = took.elapsed();
    EXPECT_LT(ended, 2000 + 15000);
    std::printf("The share stopped answering: the program ran after %lld ms, the launcher ended after %lld ms\n",
                static_cast<long long>(ran), static_cast<long long>(ended));
    const QString said = QString::fromLocal8Bit(launcher.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("The server folder did not answer within 2 seconds while copying \"%1ZymAgent\"")
                                  .arg(mount + QLatin1Char('/'))))
        << said.toStdString();
    EXPECT_TRUE(test::readAll(local()) == standAs(m_olderVersion, "working"));
    if (launcher.state() != QProcess::NotRunning) {
        test::writeText(answerAgain, "yes");
        launcher.waitForFinished(60000);
    }

    // The share answers again: the release comes down.
    test::writeText(answerAgain, "yes");
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == m_new);
}

} // namespace
} // namespace zym
