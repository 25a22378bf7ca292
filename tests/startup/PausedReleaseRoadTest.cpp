// A release on the road whose copy pauses, on a copy of the demo office with the real launcher: a share file not whole yet is held back with one line in the log, and refused only once it has stood so long; a share that stops answering is said once; a library that lacks a function the program binds lazily is never placed; a release refused where it was placed, or as a copy before it was placed, is not copied again until the share's files change; the share's program is read at most twice by the start that brings it down.
#include "tests/startup/CopyDownRoad.h"

#include "platform/version/VersionQuery.h"
#include "startup/ShareRecords.h"
#include "startup/StagedCopy.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <elf.h>
#include <signal.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <optional>

namespace zym {
namespace {

// The bytes read through each opening of a counted file (ZYM_TEST_COUNT_READS_OF), as the file
// reads writes them, since it was last taken; it starts anew.
QList<qint64> takeReadsFrom(const QString &reads)
{
    QList<qint64> taken;
    for (const QByteArray &line : test::readAll(reads).split('\n')) {
        if (!line.isEmpty())
            taken << line.toLongLong();
    }
    QFile::remove(reads);
    return taken;
}

// The lines of a log that hold text.
QStringList linesWith(const QString &log, const QString &text)
{
    QStringList found;
    for (const QString &line : log.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.contains(text))
            found << line;
    }
    return found;
}

// The lines of a log that a box wrote (where no display could show it): "Warning (title): text".
QStringList boxLinesWith(const QString &log, const QString &text)
{
    QStringList found;
    for (const QString &line : linesWith(log, text)) {
        if (line.contains(QStringLiteral("Warning (")) || line.contains(QStringLiteral("Message (")))
            found << line;
    }
    return found;
}

class PausedReleaseRoadTest : public ProgramSetRoadTest {
protected:
    void SetUp() override
    {
        ProgramSetRoadTest::SetUp();
        m_olderVersion = currentFileVersion();
        // A share file not whole is taken for damaged only after the office's own age.
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("DamagedAfterSecs"), QString());
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
        // A copy-down that fails would say so in a box of its own as well.
        setStartUp(QStringLiteral("Messages"), QStringLiteral("msgInstallationFailed"), QStringLiteral("Update failed"));
        placeProgram(local(), standAs(m_olderVersion, "working"));
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        test::writeText(serverFile(QStringLiteral("VersionNo.txt")), "2.1\n");
        m_reads = m_temp.filePath(QStringLiteral("reads.txt"));
    }
    // Whether the stand-in ran (it writes down its start).
    bool standRan()
    {
        const bool there = QFile::exists(m_echo);
        QFile::remove(m_echo);
        return there;
    }
    // The faults that count the reads of the share's program (what it read through each opening).
    QList<std::pair<QString, QString>> countingReads() const
    {
        return {{QStringLiteral("ZYM_TEST_COUNT_READS_OF"), server()}, {QStringLiteral("ZYM_TEST_READS_TO"), m_reads}};
    }
    // The bytes read through each opening of the share's program since the last take.
    QList<qint64> takeReads() { return takeReadsFrom(m_reads); }
    // The working stand-in and its version file in the agent's folder, and on the share a release of
    // the stand-in that the method brings down: its bytes.
    QByteArray offerRelease(const char *method)
    {
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QLatin1String(method));
        placeProgram(local(), standAs(m_olderVersion, "working"));
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        const QByteArray release = stand(QByteArray("release, by method ") + method);
        placeProgram(server(), release);
        return release;
    }
    // The line the log holds for a share file not whole yet.
    QString heldBackLine() const
    {
        return QStringLiteral("The copy-down waits: The file \"%1\" is not whole yet, and this computer has seen it so, unchanged, "
                              "for ")
            .arg(server());
    }

    QString m_olderVersion;
    QString m_reads;
};

// A release whose writer stops half-way (a network copy that stalls) for longer than the settle
// age, appending or with the file set to its full size first, by either method: each start during
// the pause watches it, finds it not whole, and holds it back with one line in the log: no box, no
// word on the error output, no "Copy Down Process failed", nothing part-written placed. The first
// start after the writer is done brings the release down.
TEST_F(PausedReleaseRoadTest, AReleaseWhoseCopyPausesIsHeldBackWithOneLine)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QStringLiteral("1"));
    listFile(2, QStringLiteral("VersionNo.txt"));
    const QByteArray release = stand("release");
    const struct {
        const char *name;
        const char *method;
        QByteArray written;
    } cases[] = {
        {"appending, files", "2", release.left(release.size() / 2)},
        {"its size set first, files", "2", test::writtenUpTo(release, release.size() / 2)},
        {"appending, folders", "3", release.left(release.size() / 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QLatin1String(c.method));
        placeProgram(local(), standAs(m_olderVersion, "working"));
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        placeProgram(server(), c.written);
        QFile::remove(agentFile(SeenRecord::fileName()));
        takeLog();
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_EQ(m_stderr, QString());
            EXPECT_TRUE(test::readAll(local()) == standAs(m_olderVersion, "working"));
            EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.0\n"));
            EXPECT_TRUE(standRan());
            const QString logged = takeLog();
            EXPECT_EQ(logged.count(QLatin1Char('\n')), 1) << logged.toStdString();
            EXPECT_EQ(linesWith(logged, heldBackLine()).size(), 1) << logged.toStdString();
        }
        placeProgram(server(), release);
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        EXPECT_TRUE(test::readAll(local()) == release);
        EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.1\n"));
        EXPECT_TRUE(standRan());
    }
}

