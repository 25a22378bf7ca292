// Tests of the agent's data files: the work database from its template, the end of a run on a data file that cannot be opened, and the extra handles.
#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"
#include "agent/core/AgentServices.h"
#include "agent/core/RunStop.h"
#include "common/RecordHelpers.h"

#include "tests/agent/core/AgentFixture.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <functional>

namespace zym::test {
namespace {

class AgentDataFiles : public AgentFixture {
protected:
    QString workFile() const { return agentFolder() + QStringLiteral("ZymTemp.db"); }
    void breakMainFile() { writeIni(agentIni(), QStringLiteral("DataLink"), QStringLiteral("DataFileName"), QStringLiteral("Gone.db")); }
};

TEST_F(AgentDataFiles, WorkDatabaseIsMadeFromTheTemplateInTheCodeFolder)
{
    ASSERT_FALSE(QFile::exists(workFile()));
    Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    EXPECT_TRUE(QFile::exists(workFile()));
    EXPECT_EQ(gsTempDBFile, work->path());
    // The agent's staging and work tables come with it.
    for (const char *table : {"yyEmail2", "yyEmail2CoCo", "yyEmail2File", "yyCoGroup"}) {
        Result<QVariant> found = work->queryValue(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = ?"),
                                                  {QString::fromLatin1(table)});
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(found.value().toInt(), 1) << table;
    }
    EXPECT_EQ(TempDB(), work);
    EXPECT_EQ(uiCallCount(), 0);
}

// Without the work database and its template there is nothing to make it from: one message names
// both and says what to do, the run is asked to stop, and there is no handle.
TEST_F(AgentDataFiles, MissingTemplateIsReportedOnceAndGivesNoHandle)
{
    const QString templ = layout().serverFolder + QStringLiteral("ZymTemp.db");
    ASSERT_TRUE(QFile::remove(templ));
    clearRunStop();
    EXPECT_EQ(TempDB(), nullptr);
    EXPECT_EQ(shown(UiCallKind::Error),
              QStringList{QStringLiteral("The work database ") + workFile() + QStringLiteral(" is missing, and its template ") +
                          templ + QStringLiteral(" is not there to make it from. Copy the template into ") +
                          QFileInfo(templ).absolutePath() +
                          QStringLiteral(" from the program's installation (or install the program again), then start it "
                                         "again.")});
    EXPECT_TRUE(shown(UiCallKind::Message).isEmpty());
    EXPECT_TRUE(Run_StopRequested());
    EXPECT_FALSE(QFile::exists(workFile()));
    clearRunStop();
}

// A work database that is there but cannot be used is replaced from its template before the run
// opens it, and the run says so in its log; nothing is reported as an error.
TEST_F(AgentDataFiles, AWorkDatabaseThatCannotBeUsedIsReplacedFromItsTemplate)
{
    const QString templ = layout().serverFolder + QStringLiteral("ZymTemp.db");
    const auto runSql = [this](const QString &sql) {
        Result<Database> work = Database::open(workFile());
        ASSERT_TRUE(work) << work.errorText().toStdString();
        ASSERT_TRUE(work.value().execute(sql)) << sql.toStdString();
    };
    const auto overwrite = [this](qint64 at, const QByteArray &bytes) {
        QFile file(workFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    struct Case {
        const char *name;
        std::function<void()> damage;
        const char *why;
    };
    const Case cases[] = {
        {"emptied", [this] { ASSERT_TRUE(QFile::resize(workFile(), 0)); }, "(it is empty)"},
        {"overwritten", [&] { overwrite(0, QByteArray(8192, 'x')); }, "file is not a database"},
        {"a page scrambled", [&] { overwrite(4096 * 2, QByteArray(4096, '\x5a')); }, ""},
        {"cut short", [this] { ASSERT_TRUE(QFile::resize(workFile(), 4096 * 2)); }, ""},
        {"a table dropped", [&] { runSql(QStringLiteral("DROP TABLE yyEmail2")); }, "it has no table yyEmail2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closeAgentDataFiles();
        clearRunStop();
        m_ui.reset();
        // A run whose log is under way.
        Log_ResetForRun();
        QFile::remove(workFile());
        ASSERT_TRUE(QFile::copy(templ, workFile()));
        runSql(QStringLiteral("INSERT INTO yyEmail2 (EmailSubject) VALUES ('left by the last run')"));
        c.damage();
        if (HasFatalFailure())
            return;

        Database *work = TempDB();
        ASSERT_NE(work, nullptr);
        Result<QVariant> rows = work->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyEmail2"));
        ASSERT_TRUE(rows) << rows.errorText().toStdString();
        EXPECT_EQ(rows.value().toInt(), 0);
        const QString said = QStringLiteral("The work database ") + workFile() + QStringLiteral(" cannot be used (");
        const QStringList log = logTexts();
        const auto line = std::find_if(log.begin(), log.end(), [&](const QString &text) { return text.startsWith(said); });
        ASSERT_NE(line, log.end()) << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(line->contains(QLatin1String(c.why))) << line->toStdString();
        EXPECT_TRUE(line->endsWith(QStringLiteral("; it was replaced from its template ") + templ + QLatin1Char('.')))
            << line->toStdString();
        EXPECT_EQ(uiCallCount(), 0);
        EXPECT_FALSE(Run_StopRequested());
    }

    // A sound one is kept as it is.
    closeAgentDataFiles();
    Log_ResetForRun();
    runSql(QStringLiteral("INSERT INTO yyEmail2 (EmailSubject) VALUES ('kept')"));
    Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyEmail2")).value().toInt(), 1);
    EXPECT_TRUE(logTexts().filter(QStringLiteral("The work database")).isEmpty());
}

// Where the template cannot replace it, the run is told why and stops: it could import nothing.
TEST_F(AgentDataFiles, AWorkDatabaseThatCannotBeReplacedStopsTheRun)
{
    const QString templ = layout().serverFolder + QStringLiteral("ZymTemp.db");
    ASSERT_TRUE(QFile::copy(templ, workFile()));
    ASSERT_TRUE(QFile::resize(workFile(), 0));
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"template missing", [&] { ASSERT_TRUE(QFile::remove(templ)); }},
        {"template damaged", [&] {
             QFile file(templ);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(8192, 'x'));
         }},
    };
    for (const auto &[name, breakTemplate] : cases) {
        SCOPED_TRACE(name);
        closeAgentDataFiles();
        clearRunStop();
        m_ui.reset();
        breakTemplate();
        if (HasFatalFailure())
            return;
        (void)TempDB();
        const QStringList errors = shown(UiCallKind::Error);
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.front().startsWith(QStringLiteral("The work database ") + workFile() +
                                              QStringLiteral(" cannot be used (")))
            << errors.front().toStdString();
        EXPECT_TRUE(errors.front().contains(templ)) << errors.front().toStdString();
        EXPECT_TRUE(Run_StopRequested());
    }
}

// A run notes the work database as it leaves it; the next run that finds it so (the same file, size
// and time of its last change) does not read it through again, while one changed since is judged
// afresh. A page scrambled behind the note's back, its time put back, shows which way a run went.
TEST_F(AgentDataFiles, AWorkDatabaseLeftAsTheLastRunClosedItIsJudgedOnlyOnceChanged)
{
    ASSERT_TRUE(QFile::copy(layout().serverFolder + QStringLiteral("ZymTemp.db"), workFile()));
    {
        Result<Database> work = Database::open(workFile());
        ASSERT_TRUE(work);
        ASSERT_TRUE(work.value().execute(QStringLiteral("INSERT INTO yyEmail2 (EmailSubject) VALUES ('left by the last run')")));
    }
    ASSERT_NE(TempDB(), nullptr);
    closeAgentDataFiles();
    const QByteArray path = QFile::encodeName(workFile());
    {
        const QByteArray probe = QFile::encodeName(agentFolder() + QStringLiteral("probe"));
        QFile(QString::fromLocal8Bit(probe)).open(QIODevice::WriteOnly);
        if (::setxattr(probe.constData(), "user.probe", "1", 1, 0) != 0)
            GTEST_SKIP() << "the file system keeps no note on a file";
    }
    ASSERT_GT(::getxattr(path.constData(), "user.zym.work-sound-as-left", nullptr, 0), 0);
    struct stat left {};
    ASSERT_EQ(::stat(path.constData(), &left), 0);
    const auto scramble = [this] {
        QFile file(workFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(4096 * 2));
        ASSERT_EQ(file.write(QByteArray(4096, '\x5a')), 4096);
    };
    const auto setTime = [&path](const struct timespec &when) {
        const struct timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    };
    const auto judged = [this] {
        return !logTexts().filter(QStringLiteral("The work database ") + workFile() + QStringLiteral(" cannot be used (")).isEmpty();
    };

    scramble();
    setTime(left.st_mtim);
    Log_ResetForRun();
    ASSERT_NE(TempDB(), nullptr);
    EXPECT_FALSE(judged()) << logTexts().join(QLatin1Char('\n')).toStdString();
    closeAgentDataFiles();

    // The same file touched since: judged, found damaged and replaced.
    struct timespec later = left.st_mtim;
    later.tv_sec += 1;
    setTime(later);
    Log_ResetForRun();
    Database *work = TempDB();
    ASSERT_NE(work, nullptr);
    EXPECT_TRUE(judged()) << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(work->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyEmail2")).value().toInt(), 0);
}

// A work database that another run holds locked is in use, not damaged: it is never replaced.
TEST_F(AgentDataFiles, AWorkDatabaseInUseIsNotReplaced)
{
    ASSERT_TRUE(QFile::copy(layout().serverFolder + QStringLiteral("ZymTemp.db"), workFile()));
    Result<Database> other = Database::open(workFile());
    ASSERT_TRUE(other);
    ASSERT_TRUE(other.value().execute(QStringLiteral("INSERT INTO yyEmail2 (EmailSubject) VALUES ('kept')")));
    ASSERT_TRUE(other.value().execute(QStringLiteral("BEGIN EXCLUSIVE")));
    ASSERT_TRUE(other.value().execute(QStringLiteral("INSERT INTO yyEmail2 (EmailSubject) VALUES ('busy')")));
    const auto inode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(workFile()).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    (void)TempDB();
    EXPECT_EQ(inode(), before);
    EXPECT_TRUE(logTexts().filter(QStringLiteral("The work database")).isEmpty());
    ASSERT_TRUE(other.value().execute(QStringLiteral("COMMIT")));
    EXPECT_EQ(other.value().queryValue(QStringLiteral("SELECT COUNT(*) FROM yyEmail2")).value().toInt(), 2);
}

TEST_F(AgentDataFiles, MainFileThatCannotBeOpenedStopsTheRun)
{
    for (const bool autoRun : {false, true}) {
        SCOPED_TRACE(autoRun ? "AUTO" : "interactive");
        clearRunStop();
        gfDBOpenFailedYN = false;
        m_ui.reset();
        QFile::remove(logPath());
        Agent_SetRunFlags(autoRun, false, true);
        breakMainFile();

        EXPECT_EQ(CurrentDB(), nullptr);
        EXPECT_TRUE(gfDBOpenFailedYN);
        EXPECT_TRUE(Run_StopRequested());
        EXPECT_EQ(shown(UiCallKind::Error).size(), autoRun ? 0 : 1) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
        const QString failed = QStringLiteral("Failed open database - ") + layout().dataFolder + QStringLiteral("Gone.db");
        EXPECT_TRUE(logTexts().contains(failed)) << logTexts().join(QLatin1Char('\n')).toStdString();
        // Later asks give nothing at once, without a report for every step of the e-mail in hand.
        EXPECT_EQ(CurrentDB_NewHandle(), nullptr);
        EXPECT_EQ(shown(UiCallKind::Error).size(), autoRun ? 0 : 1);
        Agent_SetRunFlags(false, false, false);
    }
}

TEST_F(AgentDataFiles, ActionFileDefaultsToDataActionBesideTheMainFile)
{
    removeIniKey(agentIni(), QStringLiteral("DataLink"), QStringLiteral("DataFileName_Action"));
    Database *action = ActionDB();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->path(), layout().dataFolder + QStringLiteral("Data_Action.db"));
}

TEST_F(AgentDataFiles, SingleLookupHandlesAreTheirOwn)
{
    Database *cached = CurrentDB();
    ASSERT_NE(cached, nullptr);
    std::unique_ptr<Database> first = CurrentDB_NewHandle();
    std::unique_ptr<Database> second = CurrentDB_NewHandle();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), cached);
    EXPECT_NE(first.get(), second.get());
    ASSERT_TRUE(cached->execute(QStringLiteral("INSERT INTO Batch (BatchNo, BatchTypeID) VALUES (9, 1)")).ok());
    Result<QVariant> seen = first->queryValue(QStringLiteral("SELECT MAX(BatchNo) FROM Batch"));
    ASSERT_TRUE(seen.ok());
    EXPECT_EQ(seen.value().toInt(), 9);
    EXPECT_EQ(CurrentDB(), cached);
}

