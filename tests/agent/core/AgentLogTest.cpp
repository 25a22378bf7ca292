// Tests of the agent's log: where it goes, the user it names, and its reset and archive at the start of a run.
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"
#include "agent/core/AgentServices.h"

#include "common/FileHelpers.h"
#include "common/Log.h"
#include "platform/files/LockFile.h"
#include "tests/agent/core/AgentFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace zym::test {
namespace {

class AgentLog : public AgentFixture {
protected:
    void writeLog(qint64 size) { writeLogText(QByteArray(size, 'x')); }
    void writeLogText(const QByteArray &text)
    {
        QDir().mkpath(layout().logFolder + QStringLiteral("agent"));
        QFile file(logPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }
    const QDateTime m_now{QDate(2026, 12, 13), QTime(10, 30, 5)};
    QString archivePath() const { return layout().logFolder + QStringLiteral("agent/Log2131226 103005.txt"); }
};

TEST_F(AgentLog, InitFixesTheRunLogFromTheServerCopy)
{
    // The agent's own copy names another folder; the server copy decides.
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("LogFilePath"), m_tmp.filePath(QStringLiteral("elsewhere/")));
    Log_InitForRun();
    EXPECT_EQ(gsLogFileName, QStringLiteral("Log2.txt"));
    EXPECT_EQ(gsLogFile, logPath());
    EXPECT_TRUE(QDir(layout().logFolder + QStringLiteral("agent")).exists());

    LogIt(QStringLiteral("Starting Import.."));
    ASSERT_EQ(logLines().size(), 1);
    // "dd/mm hh:nn:ss | UserIDNo: n | text", before any user is known: 0.
    EXPECT_TRUE(logLines().front().contains(QStringLiteral(" | UserIDNo: 0 | Starting Import..")))
        << logLines().front().toStdString();
}

TEST_F(AgentLog, LogItAsksTheSwitchAtEveryLine)
{
    LogIt(QStringLiteral("one"));
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN"), QStringLiteral("NO"));
    LogIt(QStringLiteral("two"));
    LogIt_Always(QStringLiteral("three"));
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
}

TEST_F(AgentLog, ALogLineNeverOpensAMissingDataFile)
{
    writeIni(agentIni(), QStringLiteral("DataLink"), QStringLiteral("DataFileName"), QStringLiteral("NotYet.db"));
    LogIt(QStringLiteral("Checking data files.."));
    ASSERT_EQ(logLines().size(), 1);
    EXPECT_TRUE(logLines().front().contains(QStringLiteral(" | UserIDNo: 0 | Checking data files..")));
    EXPECT_EQ(uiCallCount(), 0);
    EXPECT_FALSE(gfDBOpenFailedYN);
}

TEST_F(AgentLog, ResetAtTheStartOfARunTable)
{
    struct Case {
        const char *name;
        bool debug;
        bool logging;
        qint64 size;
        bool logKept;
        bool archived;
    };
    const Case cases[] = {
        {"not debug: deleted", false, true, 10, false, false},
        {"not debug, large: deleted", false, true, 300000, false, false},
        {"debug, exactly the limit: kept", true, true, 200000, true, false},
        {"debug, one byte more: archived", true, true, 200001, false, true},
        {"debug, logging off: kept", true, false, 300000, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(archivePath());
        writeLog(c.size);
        Agent_SetRunFlags(false, c.debug, c.logging);
        Log_InitForRun();
        Log_ResetForRun(m_now);
        EXPECT_EQ(QFile::exists(logPath()), c.logKept);
        EXPECT_EQ(QFile::exists(archivePath()), c.archived);
        if (c.archived) {
            EXPECT_EQ(QFileInfo(archivePath()).size(), c.size);
        }
    }
    EXPECT_EQ(uiCallCount(), 0);
}

// Another run at work that writes the same log holds a share of the lock beside it: a run that
// starts meanwhile keeps the log as it stands, whatever it would have done with it alone (deleted,
// archived after a failed run, archived as too large in debug mode), and its own lines follow the
// other run's. So also where something that is no lock file stood at the lock's name before either
// run began (a link to a document, a pipe, a folder): the document keeps its bytes. Once the other
// run has let go, the next start resets the log as ever.
TEST_F(AgentLog, AnotherRunAtWorkKeepsTheLogThroughAStart)
{
    const struct {
        const char *name;
        bool debug;
        QByteArray last;
    } cases[] = {
        {"deleted alone", false, "13/12 10:30:00 | UserIDNo: 0 | Another run of the agent waits for the work database"},
        {"archived alone after a failed run", false, "13/12 10:30:00 | UserIDNo: 0 | The run ended with errors (exit status 1)"},
        {"archived alone, too large in debug mode", true, QByteArray(250000, 'x')},
    };
    const QByteArray documentBytes = "Minutes of the site meeting\n";
    const QString document = m_tmp.write(QStringLiteral("Documents/minutes.txt"), documentBytes);
    const QString hold = logPath() + QStringLiteral(".lock");
    const struct {
        const char *name;
        std::function<void()> plant;
    } planted[] = {
        {"nothing", [] {}},
        {"a link to a document", [&] { ASSERT_TRUE(QFile::link(document, hold)); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(hold).constData(), 0644), 0); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(hold)); }},
    };
    for (const auto &p : planted) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(p.name) + ", " + c.name);
            QFile::remove(archivePath());
            writeLogText(c.last + '\n');
            QDir(hold).removeRecursively();
            QFile::remove(hold);
            p.plant();
            const QByteArray before = m_tmp.read(QDir(m_tmp.path()).relativeFilePath(logPath()));
            // The other run's share.
            files::LockFile other(hold, files::LockFile::Kind::Shared);
            ASSERT_EQ(other.tryLock(), files::LockFile::Outcome::Locked) << other.errorText().toStdString();

            Agent_SetRunFlags(false, c.debug, true);
            Log_InitForRun();
            Log_HoldUntilReset();
            Log_ResetForRun(m_now);
            LogIt_Always(QStringLiteral("this run's line"));
            const QByteArray after = m_tmp.read(QDir(m_tmp.path()).relativeFilePath(logPath()));
            EXPECT_TRUE(after.startsWith(before));
            EXPECT_TRUE(after.endsWith(" | this run's line\n")) << after.right(80).toStdString();
            EXPECT_FALSE(QFile::exists(archivePath()));

            other.unlock();
            Log_ResetForRun(m_now);
            EXPECT_FALSE(QFile::exists(logPath()) && m_tmp.read(QDir(m_tmp.path()).relativeFilePath(logPath())).startsWith(before));
            EXPECT_EQ(contentOf(document), documentBytes);
        }
    }
}