// A release that stays unchanged and not whole for DamagedAfterSecs, as this computer has seen it,
// is no copy still being written: the start after that says it cannot be copied down (a box, here
// on the error output), once, and so does each start after; the working program runs.
TEST_F(PausedReleaseRoadTest, AReleaseThatStaysNotWholePastItsAgeIsRefused)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("DamagedAfterSecs"), QStringLiteral("3"));
    const QByteArray release = stand("release");
    placeProgram(server(), release.left(release.size() / 2));
    QElapsedTimer seen;
    seen.start();
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_EQ(m_stderr, QString());
    EXPECT_EQ(linesWith(takeLog(), heldBackLine()).size(), 1);
    EXPECT_TRUE(standRan());
    // This computer's own clock moves on past the age from the first sighting.
    while (seen.elapsed() < 3500)
        QThread::msleep(50);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == standAs(m_olderVersion, "working"));
        EXPECT_TRUE(standRan());
        EXPECT_EQ(timesIn(m_stderr, QStringLiteral("Copy Error: Source: ") + server()), 1) << m_stderr.toStdString();
        EXPECT_EQ(timesIn(m_stderr, QStringLiteral("is cut short or damaged")), 1) << m_stderr.toStdString();
        EXPECT_EQ(timesIn(m_stderr, QStringLiteral("it is not taken for a copy still being written.")), 1) << m_stderr.toStdString();
        EXPECT_FALSE(m_stderr.contains(QStringLiteral("The copy-down waits"))) << m_stderr.toStdString();
        EXPECT_TRUE(linesWith(takeLog(), heldBackLine()).isEmpty());
    }
}

// A share whose call stops answering is said once, in one message that says what happened and what
// is started: at the look for the hold file, and during the copy, on a scheduled start (its error
// output and log) and on a start from the screen (one box; with no display here, its line in the
// log). No "Copy Down Process failed", no result box.
TEST_F(PausedReleaseRoadTest, AShareThatStopsAnsweringIsSaidOnce)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("ShareWaitSecs"), QStringLiteral("2"));
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("AutoReleaseYN"), QStringLiteral("NO"));
    const QString answerAgain = m_temp.filePath(QStringLiteral("share-answers-again"));
    const auto stalledAt = [&](const QString &below, int call) { return shareStalledAt(below, call, answerAgain); };
    const struct {
        const char *name;
        QList<std::pair<QString, QString>> stall;
        QString whileDoing;
    } stalls[] = {
        {"the look for the hold file", stalledAt(serverFile(QStringLiteral("HoldReleaseYN.txt")), 1),
         QStringLiteral("looking for \"%1\"").arg(serverFile(QStringLiteral("HoldReleaseYN.txt")))},
        {"the copy of the program", stalledAt(server(), 2), QStringLiteral("copying \"%1\"").arg(server())},
    };
    const struct {
        const char *name;
        QString commandLine;
        bool screen;
    } starts[] = {
        {"a scheduled start", QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=1"), false},
        {"a start from the screen", QStringLiteral("FILEONE_MAILBOXID=1"), true},
    };
    placeProgram(server(), stand("release"));
    for (const auto &stall : stalls) {
        for (const auto &start : starts) {
            SCOPED_TRACE(std::string(stall.name) + ", " + start.name);
            QFile::remove(answerAgain);
            takeLog();
            m_commandLine = start.commandLine;
            EXPECT_EQ(runLauncher(stall.stall), 0) << m_stderr.toStdString();
            m_commandLine = QStringLiteral("AUTO_IMPORT_**HIDE**_MAILBOXID=1");
            const QDeadlineTimer ran(60000);
            while (!QFile::exists(m_echo) && !ran.hasExpired())
                QThread::msleep(20);
            EXPECT_TRUE(standRan());
            EXPECT_TRUE(test::readAll(local()) == standAs(m_olderVersion, "working"));
            const QString said = QStringLiteral("The server folder did not answer within 2 seconds while %1 (ShareWaitSecs in the "
                                                "CopyDown section of StartUp.Ini sets how long it is waited for): nothing more "
                                                "is asked of it in this start. The local copy %2 is started as it was.")
                                     .arg(stall.whileDoing, local());
            const QString logged = takeLog();
            for (const QString &text : {logged, m_stderr}) {
                EXPECT_EQ(timesIn(text, QStringLiteral("did not answer")), timesIn(text, said)) << text.toStdString();
                EXPECT_FALSE(text.contains(QStringLiteral("Copy Down Process failed"))) << text.toStdString();
                EXPECT_FALSE(text.contains(QStringLiteral("Update failed"))) << text.toStdString();
                EXPECT_FALSE(text.contains(QStringLiteral("Copy Error"))) << text.toStdString();
            }
            if (start.screen) {
                EXPECT_EQ(boxLinesWith(logged, QStringLiteral("did not answer")).size(), 1) << logged.toStdString();
                EXPECT_EQ(boxLinesWith(logged, said).size(), 1) << logged.toStdString();
            } else {
                EXPECT_EQ(timesIn(m_stderr, said), 1) << m_stderr.toStdString();
                EXPECT_EQ(timesIn(logged, said), 1) << logged.toStdString();
            }
            test::writeText(answerAgain, "yes");
        }
    }
}

