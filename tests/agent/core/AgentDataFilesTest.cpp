// Tests of the agent's data files: the work database from its template, the end of a run on a data file that cannot be opened, and the extra handles.
#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentServices.h"
#include "agent/core/RunStop.h"
#include "common/RecordHelpers.h"

#include "tests/agent/core/AgentFixture.h"

#include <QFile>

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

TEST_F(AgentDataFiles, MissingTemplateIsReportedAndGivesNoHandle)
{
    ASSERT_TRUE(QFile::remove(layout().serverFolder + QStringLiteral("ZymTemp.db")));
    EXPECT_EQ(TempDB(), nullptr);
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1); // the failed copy
    ASSERT_EQ(shown(UiCallKind::Message).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Message).front().endsWith(QStringLiteral(" TempDB()")));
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