TEST_F(AgentDataFiles, MailboxHandleIsASecondHandleOnTheEmailFile)
{
    Database *email = EmailDB();
    Database *mailbox = MailboxDB();
    ASSERT_TRUE(email && mailbox);
    EXPECT_NE(email, mailbox);
    EXPECT_EQ(email->path(), mailbox->path());
    EXPECT_EQ(MailboxDB(), mailbox);
    // It reads the mailbox rows of the e-mail file, which needs no other file beside it.
    const Result<QList<QVariantMap>> files = mailbox->query(QStringLiteral("PRAGMA database_list"));
    ASSERT_TRUE(files.ok()) << files.errorText().toStdString();
    EXPECT_EQ(files.value().size(), 1);
    ASSERT_TRUE(emailDb().execute(QStringLiteral("INSERT INTO zmtMailbox (MailboxID, UserIDNo) VALUES (7, 3)")).ok());
    EXPECT_EQ(Getf_Find_MailboxDB(QStringLiteral("zmtMailbox"), QStringLiteral("UserIDNo"), 7, QStringLiteral("MailboxID")).toInt(), 3);
}

TEST_F(AgentDataFiles, MissingEmailFileIsReportedOnBothHandles)
{
    writeIni(agentIni(), QStringLiteral("DataLink"), QStringLiteral("ZymDataFileName"), QStringLiteral("Gone.db"));
    EXPECT_EQ(MailboxDB(), nullptr);
    const QString path = layout().dataFolder + QStringLiteral("Gone.db");
    ASSERT_EQ(shown(UiCallKind::Message).size(), 1);
    EXPECT_EQ(shown(UiCallKind::Message).front(), QStringLiteral("Mailbox Data File: ") + path + QStringLiteral(" does not exist!!"));
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).front().startsWith(QStringLiteral("MailboxDB() error on file ") + path +
                                                            QStringLiteral(": Error: ")));
    EXPECT_EQ(EmailDB(), nullptr);
    EXPECT_TRUE(shown(UiCallKind::Message).back().endsWith(QStringLiteral(" EmailDB()")));
    EXPECT_FALSE(Run_StopRequested()); // the e-mail file alone does not end the run
}

} // namespace
} // namespace zym::test