// A release whose library lacks a function that the program binds lazily (when it first calls it,
// which the version query never does) does not start as it would run: the check binds every symbol
// as it starts it. The local set stays and runs, and the reason is said (here in the log and on the
// error output); once the server's library is whole, the set comes down and runs.
TEST_F(PausedReleaseRoadTest, ALibraryLackingAFunctionBoundLazilyIsNeverPlaced)
{
    const QString libraryName = QFileInfo(test::lazyLibrary(false)).fileName();
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("2"));
    useProgram(QStringLiteral("LazyProgram"), {libraryName});
    const QByteArray program = test::readAll(test::lazyProgram());
    const QByteArray whole = test::readAll(test::lazyLibrary(false));
    const QByteArray lacking = test::readAll(test::lazyLibrary(true));
    placeProgram(agentFile(QStringLiteral("LazyProgram")), program + "ZYM-VERSION:2.0;");
    placeProgram(agentFile(libraryName), whole);
    placeProgram(serverFile(QStringLiteral("LazyProgram")), program + "ZYM-VERSION:2.1;");
    placeProgram(serverFile(libraryName), lacking);
    takeLog();

    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(ran()) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(agentFile(libraryName)) == whole);
    EXPECT_TRUE(test::readAll(agentFile(QStringLiteral("LazyProgram"))) == program + "ZYM-VERSION:2.0;");
    const QString refused = QStringLiteral("The program \"%1\" cannot start: it ended with status 127 when asked its version.")
                                .arg(serverFile(QStringLiteral("LazyProgram")));
    EXPECT_TRUE(m_stderr.contains(refused)) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("undefined symbol: lazyWork"))) << m_stderr.toStdString();
    EXPECT_TRUE(takeLog().contains(refused));

    placeProgram(serverFile(libraryName), whole);
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_TRUE(ran()) << m_stderr.toStdString();
    EXPECT_TRUE(test::readAll(agentFile(QStringLiteral("LazyProgram"))) == program + "ZYM-VERSION:2.1;");
    EXPECT_EQ(m_stderr, QString());
}

// A set placed whole whose program then does not answer its version query where it was placed is
// put back, with one warning, in the start that copied it; the starts after neither copy it (they
// do not read the share's program) nor say more than one line of the log, while its files on the
// share stand as they were copied. Once the share's program changes, the release comes down.
TEST_F(PausedReleaseRoadTest, AReleaseRefusedWhereItWasPlacedIsNotCopiedAgainUntilItChanges)
{
    // A set of several files, so that the files it replaces are kept until it has started.
    listFile(2, QStringLiteral("ZymAgent.dat"));
    test::writeText(agentFile(QStringLiteral("ZymAgent.dat")), "working data\n");
    test::writeText(serverFile(QStringLiteral("ZymAgent.dat")), "release data\n");
    placeProgram(server(), stand("release"));
    const QString skipped = QStringLiteral("The release in \"%1\" is not copied down: it was refused at an earlier start (")
                                .arg(m_layout.serverFolder);
    const QString answered = m_temp.filePath(QStringLiteral("answered"));
    m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo},
                   {QStringLiteral("ZYM_TEST_APP_VERSION_ANSWER"), QStringLiteral("once")},
                   {QStringLiteral("ZYM_TEST_APP_ANSWERED_FILE"), answered}};
    takeLog();

    EXPECT_EQ(runLauncher(countingReads()), 0) << m_stderr.toStdString();
    EXPECT_TRUE(QFile::exists(answered));
    EXPECT_TRUE(standRan());
    EXPECT_TRUE(test::readAll(local()) == standAs(m_olderVersion, "working"));
    EXPECT_EQ(test::readAll(agentFile(QStringLiteral("ZymAgent.dat"))), QByteArray("working data\n"));
    EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.0\n"));
    const QString notStarted = QStringLiteral("The files put in place in \"%1\" by the last copy-down have not started: ")
                                   .arg(m_layout.agentFolder);
    EXPECT_EQ(timesIn(m_stderr, notStarted), 1) << m_stderr.toStdString();
    EXPECT_EQ(timesIn(m_stderr, QStringLiteral("it ended with status 7 when asked its version.")), 1) << m_stderr.toStdString();
    EXPECT_EQ(timesIn(m_stderr, QStringLiteral("This release is not copied down again until one of its files on the server, their "
                                                "list, the server folder or what it needs of this computer changes.")),
              1)
        << m_stderr.toStdString();
    EXPECT_EQ(timesIn(takeLog(), notStarted), 1);
    EXPECT_FALSE(takeReads().isEmpty());
    const QString placed = placedIdentityOf(local());

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(runLauncher(countingReads()), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        const QString logged = takeLog();
        EXPECT_EQ(logged.count(QLatin1Char('\n')), 1) << logged.toStdString();
        EXPECT_EQ(timesIn(logged, skipped), 1) << logged.toStdString();
        EXPECT_TRUE(takeReads().isEmpty());
        EXPECT_EQ(placedIdentityOf(local()), placed);
        EXPECT_TRUE(standRan());
    }

    // The share's program is written again (the release mended): it comes down.
    QFile::remove(answered);
    m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo}};
    placeProgram(server(), stand("release, mended"));
    EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
    EXPECT_EQ(m_stderr, QString());
    EXPECT_TRUE(test::readAll(local()) == stand("release, mended"));
    EXPECT_EQ(test::readAll(agentFile(QStringLiteral("ZymAgent.dat"))), QByteArray("release data\n"));
    EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.1\n"));
    EXPECT_TRUE(standRan());
    EXPECT_FALSE(QFileInfo::exists(agentFile(RefusedRecord::fileName())));
}

