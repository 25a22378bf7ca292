// Tests of DB_Execute, DB_Action_Execute, DB_Email_Execute and DB_Temp_Execute: rows changed, failure values and reports.
#include "filer/core/SqlExecute.h"

#include "filer/core/DataFiles.h"
#include "filer/core/Globals.h"
#include "tests/filer/core/FilerDataFixture.h"

#include <QFile>

#include <stdexcept>

namespace zym::test {
namespace {

// Runs the same kinds of statement through the four execute helpers and checks the row count, the
// failure value and the error reports of each. The differences between the helpers are held in one
// table, which the first two tests walk through. The others take up single rules: a failed
// statement leaves no rows behind, the data files reach each other by schema name, and the e-mail
// helper treats some errors in its own way. Results are read back from the data files, not through
// the helpers.
class FilerSqlExecute : public FilerDataFixture {};

struct Helper {
    const char *name;
    qint64 (*run)(const QString &, const QVariantList &);
    const char *table;       // a table of the helper's own file
    const char *prefix;      // the first report's words
    // A failure of 0 looks the same as a statement that matched no row, so for those helpers only
    // the reports tell the two apart; -9 can never be a row count.
    qint64 failure;
    bool sqlShown;           // outside debug mode
};

// DB_Action_Execute reports under the words of DB_Execute, so its prefix here is no slip. Only the
// e-mail helper holds back the SQL text.
const Helper kHelpers[] = {
    {"DB_Execute", &DB_Execute, "zmtStaffGroup", "DB_Execute:- ", 0, true},
    {"DB_Action_Execute", &DB_Action_Execute, "Action", "DB_Execute:- ", 0, true},
    {"DB_Email_Execute", &DB_Email_Execute, "EmailFile", "DB_Email_Execute:- ", -9, false},
    {"DB_Temp_Execute", &DB_Temp_Execute, "yyFile", "DB_Temp_Execute:- ", -9, true},
};

TEST_F(FilerSqlExecute, EachHelperRunsOnItsOwnFileAndReturnsTheRowsChanged)
{
    for (const Helper &h : kHelpers) {
        const QString table = QString::fromLatin1(h.table);
        // The work table has a user column of another name than the other three tables.
        const QString field = table == QLatin1String("yyFile") ? QStringLiteral("UserIDNo") : QStringLiteral("CreatedByUserID");
        // Inserting 1, 2 and 2 gives 3; the update then matches the two rows holding 2, and the
        // delete finds no 99 and gives 0.
        EXPECT_EQ(h.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (?), (?), (?)").arg(table, field), {1, 2, 2}), 3) << h.name;
        EXPECT_EQ(h.run(QStringLiteral("UPDATE %1 SET %2 = 5 WHERE %2 = ?").arg(table, field), {2}), 2) << h.name;
        EXPECT_EQ(h.run(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, field), {99}), 0) << h.name;
    }
    // Changing no row is a normal outcome and must not be reported.
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerSqlExecute, AFailingStatementGivesTheHelpersValueAndItsReports)
{
    for (const Helper &h : kHelpers) {
        // Clears the reports of the helper before, as the list is compared as a whole.
        m_ui.reset();
        const QString sql = QStringLiteral("UPDATE NoSuchTable SET x = 1");
        EXPECT_EQ(h.run(sql, {}), h.failure) << h.name;
        QStringList expected{QString::fromLatin1(h.prefix) + QStringLiteral("no such table: NoSuchTable")};
        // The statement comes as a second report, after the error itself.
        if (h.sqlShown)
            expected << QStringLiteral("SQL:- ") + sql;
        EXPECT_EQ(shown(UiCallKind::Error), expected) << h.name;
    }
}

TEST_F(FilerSqlExecute, TheEmailHelperShowsTheStatementInDebugMode)
{
    gfDebugModeYN = true;
    EXPECT_EQ(DB_Email_Execute(QStringLiteral("DELETE FROM Nowhere")), -9);
    EXPECT_EQ(shown(UiCallKind::Error), (QStringList{QStringLiteral("DB_Email_Execute:- no such table: Nowhere"),
                                                    QStringLiteral("SQL:- DELETE FROM Nowhere")}));
}

TEST_F(FilerSqlExecute, TheEmailHelperPassesOverARecordDeletedUnderIt)
{
    // The function below is called once for each row, so without this row the update would succeed
    // with 0 and never throw.
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO Email (EmailSubject) VALUES ('gone')"));
    zym::Database *email = EmailDB();
    ASSERT_NE(email, nullptr);
    // Registered on the e-mail handle so that the statement can call it; its exception makes the
    // statement fail with exactly this text.
    ASSERT_TRUE(email->registerFunction(QStringLiteral("zym_row_gone"), 0, [](const QVariantList &) -> QVariant {
        throw std::runtime_error("Record is deleted.");
    }));
    // The caller still gets the failure value; only the boxes are left out for this one error.
    EXPECT_EQ(DB_Email_Execute(QStringLiteral("UPDATE Email SET EmailSubject = zym_row_gone()")), -9);
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(FilerSqlExecute, AStatementThatFailsHalfWayChangesNothing)
{
    // OR FAIL would keep the rows before the clash; the helpers keep none.
    EXPECT_EQ(DB_Temp_Execute(QStringLiteral("INSERT OR FAIL INTO yyEmail_List (EmailID) "
                                             "SELECT FiledStatusID FROM yxFiledStatus UNION ALL SELECT 2")),
              -9);
    // Rows inserted before the clash over EmailID 2 must be gone as well, so the count is 0.
    EXPECT_EQ(valueIn(workFile(), QStringLiteral("SELECT COUNT(*) FROM yyEmail_List")).toLongLong(), 0);
    // The update turns group 1 into 5, then fails as 2 becomes the 3 that already exists. If the
    // first change were kept, the list would hold a 5; it must still read 1,2,3.
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO zmtMailboxGroup (MailboxID, GroupID) VALUES (1, 1), (1, 2), (1, 3)"));
    EXPECT_EQ(DB_Email_Execute(QStringLiteral("UPDATE OR FAIL zmtMailboxGroup SET GroupID = CASE GroupID WHEN 1 THEN 5 WHEN 2 THEN 3 ELSE GroupID END "
                                              "WHERE MailboxID = 1")),
              -9);
    EXPECT_EQ(valueIn(layout().emailFile(), QStringLiteral("SELECT group_concat(GroupID) FROM zmtMailboxGroup")),
              QVariant(QStringLiteral("1,2,3")));
}

TEST_F(FilerSqlExecute, AStatementReachesTheOtherFilesThroughTheirSchemaNames)
{
    runIn(layout().emailFile(), QStringLiteral("INSERT INTO Email (EmailID, EmailSubject) VALUES (8, 'old')"));
    // The work file's helper reads the Email table under the schema name "email" and puts the
    // subject 'new' in its own list.
    ASSERT_EQ(DB_Temp_Execute(QStringLiteral("INSERT INTO yyEmail_List (EmailID, EmailSubject, fUpdatedYN) "
                                             "SELECT EmailID, 'new', 1 FROM email.Email")),
              1);
    // The opposite direction: the e-mail helper reads the list as "work" and carries 'new' over
    // the 'old' subject of e-mail 8.
    EXPECT_EQ(DB_Email_Execute(QStringLiteral("UPDATE Email SET EmailSubject = l.EmailSubject FROM work.yyEmail_List AS l "
                                              "WHERE l.EmailID = Email.EmailID AND l.fUpdatedYN = 1")),
              1);
    EXPECT_EQ(valueIn(layout().emailFile(), QStringLiteral("SELECT EmailSubject FROM Email")), QVariant(QStringLiteral("new")));
}

TEST_F(FilerSqlExecute, AMissingFileIsReportedByItsHandleAndThenByTheHelper)
{
    ASSERT_TRUE(QFile::remove(layout().mainFile()));
    const QString sql = QStringLiteral("DELETE FROM Company");
    EXPECT_EQ(DB_Execute(sql), 0);
    const QString missing = QStringLiteral("Could not find file ") + layout().mainFile();
    // The same cause is reported twice, first by the code that opens the file and then by the
    // helper under its prefix, followed by the statement.
    EXPECT_EQ(shown(UiCallKind::Error),
              (QStringList{missing, QStringLiteral("DB_Execute:- ") + missing, QStringLiteral("SQL:- ") + sql}));
}

} // namespace
} // namespace zym::test
