// Tests of the agent's statement runners: which file runs a statement, and how each reports a failure.
#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentServices.h"
#include "agent/core/AgentSqlExecute.h"
#include "agent/core/RunStop.h"

#include "tests/agent/core/AgentFixture.h"

namespace zym::test {
namespace {

using AgentSqlExecute = AgentFixture;

// DB_Execute picks the file by the statement's text: the UPDATE on Action reaches the action file,
// the one on Company the main file. Seeding and reading back address each database by itself, past
// the routing under test. The result is the number of rows changed.
TEST_F(AgentSqlExecute, TheWordActionSendsAStatementToTheActionFile)
{
    ASSERT_TRUE(actionDb().execute(QStringLiteral("INSERT INTO Action (ActionID, SubjectText) VALUES (3, 'old')")).ok());
    mainExec(QStringLiteral("INSERT INTO Company (CompanyID, CompanyName) VALUES (1, 'Acme')"));
    EXPECT_EQ(DB_Execute(QStringLiteral("UPDATE Action SET SubjectText = ? WHERE ActionID = 3"), {QStringLiteral("new")}), 1);
    EXPECT_EQ(actionDb().queryValue(QStringLiteral("SELECT SubjectText FROM Action")).value(), QVariant(QStringLiteral("new")));
    EXPECT_EQ(DB_Execute(QStringLiteral("UPDATE Company SET CompanyName = ? WHERE CompanyID = 1"), {QStringLiteral("Acme Ltd")}), 1);
    EXPECT_EQ(mainValue(QStringLiteral("SELECT CompanyName FROM Company")), QVariant(QStringLiteral("Acme Ltd")));
    EXPECT_EQ(DB_Action_Execute(QStringLiteral("DELETE FROM Action")), 1);
    EXPECT_EQ(uiCallCount(), 0);
}

// The statement names a table that does not exist, so it fails in whichever file it runs.
// DB_Execute and DB_Action_Execute then return 0 and report under the same DB_Execute prefix; the
// other two return -9, and DB_Email_Execute shows boxes only in debug mode.
TEST_F(AgentSqlExecute, FailureReportsTable)
{
    struct Case {
        const char *name;
        qint64 (*run)(const QString &, const QVariantList &);
        bool debug;
        qint64 result;
        QString firstReport; // empty: no box
        bool logged;
    };
    const Case cases[] = {
        {"DB_Execute", DB_Execute, false, 0, QStringLiteral("DB_Execute:- "), true},
        {"DB_Action_Execute", DB_Action_Execute, false, 0, QStringLiteral("DB_Execute:- "), true},
        {"DB_Temp_Execute", DB_Temp_Execute, false, -9, QStringLiteral("DB_Temp_Execute:- "), true},
        {"DB_Email_Execute outside debug mode: only the log", DB_Email_Execute, false, -9, QString(), true},
        {"DB_Email_Execute in debug mode", DB_Email_Execute, true, -9, QStringLiteral("DB_Email_Execute:- "), true},
    };
    const QString sql = QStringLiteral("UPDATE NoSuchTable SET X = 1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes and the log are emptied per row; otherwise a row that expects no box would see
        // those of the row before.
        m_ui.reset();
        QFile::remove(logPath());
        Agent_SetRunFlags(false, c.debug, true);
        EXPECT_EQ(c.run(sql, {}), c.result);
        const QStringList boxes = shown(UiCallKind::Error);
        if (c.firstReport.isEmpty()) {
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            // Ends the test here if the count is wrong, because the two at() calls below need both
            // entries: the report, then the SQL.
            ASSERT_EQ(boxes.size(), 2);
            EXPECT_TRUE(boxes.at(0).startsWith(c.firstReport)) << boxes.at(0).toStdString();
            EXPECT_EQ(boxes.at(1), QStringLiteral("SQL:- ") + sql);
        }
        EXPECT_EQ(logTexts().contains(QStringLiteral("SQL:- ") + sql) || logTexts().contains(QStringLiteral("Error Text:SQL:- ") + sql),
                  c.logged);
    }
}

TEST_F(AgentSqlExecute, ActionFileThatCannotBeOpenedStopsTheRunToo)
{
    writeIni(agentIni(), QStringLiteral("DataLink"), QStringLiteral("DataFileName_Action"), QStringLiteral("Gone.db"));
    // 0 is also what a failed statement returns, so the stop request and the log line with the
    // file's full path are what show that the open failed.
    EXPECT_EQ(DB_Action_Execute(QStringLiteral("DELETE FROM Action")), 0);
    EXPECT_TRUE(Run_StopRequested());
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Failed open database - ") + layout().dataFolder + QStringLiteral("Gone.db")));
}

} // namespace
} // namespace zym::test