// A release that the start check refuses as a copy, before anything of it is placed (a library that
// lacks a function the program binds lazily, a program made for another processor), by either
// method that copies: the first start says so, as ever, and that the release is not copied down
// again until one of its files on the server (or their list, the server folder or what it needs of
// this computer) changes; the two starts after neither copy it (they read nothing of its file beyond
// what the version check reads) nor say anything but one line of the log, naming the release and
// why it was refused, and the local set runs. Once a file of the release on the share is written
// again (for the program, the same size with other bytes), the release comes down.
TEST_F(PausedReleaseRoadTest, AReleaseRefusedAsACopyIsNotCopiedAgainUntilItChanges)
{
    const QString libraryName = QFileInfo(test::lazyLibrary(false)).fileName();
    const QByteArray lazy = test::readAll(test::lazyProgram());
    const QByteArray wholeLibrary = test::readAll(test::lazyLibrary(false));
    const QByteArray release = stand("release");
    QByteArray otherProcessor = release;
    const quint16 machine = 0xBEEF;
    std::memcpy(otherProcessor.data() + offsetof(Elf64_Ehdr, e_machine), &machine, sizeof machine);
    const QString notAgain = QStringLiteral("This release is not copied down again until one of its files on the server, their list, "
                                            "the server folder or what it needs of this computer changes.");
    const QString skipped = QStringLiteral("The release in \"%1\" is not copied down: it was refused at an earlier start (")
                                .arg(m_layout.serverFolder);
    const struct {
        const char *name;
        const char *method;
        bool lazyLibrary; // else the agent made for another processor
    } cases[] = {
        {"a library lacking a lazily bound function, files", "2", true},
        {"a library lacking a lazily bound function, folders", "3", true},
        {"a program of another processor, files", "2", false},
        {"a program of another processor, folders", "3", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QLatin1String(c.method));
        QString program;
        QString counted; // the share's file that only a copy reads
        QString refusal;
        if (c.lazyLibrary) {
            setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("2"));
            useProgram(QStringLiteral("LazyProgram"), {libraryName});
            program = agentFile(QStringLiteral("LazyProgram"));
            placeProgram(program, lazy + "ZYM-VERSION:2.0;");
            placeProgram(agentFile(libraryName), wholeLibrary);
            placeProgram(serverFile(QStringLiteral("LazyProgram")), lazy + "ZYM-VERSION:2.1;");
            placeProgram(serverFile(libraryName), test::readAll(test::lazyLibrary(true)));
            counted = serverFile(libraryName);
            refusal = QStringLiteral("The program \"%1\" cannot start: it ended with status 127 when asked its version.")
                          .arg(serverFile(QStringLiteral("LazyProgram")));
        } else {
            setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
            useProgram(QStringLiteral("ZymAgent"), {});
            listFile(2, QStringLiteral("VersionNo.txt"));
            program = local();
            placeProgram(program, standAs(m_olderVersion, "working"));
            test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
            placeProgram(server(), otherProcessor);
            counted = server();
            refusal = QStringLiteral("The program \"%1\" cannot start: it is not an executable of this machine (it is not made "
                                     "for this computer's processor).")
                          .arg(server());
        }
        // The library programs say that they did their work, the stand-in that it started.
        const auto localRan = [&] { return c.lazyLibrary ? ran() : standRan(); };
        const QList<std::pair<QString, QString>> counting{{QStringLiteral("ZYM_TEST_COUNT_READS_OF"), counted},
                                                          {QStringLiteral("ZYM_TEST_READS_TO"), m_reads}};
        const QByteArray working = test::readAll(program);
        takeLog();
        takeReads();

        EXPECT_EQ(runLauncher(counting), 0) << m_stderr.toStdString();
        EXPECT_TRUE(localRan()) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(program) == working);
        EXPECT_EQ(timesIn(m_stderr, refusal), 1) << m_stderr.toStdString();
        EXPECT_EQ(timesIn(m_stderr, refusal.left(refusal.indexOf(QLatin1Char(':')))), 1) << m_stderr.toStdString();
        EXPECT_EQ(timesIn(m_stderr, notAgain), 1) << m_stderr.toStdString();
        EXPECT_EQ(timesIn(m_stderr, QStringLiteral("Update failed")), 1) << m_stderr.toStdString();
        const QString logged = takeLog();
        EXPECT_EQ(timesIn(logged, refusal), 1) << logged.toStdString();
        EXPECT_EQ(timesIn(logged, notAgain), 1) << logged.toStdString();
        EXPECT_FALSE(takeReads().isEmpty());
        const QString placed = placedIdentityOf(program);

        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            EXPECT_EQ(runLauncher(counting), 0) << m_stderr.toStdString();
            EXPECT_EQ(m_stderr.toStdString(), "");
            const QString skipping = takeLog();
            EXPECT_EQ(skipping.count(QLatin1Char('\n')), 1) << skipping.toStdString();
            EXPECT_EQ(timesIn(skipping, skipped + refusal), 1) << skipping.toStdString();
            EXPECT_TRUE(takeReads().isEmpty());
            EXPECT_EQ(placedIdentityOf(program), placed);
            EXPECT_TRUE(localRan()) << m_stderr.toStdString();
        }

        // The release mended on the share: it comes down, and runs.
        QByteArray mended;
        if (c.lazyLibrary) {
            placeProgram(serverFile(libraryName), wholeLibrary);
            mended = lazy + "ZYM-VERSION:2.1;";
        } else {
            placeProgram(server(), release);
            mended = release;
        }
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr.toStdString(), "");
        EXPECT_TRUE(test::readAll(program) == mended);
        EXPECT_TRUE(localRan()) << m_stderr.toStdString();
        EXPECT_FALSE(QFileInfo::exists(agentFile(RefusedRecord::fileName())));
    }
}

