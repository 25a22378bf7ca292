// Tests of write scopes and whole statements: all or nothing, nesting, and locking only the file being written.
#include "common/WriteScope.h"

#include "common/Messages.h"
#include "common/SqlExecution.h"
#include "platform/db/Transaction.h"
#include "tests/common/DataFixture.h"

#include <QScopeGuard>

#include <functional>
#include <memory>

namespace zym::test {
namespace {

class WriteScopeTest : public DataFixture {
protected:
    Database &work()
    {
        Result<Database *> opened = m_registry.handle(DatabaseKind::Work);
        if (!opened)
            std::abort();
        return *opened.value();
    }
    qint64 count(DatabaseKind kind, const QString &table)
    {
        return valueIn(kind, QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
};

TEST_F(WriteScopeTest, AStatementThatFailsHalfWayLeavesNothingBehind)
{
    // OR FAIL keeps the rows written before the failing one; a whole statement must not.
    runIn(DatabaseKind::Work, QStringLiteral("INSERT INTO yxInOut (InOutID, InOutName) VALUES (3, 'Third')"));
    Result<qint64> ran = executeWhole(work(), QStringLiteral("INSERT OR FAIL INTO yyEmail_List (EmailID) "
                                                             "SELECT InOutID + 9 FROM yxInOut UNION ALL SELECT 10"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(dbErrorKind(ran.error()), DbErrorKind::DuplicateKey);
    EXPECT_EQ(count(DatabaseKind::Work, QStringLiteral("yyEmail_List")), 0);
}

TEST_F(WriteScopeTest, AWholeStatementReturnsTheRowsItChanged)
{
    Result<qint64> ran = executeWhole(work(), QStringLiteral("INSERT INTO yyFile (FolderName) SELECT InOutName FROM yxInOut"));
    ASSERT_TRUE(ran) << ran.errorText().toStdString();
    EXPECT_EQ(ran.value(), 2);
    EXPECT_EQ(executeWhole(work(), QStringLiteral("UPDATE yyFile SET UserIDNo = 1 WHERE FolderName = ?"),
                           {QStringLiteral("Nowhere")})
                  .value(),
              0);
}

TEST_F(WriteScopeTest, MoreThanOneStatementInOneCallIsRefusedAndNothingRuns)
{
    Result<qint64> ran = executeWhole(work(), QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('a'); DELETE FROM yxInOut"));
    EXPECT_FALSE(ran);
    EXPECT_EQ(count(DatabaseKind::Work, QStringLiteral("yyFile")), 0);
    EXPECT_EQ(count(DatabaseKind::Work, QStringLiteral("yxInOut")), 2);
}

TEST_F(WriteScopeTest, AScopeInsideTheCallersTransactionGoesWithIt)
{
    Database &db = work();
    {
        Transaction txn(db);
        ASSERT_TRUE(txn.started());
        ASSERT_TRUE(executeWhole(db, QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('inner')")));
        {
            WriteScope scope(db);
            ASSERT_TRUE(scope.started());
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('dropped')")));
            // not committed: rolled back on its own
        }
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT group_concat(FolderName) FROM yyFile")).value(),
                  QVariant(QStringLiteral("inner")));
        // the caller's rollback takes the scope's committed part too
    }
    EXPECT_EQ(count(DatabaseKind::Work, QStringLiteral("yyFile")), 0);
}

TEST_F(WriteScopeTest, AScopeRollsBackOnlyItsOwnPartWhereAnOuterScopeHasTheSameDepth)
{
    // A scope on another connection ends first, so the inner scope opens at the depth of the
    // scope around it: each must still undo or keep only its own rows.
    Database &db = work();
    Database other = openOwn(DatabaseKind::Email);
    WriteScope outer(db);
    ASSERT_TRUE(outer.started());
    auto elsewhere = std::make_unique<WriteScope>(other);
    ASSERT_TRUE(elsewhere->started());
    {
        WriteScope kept(db);
        ASSERT_TRUE(kept.started());
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('kept')")));
        elsewhere.reset();
        {
            WriteScope dropped(db);
            ASSERT_TRUE(dropped.started());
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('dropped')")));
        }
        {
            WriteScope alsoKept(db);
            ASSERT_TRUE(alsoKept.started());
            ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('also kept')")));
            ASSERT_TRUE(alsoKept.commit());
        }
        EXPECT_EQ(db.queryValue(QStringLiteral("SELECT group_concat(FolderName, '|') FROM yyFile")).value(),
                  QVariant(QStringLiteral("kept|also kept")));
        ASSERT_TRUE(kept.commit());
    }
    {
        WriteScope droppedWhole(db);
        ASSERT_TRUE(droppedWhole.started());
        ASSERT_TRUE(db.execute(QStringLiteral("DELETE FROM yyFile")));
    }
    ASSERT_TRUE(outer.commit());
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT group_concat(FolderName, '|') FROM yyFile")),
              QVariant(QStringLiteral("kept|also kept")));
}

TEST_F(WriteScopeTest, AScopeHoldsTheFileOfItsTableSoAnotherProgramWaitsForIt)
{
    Database &db = work();
    Database other = openOwn(DatabaseKind::Work, 100);
    WriteScope scope(db, QStringLiteral("yyFile"));
    ASSERT_TRUE(scope.started()) << scope.started().errorText().toStdString();
    Result<qint64> blocked = other.execute(QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('other')"));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(dbErrorKind(blocked.error()), DbErrorKind::FileLocked);
    ASSERT_TRUE(scope.commit());
    EXPECT_TRUE(other.execute(QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('other')")));
}

TEST_F(WriteScopeTest, AScopeLocksOnlyTheFileItWritesNotTheOtherAttachedFiles)
{
    // The work handle has the shared e-mail file attached; writing the work file must not hold up
    // another program writing the e-mail file.
    Database &db = work();
    Database agent = openOwn(DatabaseKind::Email, 100);
    WriteScope scope(db, QStringLiteral("yyFile"));
    ASSERT_TRUE(scope.started());
    ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('mine')")));
    Result<qint64> written = agent.execute(QStringLiteral("INSERT INTO Email (EmailSubject) VALUES ('new mail')"));
    EXPECT_TRUE(written) << written.errorText().toStdString();
    ASSERT_TRUE(scope.commit());
}

TEST_F(WriteScopeTest, AScopeOnATableThatIsNotThereDoesNotStart)
{
    WriteScope scope(work(), QStringLiteral("NoSuchTable"));
    EXPECT_FALSE(scope.started());
    EXPECT_FALSE(scope.commit());
}

// A commit that meets a reader holding the file past the busy timeout fails; the scope then
// takes everything back and lets the files go, so the next writer is not locked out for good.
TEST_F(WriteScopeTest, AScopeWhoseCommitFindsTheFileReadLetsTheFilesGoWhenItEnds)
{
    Result<Database *> opened = m_registry.handle(DatabaseKind::Email);
    ASSERT_TRUE(opened) << opened.errorText().toStdString();
    Database &email = *opened.value();
    email.setBusyTimeout(100);
    runIn(DatabaseKind::Email, QStringLiteral("INSERT INTO Email (EmailSubject, FiledStatusID) VALUES ('one', 1)"));
    Database reader = openOwn(DatabaseKind::Email, 100);
    {
        Result<Cursor> reading = reader.cursor(QStringLiteral("SELECT EmailID FROM Email"));
        ASSERT_TRUE(reading) << reading.errorText().toStdString();
        WriteScope scope(email);
        ASSERT_TRUE(scope.started());
        ASSERT_TRUE(email.execute(QStringLiteral("UPDATE Email SET FiledStatusID = 3")));
        ASSERT_TRUE(email.execute(QStringLiteral("UPDATE work.yyFile SET UserIDNo = 1")));
        const Status saved = scope.commit();
        ASSERT_FALSE(saved);
        EXPECT_EQ(dbErrorKind(saved.error()), DbErrorKind::FileLocked);
    }
    EXPECT_FALSE(email.inTransaction());
    Database other = openOwn(DatabaseKind::Email, 100);
    Result<qint64> written = other.execute(QStringLiteral("UPDATE Email SET EmailSubject = 'two'"));
    EXPECT_TRUE(written) << written.errorText().toStdString();
    EXPECT_EQ(valueIn(DatabaseKind::Email, QStringLiteral("SELECT FiledStatusID FROM Email")), QVariant(1));
}

// A box that waits for the user while the program keeps the e-mail file locked would keep every
// other user and the agent waiting as long. What a scope reports is shown once the scope has let
// the file go, in the order it was reported; the error is counted at once.
TEST_F(WriteScopeTest, ABoxReportedInsideAScopeIsShownOnceTheFileIsFree)
{
    // Tries another program's write at the moment each box shows.
    class WritingWhileShown : public ScriptedUiServices {
    public:
        explicit WritingWhileShown(std::function<Database()> open) : m_open(std::move(open)) {}
        QStringList written;

    protected:
        void showBox(UiCallKind kind, const QString &text, const QString &title) override
        {
            ScriptedUiServices::showBox(kind, text, title);
            Database other = m_open();
            const Result<qint64> done =
                other.execute(QStringLiteral("INSERT INTO Email (EmailSubject) VALUES (?)"), {text});
            written << (done ? text : QStringLiteral("locked: ") + text);
        }

    private:
        std::function<Database()> m_open;
    } ui([this] { return openOwn(DatabaseKind::Email, 100); });
    UiServices *previous = UiServices::setCurrent(&ui);
    const auto restore = qScopeGuard([previous] { UiServices::setCurrent(previous); });

    Result<Database *> opened = m_registry.handle(DatabaseKind::Email);
    ASSERT_TRUE(opened) << opened.errorText().toStdString();
    Database &email = *opened.value();
    {
        WriteScope outer(email, QStringLiteral("Email"));
        ASSERT_TRUE(outer.started());
        ShowErr(QStringLiteral("first"));
        {
            WriteScope inner(email);
            ShowWarning(QStringLiteral("second"));
        }
        EXPECT_TRUE(ui.written.isEmpty());
        EXPECT_EQ(m_messages.errorCount(), 1);
    }
    EXPECT_EQ(ui.written, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    ShowErr(QStringLiteral("third"));
    EXPECT_EQ(ui.written.size(), 3);
}

// The reported form of a statement, as the programs' execute routines use it.
TEST_F(WriteScopeTest, AReportedStatementShowsTheErrorAndTheSqlButNeverTheBoundValues)
{
    ExecuteRules rules;
    rules.errorPrefix = QStringLiteral("DB_Temp_Execute:- ");
    rules.failureValue = -9;
    const qint64 result = executeReported(&work(), Error(), QStringLiteral("UPDATE NoSuchTable SET x = ?"),
                                          {QStringLiteral("s3cret")}, rules);
    EXPECT_EQ(result, -9);
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], QStringLiteral("DB_Temp_Execute:- no such table: NoSuchTable"));
    EXPECT_EQ(errors[1], QStringLiteral("SQL:- UPDATE NoSuchTable SET x = ?"));
}

TEST_F(WriteScopeTest, AReportedStatementWithoutADatabaseReportsWhyItIsNotOpen)
{
    ExecuteRules rules;
    rules.errorPrefix = QStringLiteral("DB_Execute:- ");
    rules.showSql = [] { return false; };
    EXPECT_EQ(executeReported(nullptr, makeError(QStringLiteral("Could not find file /x/CrmData.db")),
                              QStringLiteral("DELETE FROM Company"), {}, rules),
              0);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("DB_Execute:- Could not find file /x/CrmData.db")});
}

TEST_F(WriteScopeTest, AReportedStatementPassesOverTheFailuresItsRulesSilence)
{
    ExecuteRules rules;
    rules.failureValue = -9;
    rules.silent = [](const Error &error) { return error.text.contains(QLatin1String("no such table")); };
    EXPECT_EQ(executeReported(&work(), Error(), QStringLiteral("DELETE FROM Gone"), {}, rules), -9);
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(WriteScopeTest, AReportedStatementOnAFileHeldByAnotherProgramFailsAsLocked)
{
    Database &db = work();
    db.setBusyTimeout(100);
    Database other = openOwn(DatabaseKind::Work);
    Transaction holding(other);
    ASSERT_TRUE(holding.started());
    ExecuteRules rules;
    rules.errorPrefix = QStringLiteral("DB_Temp_Execute:- ");
    rules.failureValue = -9;
    EXPECT_EQ(executeReported(&db, Error(), QStringLiteral("DELETE FROM yxInOut"), {}, rules), -9);
    ASSERT_FALSE(shown(UiCallKind::Error).isEmpty());
    // Not what SQLite says ("database is locked"), but what it means for the user: who holds the
    // file, and to try again.
    const QString told = shown(UiCallKind::Error).first();
    EXPECT_TRUE(told.startsWith(QStringLiteral("DB_Temp_Execute:- Another user or program"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("database is locked"))) << told.toStdString();
    EXPECT_TRUE(told.contains(work().path())) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("try again"))) << told.toStdString();
    ASSERT_TRUE(holding.rollback());
    EXPECT_EQ(count(DatabaseKind::Work, QStringLiteral("yxInOut")), 2);
}

} // namespace
} // namespace zym::test
