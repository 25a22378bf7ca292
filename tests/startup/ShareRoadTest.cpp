// The share on the road, on a copy of the demo office with the real launcher: stillness by this computer's own clock, copies brought down again when the share's file changes at the same version, a share that stops answering, and what must be an executable of this machine.
#include "tests/startup/CopyDownRoad.h"

#include "startup/StagedCopy.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <sys/stat.h>

namespace zym {
namespace {

class ShareRoadTest : public ProgramSetRoadTest {
protected:
    void SetUp() override
    {
        ProgramSetRoadTest::SetUp();
        m_olderVersion = currentFileVersion();
    }
    // The launcher with this computer's own clock reading ownClock seconds (and, when wall is not
    // 0, its date and time that far from the computer's).
    int runAt(long ownClock, long wall = 0, const QList<std::pair<QString, QString>> &more = {})
    {
        QList<std::pair<QString, QString>> faults{{QStringLiteral("ZYM_TEST_OWN_CLOCK_AT"), QString::number(ownClock)}};
        if (wall != 0)
            faults.append({QStringLiteral("ZYM_TEST_WALL_CLOCK_SHIFT"), QString::number(wall)});
        return runLauncher(faults + more);
    }
    // Whether the stand-in ran (it writes down its start).
    bool standRan()
    {
        const bool there = QFile::exists(m_echo);
        QFile::remove(m_echo);
        return there;
    }
    // Starts the launcher with this computer's own clock reading ownClock seconds, and stops it
    // (kills it) while it watches the share's file: once its record of what it has seen holds
    // sighting (the share file's path or the digest of its bytes, as the record writes them).
    void stopWhileItWatches(long ownClock, long wall, const QByteArray &sighting, const QList<std::pair<QString, QString>> &more = {})
    {
        QList<std::pair<QString, QString>> faults{{QStringLiteral("ZYM_TEST_OWN_CLOCK_AT"), QString::number(ownClock)},
                                                  {QStringLiteral("ZYM_TEST_WALL_CLOCK_SHIFT"), QString::number(wall)}};
        QProcess launcher;
        startLauncher(launcher, faults + more);
        const QDeadlineTimer deadline(60000);
        while (!test::readAll(agentFile(SeenRecord::fileName())).contains(sighting) && !deadline.hasExpired() &&
               launcher.state() != QProcess::NotRunning)
            QThread::msleep(20);
        EXPECT_TRUE(test::readAll(agentFile(SeenRecord::fileName())).contains(sighting));
        EXPECT_NE(launcher.state(), QProcess::NotRunning) << launcher.readAllStandardError().toStdString();
        launcher.kill();
        launcher.waitForFinished();
        QFile::remove(m_echo);
    }
    QString m_olderVersion;
};

// The settle rule reads this computer's own clock alone: with the date and time of the computer
// set five minutes ahead of the share's clock, or five minutes behind it, a release written just
// now is watched from this computer's first sighting of it, not copied at once nor held back for
// ever. A start stopped while it watches leaves its sighting: the next start, 56 seconds later by
// the computer's own clock, watches only the 4 seconds left of the settle age (60 s here) and
// copies. The share's times are never compared with the computer's.
TEST_F(ShareRoadTest, TheSettleRuleCountsOnlyThisComputersOwnClock)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QStringLiteral("60"));
    for (const long wall : {300L, -300L}) {
        SCOPED_TRACE(wall);
        placeProgram(local(), standAs(m_olderVersion, "working"));
        placeProgram(server(), stand("release"));
        QFile::remove(agentFile(SeenRecord::fileName()));
        stopWhileItWatches(1000, wall, QUrl::toPercentEncoding(server()));
        EXPECT_TRUE(test::readAll(local()) == standAs(m_olderVersion, "working"));

        QElapsedTimer took;
        took.start();
        EXPECT_EQ(runAt(1056, wall), 0) << m_stderr.toStdString();
        EXPECT_LT(took.elapsed(), 40000);
        EXPECT_TRUE(standRan());
        EXPECT_TRUE(test::readAll(local()) == stand("release"));
        EXPECT_EQ(m_stderr, QString());
    }
}