// What a release needs of this computer, or its list or server folder, mended after a refusal: a
// library the release does not hold and this computer lacks (a refusal of this computer's, said at
// every start and never noted) installed in a folder the loader searches, or added to the release
// and its list; a program made for another processor (noted: the starts after skip it quietly)
// mended in a server folder of its own, the old one left as it was; a library of this computer
// that lacks a function the program binds (noted with what it drew on of this computer) replaced
// by a whole one. By either method that copies, the first start says why the release is refused,
// the second says so again where the cause is this computer's, or skips the release with one line
// of the log and nothing on the error output; once mended, the next start brings the release down
// and it runs.
TEST_F(PausedReleaseRoadTest, AReleaseRefusedComesDownOnceItsCauseIsMendedWhereverTheCauseLies)
{
    const QString ownLibraryName = QFileInfo(test::ownLibrary()).fileName();
    const QString lazyLibraryName = QFileInfo(test::lazyLibrary(false)).fileName();
    const QByteArray libraryProgram = test::readAll(test::libraryProgram()) + "ZYM-VERSION:2.1;";
    const QByteArray lazyProgram = test::readAll(test::lazyProgram()) + "ZYM-VERSION:2.1;";
    QByteArray otherProcessor = stand("release");
    const quint16 machine = 0xBEEF;
    std::memcpy(otherProcessor.data() + offsetof(Elf64_Ehdr, e_machine), &machine, sizeof machine);
    // A folder of this computer's where the loader looks for libraries (LD_LIBRARY_PATH), and a
    // server folder the office may move its releases to.
    const QString computersLibraries = m_temp.filePath(QStringLiteral("computer-lib/"));
    const QString movedShare = m_temp.filePath(QStringLiteral("share-moved/"));
    const QString skipped = QStringLiteral("is not copied down: it was refused at an earlier start");
    const QString notAgain = QStringLiteral("This release is not copied down again until");
    const auto install = [](const QString &path, const QByteArray &bytes) {
        // A new file renamed into place, as an installer puts it.
        test::writeText(path + QStringLiteral(".new"), bytes);
        ASSERT_EQ(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData()), 0);
    };
    const struct {
        const char *name;
        const char *program;
        QByteArray release; // the release's program on the share
        QByteArray mended;  // the program placed once the cause is mended
        bool noted;         // the refusal is the release's, and noted
        QString refusal;    // what the first start says of it
        std::function<void()> before;
        std::function<void()> mend;
    } causes[] = {
        {"a library this computer lacks, then installed on it", "LibProgram", libraryProgram, libraryProgram, false,
         QStringLiteral("This computer has no \"%1\", which the program needs and which is not among the files of the release")
             .arg(ownLibraryName),
         [] {}, [&] { install(computersLibraries + ownLibraryName, test::readAll(test::ownLibrary())); }},
        {"a library the list lacks, then added to the server folder and the list", "LibProgram", libraryProgram, libraryProgram, false,
         QStringLiteral("This computer has no \"%1\"").arg(ownLibraryName), [] {},
         [&] {
             placeProgram(serverFile(ownLibraryName), test::readAll(test::ownLibrary()));
             useProgram(QStringLiteral("LibProgram"), {ownLibraryName, QStringLiteral("VersionNo.txt")});
         }},
        {"a program of another processor, then mended in a new server folder, the old one left", "ZymAgent", otherProcessor,
         stand("release, mended"), true,
         QStringLiteral("it is not made for this computer's processor"), [] {},
         [&] {
             ASSERT_TRUE(QDir().mkpath(movedShare));
             placeProgram(movedShare + QStringLiteral("ZymAgent"), stand("release, mended"));
             test::writeText(movedShare + QStringLiteral("VersionNo.txt"), "2.1\n");
             setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), movedShare);
         }},
        {"a library of this computer lacking a function the program binds, then replaced", "LazyProgram", lazyProgram, lazyProgram, true,
         QStringLiteral("undefined symbol: lazyWork"),
         [&] { install(computersLibraries + lazyLibraryName, test::readAll(test::lazyLibrary(true))); },
         [&] { install(computersLibraries + lazyLibraryName, test::readAll(test::lazyLibrary(false))); }},
    };
    for (const char *method : {"2", "3"}) {
        for (const auto &cause : causes) {
            SCOPED_TRACE(std::string(cause.name) + ", CopyDownMethod " + method);
            setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QLatin1String(method));
            setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), m_layout.serverFolder);
            QDir(computersLibraries).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(computersLibraries));
            QFile::remove(serverFile(ownLibraryName));
            QFile::remove(agentFile(ownLibraryName));
            QFile::remove(agentFile(RefusedRecord::fileName()));
            const QString name = QLatin1String(cause.program);
            useProgram(name, {QStringLiteral("VersionNo.txt")});
            const QString program = agentFile(name);
            placeProgram(program, standAs(QStringLiteral("2.0"), "working"));
            test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
            placeProgram(serverFile(name), cause.release);
            cause.before();
            m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo}, {QStringLiteral("LD_LIBRARY_PATH"), computersLibraries}};
            takeLog();

            for (int start = 0; start < 2; ++start) {
                SCOPED_TRACE(start);
                EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
                EXPECT_TRUE(standRan()) << m_stderr.toStdString();
                EXPECT_TRUE(test::readAll(program) == standAs(QStringLiteral("2.0"), "working"));
                const QString logged = takeLog();
                if (start == 0 || !cause.noted) {
                    EXPECT_EQ(timesIn(m_stderr, cause.refusal), 1) << m_stderr.toStdString();
                    EXPECT_EQ(timesIn(m_stderr, notAgain), cause.noted ? 1 : 0) << m_stderr.toStdString();
                    EXPECT_EQ(timesIn(logged, cause.refusal), 1) << logged.toStdString();
                } else {
                    EXPECT_EQ(m_stderr.toStdString(), "");
                    EXPECT_EQ(logged.count(QLatin1Char('\n')), 1) << logged.toStdString();
                    EXPECT_EQ(timesIn(logged, skipped), 1) << logged.toStdString();
                }
                EXPECT_EQ(QFileInfo::exists(agentFile(RefusedRecord::fileName())), cause.noted);
            }

            cause.mend();
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_EQ(m_stderr.toStdString(), "");
            EXPECT_TRUE(standRan()) << m_stderr.toStdString();
            EXPECT_TRUE(test::readAll(program) == cause.mended);
            EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.1\n"));
            EXPECT_FALSE(QFileInfo::exists(agentFile(RefusedRecord::fileName())));
        }
    }
}