// Whether a run since the log was reset ended with errors is read from every line of the log,
// however long: a failed run's log is kept for whoever looks into it (archived) whatever follows
// its line (the lines of runs that went on beside it, NUL bytes or a line cut short that a crash
// left), and a log without such a line is reset as ever. The words within another line's text are
// no such line. A log too large to be read through is kept.
TEST_F(AgentLog, AFailedRunSinceTheResetKeepsTheLogWhateverFollowsIt)
{
    const QByteArray failed = "13/12 10:30:00 | UserIDNo: 1 | The run ended with errors (exit status 1): Cannot file\n";
    const QByteArray line = "13/12 10:29:59 | UserIDNo: 1 | Filing...\n";
    const auto lines = [&line](int count) { return line.repeated(count); };
    const struct {
        const char *name;
        QByteArray log;
        bool kept;
    } cases[] = {
        {"short, ended with errors", lines(3) + failed, true},
        {"long, ended with errors", lines(5000) + failed, true},
        {"another run's lines after the failure", lines(3) + failed + lines(5000), true},
        {"NUL bytes after the failure", lines(3) + failed + QByteArray(8192, '\0'), true},
        {"a line cut short after the failure", lines(3) + failed + "13/12 10:30:01 | UserIDNo: 2 | Finis", true},
        {"NUL bytes before the failure's line", lines(3) + QByteArray(300, '\0') + failed + lines(2), true},
        {"the words within another line", lines(3) + "13/12 10:30:00 | UserIDNo: 1 | Subject: The run ended with errors\n", false},
        {"short, ended well", lines(3), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(archivePath());
        writeLogText(c.log);
        Agent_SetRunFlags(false, false, true);
        Log_InitForRun();
        Log_ResetForRun(m_now);
        EXPECT_EQ(QFile::exists(archivePath()), c.kept);
        if (c.kept) {
            EXPECT_EQ(m_tmp.read(QDir(m_tmp.path()).relativeFilePath(archivePath())), c.log);
        }
        EXPECT_FALSE(QFile::exists(logPath()));
    }

    QFile::remove(archivePath());
    writeLogText(lines(3));
    QFile large(logPath());
    ASSERT_TRUE(large.resize(kMostLogJudged + 1));
    Log_ResetForRun(m_now);
    EXPECT_EQ(QFileInfo(archivePath()).size(), kMostLogJudged + 1);
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentLog, AnArchiveOfTheSameSecondIsNeverReplaced)
{
    writeLog(250000);
    QFile older(archivePath());
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("older archive");
    older.close();

    Agent_SetRunFlags(false, true, true);
    Log_InitForRun();
    Log_ResetForRun(m_now);

    EXPECT_EQ(QFileInfo(archivePath()).size(), qint64(13));
    EXPECT_TRUE(QFile::exists(logPath())); // kept, to be archived by a later run
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

// What piles up beside the log keeps to its bound: of the logs moved aside, the newest
// kKeptMovedAsideLogs by the time in their names stay (weeks of them, across a new year, where the
// names' day-first order is not their age), the one just moved aside among them; the fallback
// files of runs that could not write the log go, one that holds a failed run's end moved aside as
// its log would be. Files of other names, and a link or a folder of such a name, stay as they are.
TEST_F(AgentLog, WhatPilesUpBesideTheLogKeepsToItsBound)
{
    const QString folder = layout().logFolder + QStringLiteral("agent/");
    const QByteArray failed = "13/12 10:30:00 | UserIDNo: 1 | The run ended with errors (exit status 1): Cannot open the store\n";
    constexpr int kEarlier = 60;
    QStringList earlier; // newest first
    for (int week = 1; week <= kEarlier; ++week) {
        const QString name = fleGet_FileName(Log_ArchiveName(logPath(), m_now.addDays(-7 * week)));
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(folder + name), failed);
        earlier << name;
    }
    // Two of the same second, between the earlier ones the bound keeps and those it does not: the
    // one with "_2" is the newer, and the last kept.
    const QString sameSecond = fleGet_FileName(Log_ArchiveName(logPath(), m_now.addDays(-7 * (zym::kKeptMovedAsideLogs - 3) - 1)));
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(folder + sameSecond), failed);
    const QString sameSecond2 = sameSecond.chopped(4) + QStringLiteral("_2.txt");
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(folder + sameSecond2), failed);
    const QString strayFailed = folder + QStringLiteral("Log217.txt");
    const QString strayWell = folder + QStringLiteral("Log25.txt");
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(strayFailed), failed);
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(strayWell), "13/12 10:29:00 | UserIDNo: 1 | Starting Import..\n");
    const QStringList others = {QStringLiteral("Log2.txt.lock"), QStringLiteral("Log2131226 1030.txt"), QStringLiteral("Log2100.txt"),
                                QStringLiteral("Other101225 103005.txt"), QStringLiteral("Log2101225 103005.txt.bak")};
    for (const QString &other : others)
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(folder + other), "kept");
    const QString oldLink = fleGet_FileName(Log_ArchiveName(logPath(), m_now.addYears(-5)));
    ASSERT_TRUE(QFile::link(folder + earlier.first(), folder + oldLink));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Log28.txt")));
    writeLogText(failed);

    Agent_SetRunFlags(false, false, true);
    Log_InitForRun();
    Log_ResetForRun(m_now);

    const QString moved = fleGet_FileName(archivePath());
    const QString strayMoved = moved.chopped(4) + QStringLiteral("_2.txt");
    EXPECT_EQ(contentOf(folder + moved), failed);
    EXPECT_EQ(contentOf(folder + strayMoved), failed);
    EXPECT_FALSE(QFile::exists(strayFailed));
    EXPECT_FALSE(QFile::exists(strayWell));
    EXPECT_FALSE(QFile::exists(logPath()));
    // The newest: the two just moved aside, the newest earlier ones, and the newer of one second.
    QStringList kept = QStringList{moved, strayMoved, sameSecond2} + earlier.mid(0, zym::kKeptMovedAsideLogs - 3);
    QStringList archives;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::NoSymLinks)) {
        if (!others.contains(name))
            archives << name;
    }
    kept.sort();
    archives.sort();
    EXPECT_EQ(archives, kept);
    for (const QString &other : others)
        EXPECT_EQ(contentOf(folder + other), "kept") << other.toStdString();
    EXPECT_TRUE(QFileInfo(folder + oldLink).isSymLink());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Log28.txt")).isDir());

    // A failed run's log moved aside under a time older than all the others (the clock was put
    // back) is kept all the same.
    writeLogText(failed);
    const QDateTime putBack = m_now.addYears(-3);
    Log_ResetForRun(putBack);
    EXPECT_EQ(contentOf(Log_ArchiveName(logPath(), putBack)), failed);
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentLog, ArchiveNames)
{
    EXPECT_EQ(Log_ArchiveName(QStringLiteral("/var/log/zym/Log2.txt"), m_now), QStringLiteral("/var/log/zym/Log2131226 103005.txt"));
    EXPECT_EQ(Log_ArchiveName(QStringLiteral("/l/Agent.log"), QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))),
              QStringLiteral("/l/Agent020127 030405.txt"));
}

} // namespace
} // namespace zym::test