// A share whose times stand still while its file is written (a writer on another computer holds it
// open): the file is seen unchanged only while the bytes copied from it are the bytes seen. Seen a
// third written, then half written, then whole, by starts stopped while they watch, each 70
// seconds after the one before by this computer's own clock (past the settle age), it is seen
// anew each time and not copied; the start 70 seconds after the whole file was first seen copies
// it at once.
TEST_F(ShareRoadTest, TheBytesCopiedMustBeTheBytesSeen)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QStringLiteral("60"));
    placeProgram(local(), standAs(m_olderVersion, "working"));
    const QList<std::pair<QString, QString>> frozen{{QStringLiteral("ZYM_TEST_FROZEN_TIMES_BELOW"), m_layout.serverFolder}};
    const QByteArray whole = stand("written whole");
    const QByteArray half = stand("written half") + QByteArray(whole.size() - stand("written half").size(), '\0');
    const QByteArray third = stand("third") + QByteArray(whole.size() - stand("third").size(), '\0');
    ASSERT_EQ(half.size(), whole.size());
    placeProgram(server(), third);
    const struct {
        long ownClock;
        QByteArray share;
    } watched[] = {{1000, third}, {1070, half}, {1140, whole}};
    for (const auto &start : watched) {
        SCOPED_TRACE(start.ownClock);
        // Written in place, as the writer writes it.
        QFile file(server());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(start.share), start.share.size());
        file.close();
        stopWhileItWatches(start.ownClock, 0, QCryptographicHash::hash(start.share, QCryptographicHash::Sha256).toHex(), frozen);
        EXPECT_TRUE(test::readAll(local()) == standAs(m_olderVersion, "working"));
    }
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(runAt(1210, 0, frozen), 0) << m_stderr.toStdString();
    EXPECT_LT(took.elapsed(), 40000);
    EXPECT_TRUE(standRan());
    EXPECT_TRUE(test::readAll(local()) == whole);
    EXPECT_EQ(m_stderr, QString());
}

// A copy taken while the share's file was still being written (its writer paused past the settle
// age: every check of its file and its start passes) is brought down again once the share's file
// has changed, at the same version, and has stood unchanged since: a program whose tables of
// exceptions were not written yet (it runs until it first throws), and a library whose table of
// values was still zeros (its program gives wrong results without a word). The start that sees
// the change says so, the copy comes down once the new file is still, and the start after says
// nothing.
TEST_F(ShareRoadTest, ACopyOfAFileStillBeingWrittenIsBroughtDownAgainOnceTheSharesFileIsFinished)
{
    const QByteArray program = stand("release");
    const std::pair<qsizetype, qsizetype> frames = test::sectionOf(program, ".eh_frame");
    const std::pair<qsizetype, qsizetype> table = test::sectionOf(program, ".gcc_except_table");
    ASSERT_GT(frames.first, 0);
    QByteArray unwound = test::withZeros(program, frames.first, frames.first + frames.second);
    if (table.first > 0)
        unwound = test::withZeros(unwound, table.first, table.first + table.second);
    const QByteArray relocated = test::readAll(test::relocatedLibrary());
    const auto [data, dataSize] = test::sectionOf(relocated, ".data");
    qsizetype dataPage = (data + 4095) / 4096 * 4096;
    while (dataPage + 4096 <= data + dataSize && relocated.mid(dataPage, 4096).count('\0') == 4096)
        dataPage += 4096;
    ASSERT_LE(dataPage + 4096, data + dataSize);
    const QString libraryName = QFileInfo(test::relocatedLibrary()).fileName();

    const struct {
        const char *name;
        std::function<void()> setUp;
        QString shareFile;
        QByteArray written; // as the copy was taken
        QByteArray whole;
        QString exitAs; // how a run that needs the unwritten part is started
        bool stand;
    } cases[] = {
        {"a program without its tables of exceptions",
         [&] {
             useProgram(QStringLiteral("ZymAgent"), {});
             placeProgram(local(), standAs(m_olderVersion, "working"));
         },
         server(), unwound, program, QStringLiteral("throw"), true},
        {"a library whose values are not written",
         [&] {
             useProgram(QStringLiteral("RelocatedProgram"), {libraryName});
             placeProgram(agentFile(QStringLiteral("RelocatedProgram")), marked(test::relocatedProgram(), "2.0.0.0"));
             placeProgram(agentFile(libraryName), relocated);
             placeProgram(serverFile(QStringLiteral("RelocatedProgram")), marked(test::relocatedProgram(), "2.1.0.0"));
         },
         serverFile(libraryName), test::withZeros(relocated, dataPage, dataPage + 4096), relocated, QStringLiteral("0"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        const QString placedAt = agentFile(QFileInfo(c.shareFile).fileName());
        // The writer paused past the settle age: the copy is taken as the file stands.
        settled();
        placeProgram(c.shareFile, c.written);
        EXPECT_EQ(runLauncher(), c.stand ? 0 : 5) << m_stderr.toStdString();
        ASSERT_TRUE(test::readAll(placedAt) == c.written);
        QFile::remove(m_echo);
        if (c.stand) {
            EXPECT_NE(runEndingAs(c.exitAs), 0);
        }
        QFile::remove(markFile());

        // The writer finishes the file, at the same version: while it writes, the copy waits.
        beingWritten(c.shareFile);
        placeProgram(c.shareFile, c.whole);
        takeLog();
        runLauncher();
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("were copied from files of the server that have changed since, at the "
                                                     "same version: %1.")
                                          .arg(QFileInfo(c.shareFile).fileName())))
            << m_stderr.toStdString();
        const QString logged = takeLog();
        EXPECT_TRUE(logged.contains(QStringLiteral("The file \"%1\" changed while it was copied: it is still being written.").arg(c.shareFile)))
            << logged.toStdString();
        EXPECT_TRUE(test::readAll(placedAt) == c.written);

        // Written, it stands still: the next start watches it for the settle age and brings it down.
        settled();
        settleAsShipped();
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(placedAt) == c.whole);
        EXPECT_TRUE(c.stand ? standRan() : ran());
        if (c.stand) {
            EXPECT_EQ(runEndingAs(c.exitAs), 0);
        }
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        QFile::remove(m_echo);
    }
}