// A start check that tells nothing lasting of the release, by either method that copies: a copy that
// breaks off when started, as one not yet wholly written does (here a copy that ends by a fault of
// its own when asked its version), is held back as one still being written, with one line in the
// log and nothing on the error output; a check ended from outside (its program killed while the
// launcher waits for its answer), and one this computer could not start (no room for another
// process), are said. None is noted, and the next start brings the release down.
TEST_F(PausedReleaseRoadTest, AStartCheckThatTellsNothingOfTheReleaseNotesNothing)
{
    listFile(2, QStringLiteral("VersionNo.txt"));
    const struct {
        const char *name;
        const char *answer; // ZYM_TEST_APP_VERSION_ANSWER for the check
        bool killed;        // the test kills the check's program while it waits for its answer
        bool unstarted;     // the launcher cannot start the check's program
    } checks[] = {
        {"a copy that breaks off when started", "crash", false, false},
        {"a check ended from outside", "hang", true, false},
        {"a check this computer could not start", "", false, true},
    };
    for (const auto &check : checks) {
        for (const char *method : {"2", "3"}) {
            SCOPED_TRACE(std::string(check.name) + ", CopyDownMethod " + method);
            const QByteArray release = offerRelease(method);
            QFile::remove(agentFile(SeenRecord::fileName()));
            takeLog();
            m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo},
                           {QStringLiteral("ZYM_TEST_APP_VERSION_ANSWER"), QLatin1String(check.answer)}};
            QProcess launcher;
            if (check.unstarted)
                startLauncher(launcher, {{QStringLiteral("ZYM_TEST_NO_START_WITH"), QLatin1String(kVersionQueryArgument)}});
            else
                startLauncher(launcher);
            ASSERT_TRUE(launcher.waitForStarted());
            if (check.killed) {
                QList<qint64> asked;
                const QDeadlineTimer checking(60000);
                while (asked.isEmpty() && !checking.hasExpired() && launcher.state() == QProcess::Running) {
                    asked = childrenWith(launcher.processId(), kVersionQueryArgument);
                    QThread::msleep(20);
                }
                ASSERT_EQ(asked.size(), 1);
                ASSERT_EQ(::kill(pid_t(asked.first()), SIGKILL), 0);
            }
            EXPECT_TRUE(launcher.waitForFinished(180000));
            m_stderr = QString::fromLocal8Bit(launcher.readAllStandardError());
            EXPECT_EQ(launcher.exitCode(), 0) << m_stderr.toStdString();
            EXPECT_TRUE(standRan());
            EXPECT_TRUE(test::readAll(local()) == standAs(m_olderVersion, "working"));
            const QString logged = takeLog();
            if (check.killed || check.unstarted) {
                EXPECT_EQ(timesIn(m_stderr, QStringLiteral("The check could not be made on this computer")), 1) << m_stderr.toStdString();
                EXPECT_EQ(timesIn(m_stderr, QStringLiteral("This release is not copied down again")), 0) << m_stderr.toStdString();
            } else {
                EXPECT_EQ(m_stderr.toStdString(), "");
                EXPECT_EQ(logged.count(QLatin1Char('\n')), 1) << logged.toStdString();
                EXPECT_EQ(linesWith(logged, heldBackLine()).size(), 1) << logged.toStdString();
                EXPECT_EQ(timesIn(logged, QStringLiteral("it broke off when started")), 1) << logged.toStdString();
            }
            EXPECT_FALSE(QFileInfo::exists(agentFile(RefusedRecord::fileName())));

            m_variables = {{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo}};
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
            EXPECT_EQ(m_stderr.toStdString(), "");
            EXPECT_TRUE(standRan());
            EXPECT_TRUE(test::readAll(local()) == release);
            EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.1\n"));
        }
    }
}

