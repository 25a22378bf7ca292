// A release on the road whose copy pauses, on a copy of the demo office with the real launcher: a share file not whole yet is held back with one line in the log, and refused only once it has stood so long; a share that stops answering is said once; a library that lacks a function the program binds lazily is never placed; a release refused where it was placed, or as a copy before it was placed, is not copied again until the share's files change; the share's program is read at most twice by the start that brings it down.
#include "tests/startup/CopyDownRoad.h"

#include "startup/ShareRecords.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <elf.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <numeric>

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
// do not read the share's program) nor say anything, while its files on the share stand as they
// were copied. Once the share's program changes, the release comes down.
TEST_F(PausedReleaseRoadTest, AReleaseRefusedWhereItWasPlacedIsNotCopiedAgainUntilItChanges)
{
    // A set of several files, so that the files it replaces are kept until it has started.
    listFile(2, QStringLiteral("ZymAgent.dat"));
    test::writeText(agentFile(QStringLiteral("ZymAgent.dat")), "working data\n");
    test::writeText(serverFile(QStringLiteral("ZymAgent.dat")), "release data\n");
    placeProgram(server(), stand("release"));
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
    EXPECT_EQ(timesIn(m_stderr, QStringLiteral("This release is not copied down again until one of its files on the server changes.")), 1)
        << m_stderr.toStdString();
    EXPECT_EQ(timesIn(takeLog(), notStarted), 1);
    EXPECT_FALSE(takeReads().isEmpty());
    const QString placed = placedIdentityOf(local());

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_EQ(runLauncher(countingReads()), 0) << m_stderr.toStdString();
        EXPECT_EQ(m_stderr, QString());
        EXPECT_EQ(takeLog(), QString());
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
// again until one of its files on the server changes; the two starts after neither copy it (they
// read nothing of its file beyond what the version check reads) nor say anything, and the local set
// runs. Once a file of the release on the share is written again (for the program, the same size
// with other bytes), the release comes down.
TEST_F(PausedReleaseRoadTest, AReleaseRefusedAsACopyIsNotCopiedAgainUntilItChanges)
{
    const QString libraryName = QFileInfo(test::lazyLibrary(false)).fileName();
    const QByteArray lazy = test::readAll(test::lazyProgram());
    const QByteArray wholeLibrary = test::readAll(test::lazyLibrary(false));
    const QByteArray release = stand("release");
    QByteArray otherProcessor = release;
    const quint16 machine = 0xBEEF;
    std::memcpy(otherProcessor.data() + offsetof(Elf64_Ehdr, e_machine), &machine, sizeof machine);
    const QString notAgain = QStringLiteral("This release is not copied down again until one of its files on the server changes.");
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
            EXPECT_EQ(takeLog().toStdString(), "");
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