// A share that stops answering holds the start no longer than ShareWaitSecs, wherever it stops:
// at the look for the hold file, at the version of the share's program, while the program is
// copied, or at the look that tells whether the share's file changed since its copy was placed.
// The local program starts as it is, and the log and the start's message say why. Once the share
// answers again, the release comes down.
TEST_F(ShareRoadTest, AShareThatStopsAnsweringHoldsTheStartOnlyUpToItsLimit)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("ShareWaitSecs"), QStringLiteral("2"));
    const QString answerAgain = m_temp.filePath(QStringLiteral("share-answers-again"));
    const auto stalledAt = [&](const QString &below, int call) { return shareStalledAt(below, call, answerAgain); };
    const struct {
        const char *name;
        const char *check; // IsUpToDateMethod
        bool placedBefore; // a copy of the release was placed before (with its origin noted)
        QList<std::pair<QString, QString>> stall;
    } cases[] = {
        {"the look for the hold file", "2", false, stalledAt(serverFile(QStringLiteral("HoldReleaseYN.txt")), 1)},
        {"the version of the share's program", "2", false, stalledAt(server(), 1)},
        {"the copy of the program", "1", false, stalledAt(server(), 2)},
        {"the look at the share's program after its copy was placed", "1", true, stalledAt(server(), 1)},
    };
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(answerAgain);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QLatin1String(c.check));
        placeProgram(server(), stand("release"));
        placeProgram(local(), standAs(m_olderVersion, "working"));
        test::writeText(serverFile(QStringLiteral("VersionNo.txt")), "2.1\n");
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        if (c.placedBefore) {
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            ASSERT_TRUE(test::readAll(local()) == stand("release"));
            // The share's program is written again, at the same version.
            placeProgram(server(), stand("release, again"));
        }
        const QByteArray before = test::readAll(local());
        QFile::remove(m_echo);

        QElapsedTimer took;
        took.start();
        EXPECT_EQ(runLauncher(c.stall), 0) << m_stderr.toStdString();
        EXPECT_LT(took.elapsed(), 60000);
        EXPECT_TRUE(standRan());
        EXPECT_TRUE(test::readAll(local()) == before);
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("The server folder did not answer within 2 seconds while "))) << m_stderr.toStdString();
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("nothing more is asked of it in this start. The local copy %1 is started as it was.")
                                          .arg(local())))
            << m_stderr.toStdString();
        EXPECT_TRUE(log().contains(QStringLiteral("The server folder did not answer within 2 seconds"))) << log().toStdString();

        test::writeText(answerAgain, "yes");
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == test::readAll(server()));
        EXPECT_TRUE(standRan());
    }
}