// A set placed whole whose first start in place finds it cannot start is put back, and noted as a
// refused release only where it was put back whole and refused for what it is, as the settings list
// it now: not where its put-back failed (a folder of it read-only meanwhile: the start says the last
// working set cannot be put back), nor where the cause lies on this computer (a library a program
// of the set takes from this computer, gone from the folder where the loader finds it), nor where
// the list of the release has changed since the set was copied. The set is placed by a start killed
// while the program it started still runs, so that its kept set still waits for its first start.
// Where nothing was noted, the start after the cause is mended brings the release down.
TEST_F(PausedReleaseRoadTest, ASetRefusedWhereItWasPlacedIsNotedOnlyForWhatItIs)
{
    const QString notes = QStringLiteral("lib/notes.dat");
    const QString ownName = QFileInfo(test::ownLibrary()).fileName();
    const QString computersLibraries = m_temp.filePath(QStringLiteral("computer-lib/"));
    const QString hold = m_temp.filePath(QStringLiteral("let-the-program-end"));
    const QString notAgain = QStringLiteral("This release is not copied down again");
    const QString statusSeven = QStringLiteral("The program \"%1\" cannot start: it ended with status 7 when asked its version.")
                                    .arg(local());
    const struct {
        const char *name;
        QString said;       // what the start that finds the set refused says of it
        bool readOnly;      // the folder of the notes is read-only for that start
        bool standFails;    // the stand-in does not answer its version query there
        std::function<void()> before; // what changes before that start
        std::function<void()> mend;   // what mends the cause after it (nothing where it cannot be mended)
    } cases[] = {
        {"its put-back failed", QStringLiteral("The files of the last working set cannot be put back: "), true, true, [] {}, {}},
        {"a library this computer lacks", QStringLiteral("This computer has no \"%1\"").arg(ownName), false, false,
         [&] { ASSERT_TRUE(QFile::remove(computersLibraries + ownName)); },
         [&] { test::writeText(computersLibraries + ownName, test::readAll(test::ownLibrary())); }},
        {"its list changed since it was copied", statusSeven, false, true,
         [&] {
             test::writeText(serverFile(QStringLiteral("ZymAgent.dat")), "release data\n");
             listFile(5, QStringLiteral("ZymAgent.dat"));
         },
         [] {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // What the case before left in the agent's folder goes.
        QDir(agentFile(StagedCopy::keptFolderName())).removeRecursively();
        for (const QString &aside : QDir(m_layout.agentFolder).entryList({StagedCopy::setAsidePrefix() + QLatin1Char('*')},
                                                                         QDir::Dirs | QDir::Hidden))
            QDir(agentFile(aside)).removeRecursively();
        for (const QString &name : {RefusedRecord::fileName(), FromRecord::fileName(), QStringLiteral("LibProgram"),
                                    QStringLiteral("ZymAgent.dat")})
            QFile::remove(agentFile(name));
        ASSERT_TRUE(QDir().mkpath(agentFile(QStringLiteral("lib"))));
        QDir(computersLibraries).removeRecursively();
        test::writeText(computersLibraries + ownName, test::readAll(test::ownLibrary()));
        QFile::remove(hold);
        listFile(2, notes);
        listFile(3, QStringLiteral("LibProgram"));
        listFile(4, QStringLiteral("VersionNo.txt"));
        listFile(5, QString());
        placeProgram(local(), standAs(m_olderVersion, "working"));
        test::writeText(agentFile(QStringLiteral("VersionNo.txt")), "2.0\n");
        test::writeText(agentFile(notes), "working notes\n");
        test::writeText(serverFile(notes), "release notes\n");
        placeProgram(serverFile(QStringLiteral("LibProgram")), test::readAll(test::libraryProgram()) + "ZYM-VERSION:2.1;");
        placeProgram(server(), stand("release"));
        const QList<std::pair<QString, QString>> plain{{QStringLiteral("ZYM_TEST_ECHO_FILE"), m_echo},
                                                       {QStringLiteral("LD_LIBRARY_PATH"), computersLibraries}};
        m_variables = plain + QList<std::pair<QString, QString>>{{QStringLiteral("ZYM_TEST_APP_HOLD_FILE"), hold}};
        {
            QProcess launcher;
            startLauncher(launcher);
            ASSERT_TRUE(launcher.waitForStarted());
            const QDeadlineTimer started(120000);
            while (!QFile::exists(m_echo) && !started.hasExpired() && launcher.state() == QProcess::Running)
                QThread::msleep(20);
            ASSERT_TRUE(QFile::exists(m_echo)) << QString::fromLocal8Bit(launcher.readAllStandardError()).toStdString();
            launcher.kill();
            launcher.waitForFinished();
            test::writeText(hold, "end");
        }
        ASSERT_TRUE(test::readAll(local()) == stand("release"));
        ASSERT_EQ(test::readAll(agentFile(notes)), QByteArray("release notes\n"));
        ASSERT_TRUE(QFileInfo(agentFile(StagedCopy::keptFolderName() + QStringLiteral("/set"))).isFile());
        QFile::remove(m_echo);
        c.before();

        m_variables = plain;
        if (c.standFails)
            m_variables.append({QStringLiteral("ZYM_TEST_APP_VERSION_ANSWER"), QStringLiteral("status")});
        {
            std::optional<test::ReadOnlyFolder> readOnly;
            if (c.readOnly) {
                readOnly.emplace(agentFile(QStringLiteral("lib")));
                if (!readOnly->made())
                    GTEST_SKIP() << "no read-only mount can be made here";
            }
            EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        }
        EXPECT_TRUE(standRan());
        EXPECT_EQ(timesIn(m_stderr, QStringLiteral("by the last copy-down have not started: ")), 1) << m_stderr.toStdString();
        EXPECT_EQ(timesIn(m_stderr, c.said), 1) << m_stderr.toStdString();
        EXPECT_EQ(timesIn(m_stderr, notAgain), 0) << m_stderr.toStdString();
        EXPECT_FALSE(QFileInfo::exists(agentFile(RefusedRecord::fileName())));
        if (!c.mend)
            continue;

        c.mend();
        m_variables = plain;
        EXPECT_EQ(runLauncher(), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr.toStdString(), "");
        EXPECT_TRUE(standRan());
        EXPECT_TRUE(test::readAll(local()) == stand("release"));
        EXPECT_EQ(test::readAll(agentFile(notes)), QByteArray("release notes\n"));
        EXPECT_EQ(test::readAll(agentFile(QStringLiteral("VersionNo.txt"))), QByteArray("2.1\n"));
    }
}

// The first start after a release of the real agent reads the share's program whole at most twice
// (its copy, and the read at the end of the watch that shows no writer changed it), whether the
// version is read from the program (whose marker is found part of the way in) or from the version
// file; a start that then copies nothing reads no more of it than up to the marker.
class PausedReleaseReadsTest : public CopyDownRoadTest {};

TEST_F(PausedReleaseReadsTest, TheFirstStartAfterAReleaseReadsTheSharesProgramAtMostTwice)
{
    const QString reads = m_temp.filePath(QStringLiteral("reads.txt"));
    const QList<std::pair<QString, QString>> counting{{QStringLiteral("ZYM_TEST_COUNT_READS_OF"), server()},
                                                      {QStringLiteral("ZYM_TEST_READS_TO"), reads}};
    const auto takeReads = [&] { return takeReadsFrom(reads); };
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QStringLiteral("1"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("VersionNo.txt"));
    const qint64 size = m_new.size();
    for (const char *check : {"2", "1"}) {
        SCOPED_TRACE(std::string("IsUpToDateMethod ") + check);
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QLatin1String(check));
        placeProgram(local(), m_working);
        test::writeText(m_layout.agentFolder + QStringLiteral("VersionNo.txt"), "2.0\n");
        test::writeText(m_layout.serverFolder + QStringLiteral("VersionNo.txt"), "2.1\n");
        placeProgram(server(), m_new);
        takeReads();

        EXPECT_EQ(runLauncher(counting), 0) << m_stderr.toStdString();
        EXPECT_TRUE(test::readAll(local()) == m_new);
        const QList<qint64> first = takeReads();
        const qsizetype whole = std::count_if(first.cbegin(), first.cend(), [&](qint64 read) { return read >= size; });
        const qint64 total = std::accumulate(first.cbegin(), first.cend(), qint64(0));
        std::printf("IsUpToDateMethod %s: the first start after the release read the program (%lld bytes) whole %lld "
                    "times, %lld bytes in all\n",
                    check, static_cast<long long>(size), static_cast<long long>(whole), static_cast<long long>(total));
        EXPECT_EQ(whole, 2);
        EXPECT_LT(total, 3 * size);

        EXPECT_EQ(runLauncher(counting), 0) << m_stderr.toStdString();
        const QList<qint64> after = takeReads();
        EXPECT_LT(std::accumulate(after.cbegin(), after.cend(), qint64(0)), size);
    }
}

} // namespace
} // namespace zym