// Whatever program the application's file is, one of the system's or another, a copy of it marked
// executable that is no executable of this machine (its first page not yet written) is never
// placed, even where a script of the same name stood, nor is a listed file whose place holds a
// program; the whole ones are.
TEST_F(ShareRoadTest, WhatWillBeStartedMustBeAnExecutableOfThisMachineWhateverProgramItIs)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    const QByteArray tool = test::readAll(QStringLiteral("/usr/bin/true"));
    const QByteArray otherTool = test::readAll(QStringLiteral("/usr/bin/echo"));
    const struct {
        const char *name;
        QString codeFile;
        QString listed; // the file whose copy is not written yet
        QByteArray working;
    } cases[] = {
        {"the application's file, a program of another maker where a script stood", QStringLiteral("Tool"),
         QStringLiteral("Tool"), "#!/bin/sh\nexit 0\n"},
        {"a listed program beside the application", QStringLiteral("Tool"), QStringLiteral("Helper"), tool},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        useProgram(c.codeFile, c.listed == c.codeFile ? QStringList() : QStringList{c.listed});
        for (const QString &name : {c.codeFile, c.listed}) {
            placeProgram(agentFile(name), c.working);
            placeProgram(serverFile(name), otherTool);
        }
        placeProgram(serverFile(c.listed), test::withZeros(otherTool, 0, 4096));
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        test::writeText(serverFile(QStringLiteral("VersionNo.txt")), "2.1\n");

        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(agentFile(c.listed)) == c.working);
        EXPECT_TRUE(m_stderr.contains(QStringLiteral("The program \"%1\" cannot start: it is not an executable of this machine "
                                                     "(its first bytes are not those of a program).")
                                          .arg(serverFile(c.listed))))
            << m_stderr.toStdString();

        placeProgram(serverFile(c.listed), otherTool);
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(agentFile(c.listed)) == otherTool);
        EXPECT_TRUE(test::readAll(agentFile(c.codeFile)) == otherTool);
        EXPECT_FALSE(m_stderr.contains(QStringLiteral("cannot start"))) << m_stderr.toStdString();
    }
}

// A program whose file on the share has lost its permission to run (copied there by hand) is put
// in place so that it runs, and runs.
TEST_F(ShareRoadTest, AProgramIsPlacedRunnableWhateverPermissionsItsShareFileHas)
{
    placeProgram(local(), standAs(m_olderVersion, "working"));
    placeProgram(server(), stand("release"));
    ASSERT_TRUE(QFile::setPermissions(server(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(local()) == stand("release"));
    EXPECT_TRUE(standRan());
    EXPECT_EQ(QFileInfo(local()).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther),
              QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

// A run that broke off in a program folder the user may not write to leaves no mark: the log says
// so, and why.
TEST_F(ShareRoadTest, ACrashMarkThatCannotBeWrittenIsLogged)
{
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    placeProgram(local(), stand("as released"));
    const test::ReadOnlyFolder readOnly(m_layout.agentFolder);
    if (!readOnly.made())
        GTEST_SKIP() << "no read-only mount can be made here";

    EXPECT_NE(runEndingAs(QStringLiteral("abort")), 0);
    EXPECT_FALSE(QFileInfo::exists(markFile()));
    const QString said = QStringLiteral("The program \"%1\" ended abnormally, and the mark \"%2\" that has the next start check it "
                                        "again cannot be written: ")
                             .arg(local(), markFile());
    // The launcher's own folder lies inside, so its log goes to the error output instead.
    EXPECT_TRUE(m_stderr.contains(said)) << m_stderr.toStdString();
}

} // namespace
} // namespace zym
