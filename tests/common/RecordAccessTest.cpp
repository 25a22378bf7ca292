// Tests of the record helpers: rows added and changed with their audit fields, next keys, one-field lookups and counts.
#include "common/RecordAccess.h"

#include "common/ValueHelpers.h"
#include "common/WriteScope.h"
#include "tests/common/DataFixture.h"
#include "tests/support/WriteLockHolder.h"

#include <optional>

#include <unistd.h>

namespace zym::test {
namespace {

// Adds, changes, deletes, numbers and looks up rows through a registry handle from db(), then
// reads the data back with row() or valueIn(), so the stored result is checked and not just the
// helper's answer. audit() supplies the user number and a fixed clock, which lets time stamps be
// compared as exact text. Expected failures come back as a false Result, which the tests keep
// apart from a successful Result holding false or Empty. Two tests put another writer in the way
// to check the locking. RecordFind adds a fixed set of companies and contacts on top for the
// lookups and counts.
const QDateTime kNow(QDate(2024, 5, 6), QTime(9, 30, 15));
// The same moment as kNow, in the text form the audit fields are stored in. The two must be
// changed together, or the time checks in this file fail.
const QString kNowText = QStringLiteral("2024-05-06 09:30:15");

class RecordAccessTest : public DataFixture {
protected:
    // The handle belongs to m_registry and is only lent here. A test that needs a second,
    // independent connection takes its own from openOwn().
    Database &db(DatabaseKind kind = DatabaseKind::Main)
    {
        // GoogleTest's ASSERT macros return void, so they cannot be used in a function that
        // returns a reference. Without a handle there is nothing to return, and the whole test
        // program stops.
        Result<Database *> opened = m_registry.handle(kind);
        if (!opened)
            std::abort();
        return *opened.value();
    }
    // The defaults differ on purpose between the two kinds of write: with user 0, adding leaves
    // the user fields null while changing writes 0. Tests of the other choice pass the flags
    // themselves.
    AuditRules audit(qint64 user, bool appendWritesZero = false, bool updateWritesZero = true) const
    {
        AuditRules rules;
        // The user number is captured by value because the rules, and this function inside them,
        // are used after audit() has returned.
        rules.userIdNo = [user] { return user; };
        rules.appendWritesZeroUser = appendWritesZero;
        rules.updateWritesZeroUser = updateWritesZero;
        rules.clock = [] { return kNow; };
        return rules;
    }
    // Gives the first row of the query by column name. A failed query is reported as a test
    // failure and, like a query without rows, gives an empty map, in which a lookup by name yields
    // an invalid QVariant.
    QVariantMap row(DatabaseKind kind, const QString &sql, const QVariantList &binds = {})
    {
        // Reads through a connection of its own, not the handle that did the writing, so the row
        // has to be visible outside that handle.
        Database own = openOwn(kind);
        Result<QList<QVariantMap>> rows = own.query(sql, binds);
        EXPECT_TRUE(rows) << rows.errorText().toStdString();
        return rows && !rows.value().isEmpty() ? rows.value().first() : QVariantMap();
    }
};

TEST_F(RecordAccessTest, AnAddedRowCarriesItsFieldsTheTimesAndTheUser)
{
    AppendFields fields;
    fields.textField = QStringLiteral("CompanyName");
    // Holds both kinds of quote and an ampersand: a single quote would end a text literal if the
    // value were pasted unescaped into the SQL. It has to come back unchanged.
    fields.textValue = QStringLiteral("O'Brien & \"Sons\"");
    fields.numberField1 = QStringLiteral("GroupID_Primary");
    fields.numberValue1 = 3;
    Result<qint64> id = appendRecord(db(), QStringLiteral("Company"), QStringLiteral("CompanyID"), true, fields, audit(12));
    ASSERT_TRUE(id) << id.errorText().toStdString();
    EXPECT_GT(id.value(), 0);
    const QVariantMap r = row(DatabaseKind::Main, QStringLiteral("SELECT * FROM Company WHERE CompanyID = ?"), {id.value()});
    EXPECT_EQ(r.value("CompanyName"), QVariant(QStringLiteral("O'Brien & \"Sons\"")));
    EXPECT_EQ(r.value("GroupID_Primary").toLongLong(), 3);
    // Adding stamps the created pair and the last-updated pair alike, so a new row shows the same
    // time and user in both.
    EXPECT_EQ(r.value("CreatedTS"), QVariant(kNowText));
    EXPECT_EQ(r.value("LastUpdatedTS"), QVariant(kNowText));
    EXPECT_EQ(r.value("CreatedByUserID").toLongLong(), 12);
    EXPECT_EQ(r.value("LastUpdatedBYUserID").toLongLong(), 12);
}

TEST_F(RecordAccessTest, AUserNumberOfZeroIsWrittenOnAddingOnlyWhereTheRulesSaySo)
{
    // appendWritesZero is the rule under test, and userFieldsNull is what both user fields must
    // then show: null when zero is not written, a value when it is.
    struct Case {
        bool appendWritesZero;
        bool userFieldsNull;
    };
    for (const Case &c : {Case{false, true}, Case{true, false}}) {
        Result<qint64> id = appendRecord(db(), QStringLiteral("Job"), QStringLiteral("JobID"), true, AppendFields(),
                                         audit(0, c.appendWritesZero));
        ASSERT_TRUE(id);
        const QVariantMap r = row(DatabaseKind::Main, QStringLiteral("SELECT * FROM Job WHERE JobID = ?"), {id.value()});
        EXPECT_EQ(r.value("CreatedByUserID").isNull(), c.userFieldsNull);
        EXPECT_EQ(r.value("LastUpdatedBYUserID").isNull(), c.userFieldsNull);
        // The time is stamped in both cases; the zero rule governs the user fields alone.
        EXPECT_EQ(r.value("CreatedTS"), QVariant(kNowText));
    }
}

TEST_F(RecordAccessTest, ANumberOfZeroAndAnEmptyFieldNameLeaveTheirFieldsAtTheDefault)
{
    // A number value of 0 means there is nothing to write, so its field is left out of the insert.
    // That is why the add succeeds although numberField2 names a field the table does not have.
    AppendFields fields;
    fields.textField = QStringLiteral("GroupName");
    fields.textValue = QString(); // an empty text is still written, as an empty text
    fields.numberField1 = QStringLiteral("FileToJobYN");
    fields.numberValue1 = 0;
    fields.numberField2 = QStringLiteral("NoSuchField"); // not looked at: its value is 0
    Result<qint64> id = appendRecord(db(), QStringLiteral("zmtGroup"), QStringLiteral("GroupID"), true, fields, audit(1));
    ASSERT_TRUE(id) << id.errorText().toStdString();
    const QVariantMap r = row(DatabaseKind::Main, QStringLiteral("SELECT * FROM zmtGroup WHERE GroupID = ?"), {id.value()});
    EXPECT_EQ(r.value("GroupName"), QVariant(QStringLiteral("")));
    // Qt treats a null QString and an empty one as equal, so the comparison above does not settle
    // which was stored. This line does.
    EXPECT_FALSE(r.value("GroupName").isNull());
    EXPECT_EQ(r.value("FileToJobYN").toLongLong(), 0);
}

TEST_F(RecordAccessTest, AKeyThatIsNotAutoNumberedIsTheNextNumber)
{
    const QString table = QStringLiteral("CompanyGroup");
    const QString key = QStringLiteral("CompanyGroupID");
    // Passing false for the auto-number argument makes the helper work out the key itself. In an
    // empty table the first key is 1.
    Result<qint64> first = appendRecord(db(), table, key, false, AppendFields(), audit(1));
    ASSERT_TRUE(first) << first.errorText().toStdString();
    EXPECT_EQ(first.value(), 1);
    // Leaves keys 1 and 41 in the table. The next key is 42, one past the last key, and not 3,
    // which a count of the rows would suggest.
    runIn(DatabaseKind::Main, QStringLiteral("INSERT INTO CompanyGroup (CompanyGroupID) VALUES (41)"));
    EXPECT_EQ(appendRecord(db(), table, key, false, AppendFields(), audit(1)).value(), 42);
}

TEST_F(RecordAccessTest, TwoProgramsTakingTheNextNumberQueueAndNeverTakeTheSameOne)
{
    // Two separate connections to the same file play the two programs. One from the registry twice
    // would not do, as a connection does not lock itself out.
    Database &mine = db();
    Database other = openOwn(DatabaseKind::Main, 100);
    {
        // This program is between taking its number and writing its row.
        WriteScope scope(mine, QStringLiteral("CompanyGroup"));
        // The scope must have started before the number is read. It keeps other writers out from
        // the reading of the last key until the commit; otherwise both sides could read the same
        // last key and both take 1.
        ASSERT_TRUE(scope.started());
        const Result<qint64> taken = nextId(mine, QStringLiteral("CompanyGroup"), QStringLiteral("CompanyGroupID"),
                                            KeyNumberReading::Whole);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken.value(), 1);
        // The other side meets the lock and fails as locked instead of coming back with a number.
        // Had it read the key first and waited only to write, it would have held 1 as well.
        Result<qint64> waiting =
            appendRecord(other, QStringLiteral("CompanyGroup"), QStringLiteral("CompanyGroupID"), false, AppendFields(), audit(2));
        ASSERT_FALSE(waiting);
        EXPECT_EQ(dbErrorKind(waiting.error()), DbErrorKind::FileLocked);
        // The row is written under the number taken earlier, inside the same scope, so the commit
        // makes the key visible to others together with the row that uses it.
        ASSERT_TRUE(mine.execute(QStringLiteral("INSERT INTO CompanyGroup (CompanyGroupID) VALUES (?)"), {taken.value()}));
        ASSERT_TRUE(scope.commit());
    }
    // With the lock gone, the same call reads key 1 as the last one and takes 2. The count of 2
    // below shows that the refused attempt left no row behind.
    Result<qint64> next =
        appendRecord(other, QStringLiteral("CompanyGroup"), QStringLiteral("CompanyGroupID"), false, AppendFields(), audit(2));
    ASSERT_TRUE(next) << next.errorText().toStdString();
    EXPECT_EQ(next.value(), 2);
    EXPECT_EQ(valueIn(DatabaseKind::Main, QStringLiteral("SELECT COUNT(*) FROM CompanyGroup")).toLongLong(), 2);
}

TEST_F(RecordAccessTest, AddingToAMissingTableOrFieldFailsAndAddsNothing)
{
    AppendFields fields;
    fields.textField = QStringLiteral("NoSuchField");
    fields.textValue = QStringLiteral("x");
    // The table exists but the field does not; the next line has the table itself missing. Both
    // must come back as failures.
    EXPECT_FALSE(appendRecord(db(), QStringLiteral("Company"), QStringLiteral("CompanyID"), true, fields, audit(1)));
    EXPECT_FALSE(appendRecord(db(), QStringLiteral("NoSuchTable"), QStringLiteral("ID"), true, AppendFields(), audit(1)));
    // A name that is not a plain name never reaches the SQL text.
    fields.textField = QStringLiteral("CompanyName) VALUES ('x'); DROP TABLE Company; --");
    // Pasted into the statement, this name would close the field list and drop the table. The
    // error text is checked as well, to show that the name check refused it and not the database.
    Result<qint64> injected = appendRecord(db(), QStringLiteral("Company"), QStringLiteral("CompanyID"), true, fields, audit(1));
    ASSERT_FALSE(injected);
    EXPECT_TRUE(injected.errorText().contains(QLatin1String("is not a valid field name")));
    // Answers two questions at once: the table is still there to be counted, and none of the
    // failed adds left a row in it.
    EXPECT_EQ(valueIn(DatabaseKind::Main, QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong(), 0);
}

TEST_F(RecordAccessTest, AddingToATableWithoutAuditFieldsStampsNone)
{
    AppendFields fields;
    fields.textField = QStringLiteral("FolderName");
    fields.textValue = QStringLiteral("Jobs");
    // The key field given here is rowid, SQLite's own name for a row's number. The rules carry
    // user 3 and a clock, yet the add has to succeed without any audit field to put them in.
    Result<qint64> id = appendRecord(db(DatabaseKind::Work), QStringLiteral("yyFile"), QStringLiteral("rowid"), true, fields, audit(3));
    ASSERT_TRUE(id) << id.errorText().toStdString();
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT FolderName FROM yyFile")), QVariant(QStringLiteral("Jobs")));
}

TEST_F(RecordAccessTest, AnAttachedTableIsWrittenThroughItsSchemaName)
{
    AppendFields fields;
    fields.textField = QStringLiteral("MailboxName");
    fields.textValue = QStringLiteral("Reception");
    // The work handle reaches the table through the attached schema "email". The check below opens
    // the email file directly and uses the plain table name, which proves that the row and its
    // returned key landed in that file.
    Result<qint64> id = appendRecord(db(DatabaseKind::Work), QStringLiteral("email.zmtMailbox"), QStringLiteral("MailboxID"),
                                     true, fields, audit(4));
    ASSERT_TRUE(id) << id.errorText().toStdString();
    EXPECT_EQ(valueIn(DatabaseKind::Email, QStringLiteral("SELECT MailboxName FROM zmtMailbox WHERE MailboxID = ?"), {id.value()}),
              QVariant(QStringLiteral("Reception")));
}

TEST_F(RecordAccessTest, AChangeSetsTheFieldOfTheFirstMatchingRowAndStampsIt)
{
    // Both rows match CompanyID 7 and start with the stamp 'old' and user 5, so a stamp on the
    // wrong row, or one left out on the right row, shows up.
    runIn(DatabaseKind::Main, QStringLiteral("INSERT INTO CompanyGroup (CompanyGroupID, CompanyID, GroupID, LastUpdatedTS, "
                                             "LastUpdatedBYUserID) VALUES (1, 7, 1, 'old', 5), (2, 7, 2, 'old', 5)"));
    // The arguments after the table are the key field and its value, then the field to set and its
    // new value. The true inside the Result means that a row was found, which is separate from the
    // call having worked.
    Result<bool> changed = updateRecord(db(), QStringLiteral("CompanyGroup"), QStringLiteral("CompanyID"), 7,
                                        QStringLiteral("GroupID"), 9, audit(0));
    ASSERT_TRUE(changed) << changed.errorText().toStdString();
    EXPECT_TRUE(changed.value());
    const QVariantMap first = row(DatabaseKind::Main, QStringLiteral("SELECT * FROM CompanyGroup WHERE CompanyGroupID = 1"));
    const QVariantMap second = row(DatabaseKind::Main, QStringLiteral("SELECT * FROM CompanyGroup WHERE CompanyGroupID = 2"));
    EXPECT_EQ(first.value("GroupID").toLongLong(), 9);
    EXPECT_EQ(first.value("LastUpdatedTS"), QVariant(kNowText));
    EXPECT_EQ(first.value("LastUpdatedBYUserID").toLongLong(), 0); // the filer writes 0 too
    EXPECT_EQ(second.value("GroupID").toLongLong(), 2);
    EXPECT_EQ(second.value("LastUpdatedTS"), QVariant(QStringLiteral("old")));
}

// A change reads the table's fields before it writes: with another program (the sqlite3 shell)
// holding the file's write lock, it waits for it from its start and writes once the other lets go,
// on the handle's own file and on a file attached to it alike; held past the wait, it fails as
// locked and writes nothing.
TEST_F(RecordAccessTest, AChangeWaitsForAnotherProgramHoldingTheFile)
{
    // handle is the connection that makes the change and file is the one the other program locks.
    // They differ in the attached case, where the work handle has to wait for a lock on the main
    // file.
    struct Case {
        const char *name;
        DatabaseKind handle;
        DatabaseKind file;
        QString table;
        bool letGoWhileWaiting;
    };
    // The order matters: each successful case stores its own name in the one Company row, and the
    // last case expects to find the name left by the case before it.
    const Case cases[] = {
        {"its own file", DatabaseKind::Main, DatabaseKind::Main, QStringLiteral("Company"), true},
        {"an attached file", DatabaseKind::Work, DatabaseKind::Main, QStringLiteral("crm.Company"), true},
        {"held past the wait", DatabaseKind::Main, DatabaseKind::Main, QStringLiteral("Company"), false},
    };
    runIn(DatabaseKind::Main, QStringLiteral("INSERT INTO Company (CompanyID, CompanyName) VALUES (3, 'Acme')"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Database &mine = db(c.handle);
        // Set anew in each pass, since the first and last cases both ask for the main handle. The
        // long wait leaves time for the lock to be let go; the short one lets the failing case end
        // soon.
        mine.setBusyTimeout(c.letGoWhileWaiting ? 5000 : 200);
        WriteLockHolder other(filePath(c.file));
        // The lock has to be held before the change begins, or the change could go through without
        // meeting it.
        ASSERT_TRUE(other.holding());
        // Stays empty in the case where the lock is kept past the wait. In the others it lets the
        // lock go once this process, given by its own process id, is seen waiting.
        std::optional<LetGoOnceWaiting> letGo;
        if (c.letGoWhileWaiting)
            letGo.emplace(other, ::getpid(), ::getpid());
        const Result<bool> changed = updateRecord(mine, c.table, QStringLiteral("CompanyID"), 3,
                                                  QStringLiteral("CompanyName"), QString::fromLatin1(c.name), audit(1));
        // Tells whether the wait was really seen. Without it, a change that never met the lock
        // would pass the test just as well. The lock is then released in every case, before the
        // stored name is read back.
        const bool sawTheWait = letGo && letGo->stop();
        (void)other.release();
        const QVariant stored = valueIn(DatabaseKind::Main, QStringLiteral("SELECT CompanyName FROM Company"));
        if (c.letGoWhileWaiting) {
            EXPECT_TRUE(sawTheWait);
            ASSERT_TRUE(changed) << changed.errorText().toStdString();
            EXPECT_EQ(stored, QVariant(QString::fromLatin1(c.name)));
        } else {
            ASSERT_FALSE(changed);
            EXPECT_EQ(dbErrorKind(changed.error()), DbErrorKind::FileLocked);
            // The failed change must leave the row as the second case wrote it, with the name "an
            // attached file".
            EXPECT_EQ(stored, QVariant(QString::fromLatin1(cases[1].name)));
        }
    }
}

TEST_F(RecordAccessTest, AChangeByUserZeroKeepsTheLastUserWhereTheRulesSaySo)
{
    runIn(DatabaseKind::Main, QStringLiteral("INSERT INTO Batch (BatchID, BatchNo, LastUpdatedBYUserID) VALUES (1, 1, 5)"));
    // The third argument of audit() turns off writing user 0 on a change. BatchNo goes from 1 to
    // 2, while the last user stays 5 instead of being overwritten with 0.
    ASSERT_TRUE(updateRecord(db(), QStringLiteral("Batch"), QStringLiteral("BatchID"), 1, QStringLiteral("BatchNo"), 2,
                             audit(0, true, false)).value());
    EXPECT_EQ(valueIn(DatabaseKind::Main, QStringLiteral("SELECT LastUpdatedBYUserID FROM Batch")).toLongLong(), 5);
}

TEST_F(RecordAccessTest, AChangeCanEmptyAFieldAndFindsNoRowForAnUnknownKey)
{
    runIn(DatabaseKind::Main, QStringLiteral("INSERT INTO Company (CompanyID, CompanyName) VALUES (3, 'Acme')"));
    // A null value is written as a database null and counts as a successful change, not as a
    // request to leave the field alone.
    EXPECT_TRUE(updateRecord(db(), QStringLiteral("Company"), QStringLiteral("CompanyID"), 3, QStringLiteral("CompanyName"),
                             nullValue(), audit(1)).value());
    EXPECT_TRUE(valueIn(DatabaseKind::Main, QStringLiteral("SELECT CompanyName FROM Company")).isNull());
    // An unknown key is no error: the call succeeds and holds false. Contrast the missing field
    // below, where the Result itself is a failure.
    Result<bool> none = updateRecord(db(), QStringLiteral("Company"), QStringLiteral("CompanyID"), 99,
                                     QStringLiteral("CompanyName"), QStringLiteral("x"), audit(1));
    ASSERT_TRUE(none);
    EXPECT_FALSE(none.value());
    EXPECT_FALSE(updateRecord(db(), QStringLiteral("Company"), QStringLiteral("CompanyID"), 3, QStringLiteral("NoSuchField"),
                              1, audit(1)));
}

TEST_F(RecordAccessTest, AChangeInATableWithoutAuditFieldsStillSetsTheField)
{
    runIn(DatabaseKind::Work, QStringLiteral("INSERT INTO yyEmailFolderEmail (EmailFolderID, EmailID) VALUES (1, 10)"));
    // Nothing is stamped here, as the table has no audit fields, but that must not stop the change
    // itself: EmailID goes from 10 to 11.
    EXPECT_TRUE(updateRecord(db(DatabaseKind::Work), QStringLiteral("yyEmailFolderEmail"), QStringLiteral("EmailFolderID"), 1,
                             QStringLiteral("EmailID"), 11, audit(1)).value());
    EXPECT_EQ(valueIn(DatabaseKind::Work, QStringLiteral("SELECT EmailID FROM yyEmailFolderEmail")).toLongLong(), 11);
}

TEST_F(RecordAccessTest, ADeleteRemovesOnlyTheFirstMatchingRow)
{
    runIn(DatabaseKind::Main, QStringLiteral("INSERT INTO CompanyGroup (CompanyGroupID, CompanyID) VALUES (1, 7), (2, 7)"));
    // Two rows share CompanyID 7. After one call the row with key 2 is still there, so the helper
    // deletes a single row and not the whole match.
    EXPECT_TRUE(deleteRecord(db(), QStringLiteral("CompanyGroup"), QStringLiteral("CompanyID"), 7).value());
    EXPECT_EQ(valueIn(DatabaseKind::Main, QStringLiteral("SELECT CompanyGroupID FROM CompanyGroup")).toLongLong(), 2);
    // No match gives a successful Result holding false, so value() is asked for. The missing table
    // on the next line is a failed Result and is tested without it.
    EXPECT_FALSE(deleteRecord(db(), QStringLiteral("CompanyGroup"), QStringLiteral("CompanyID"), 8).value());
    EXPECT_FALSE(deleteRecord(db(), QStringLiteral("NoSuchTable"), QStringLiteral("ID"), 1));
}

TEST_F(RecordAccessTest, TableExistsIgnoresCaseAndLooksInAnAttachedFileWhenNamed)
{
    EXPECT_TRUE(tableExists(db(DatabaseKind::Email), QStringLiteral("zmtmailboxgroup")).value());
    // One extra letter is enough for a no, so the name is compared as a whole and not by its
    // beginning.
    EXPECT_FALSE(tableExists(db(DatabaseKind::Email), QStringLiteral("zmtMailboxGroups")).value());
    // A bare name is looked for in the handle's own file only. The same table is found on the next
    // line once its schema "crm" is named.
    EXPECT_FALSE(tableExists(db(DatabaseKind::Email), QStringLiteral("Company")).value());
    EXPECT_TRUE(tableExists(db(DatabaseKind::Email), QStringLiteral("crm.Company")).value());
    EXPECT_FALSE(tableExists(db(DatabaseKind::Email), QStringLiteral("qaCompanyContact")).value()); // a view is no table
}

TEST_F(RecordAccessTest, TheNextNumberFollowsTheLastKey)
{
    // setup is the SQL that fills the emptied tables, source is a table name or a query, and
    // reading tells how a key held as text is turned into a number.
    struct Case {
        const char *setup;
        const char *source;
        KeyNumberReading reading;
        qint64 expected;
    };
    // With keys 4, 9 and 2, the table name gives 9 + 1 = 10, while the descending query ends on 2
    // and gives 3. A null key counts as 0, so the next is 1. Read by its leading digits, '17b' is
    // 17 and gives 18; 'b17' has none, counts as 0 and gives 1.
    const Case cases[] = {
        {"", "Job", KeyNumberReading::Whole, 1},
        {"INSERT INTO Job (JobID) VALUES (4), (9), (2)", "Job", KeyNumberReading::Whole, 10},
        // a query gives its last row in its own order, without an order of the helper's
        {"INSERT INTO Job (JobID) VALUES (4), (9), (2)", "SELECT * FROM Job ORDER BY JobID DESC", KeyNumberReading::Whole, 3},
        {"INSERT INTO Batch (BatchNo, BatchTypeID) VALUES (41, 1), (7, 2)", "SELECT * FROM Batch WHERE BatchTypeID = 1",
         KeyNumberReading::Whole, 42},
        {"INSERT INTO Batch (BatchNo) VALUES (NULL)", "SELECT * FROM Batch", KeyNumberReading::Whole, 1},
        {"INSERT INTO Batch (BatchNo) VALUES ('17')", "SELECT * FROM Batch", KeyNumberReading::Whole, 18},
        {"INSERT INTO Batch (BatchNo) VALUES ('17b')", "SELECT * FROM Batch", KeyNumberReading::Leading, 18},
        {"INSERT INTO Batch (BatchNo) VALUES ('b17')", "SELECT * FROM Batch", KeyNumberReading::Leading, 1},
    };
    for (const Case &c : cases) {
        // Both tables are emptied for each case, as keys left from the case before would change
        // which one comes last.
        runIn(DatabaseKind::Main, QStringLiteral("DELETE FROM Job"));
        runIn(DatabaseKind::Main, QStringLiteral("DELETE FROM Batch"));
        // An empty setup means that the tables stay empty, so there is no statement to run.
        if (*c.setup)
            runIn(DatabaseKind::Main, QString::fromLatin1(c.setup));
        // The key field follows from the source text: BatchNo if it mentions Batch, otherwise
        // JobID. A new case on a third table needs a change here.
        const QString key = QString::fromLatin1(c.source).contains(QLatin1String("Batch")) ? QStringLiteral("BatchNo")
                                                                                               : QStringLiteral("JobID");
        Result<qint64> next = nextId(db(), QString::fromLatin1(c.source), key, c.reading);
        ASSERT_TRUE(next) << c.source << ": " << next.errorText().toStdString();
        EXPECT_EQ(next.value(), c.expected) << c.setup << " / " << c.source;
    }
}

TEST_F(RecordAccessTest, TheNextNumberFailsOnAKeyThatIsNoNumberAMissingFieldOrALowerCaseQuery)
{
    runIn(DatabaseKind::Main, QStringLiteral("INSERT INTO Batch (BatchNo) VALUES ('17b')"));
    // The same '17b' that gives 18 when read by its leading digits is refused when the whole text
    // has to be a number.
    EXPECT_FALSE(nextId(db(), QStringLiteral("SELECT * FROM Batch"), QStringLiteral("BatchNo"), KeyNumberReading::Whole));
    // A missing key field fails for a table name and, on the next line, for a query too, although
    // the two kinds of source are read differently.
    EXPECT_FALSE(nextId(db(), QStringLiteral("Batch"), QStringLiteral("NoSuchField"), KeyNumberReading::Whole));
    EXPECT_FALSE(nextId(db(), QStringLiteral("SELECT * FROM Batch"), QStringLiteral("NoSuchField"), KeyNumberReading::Whole));
    // Only "SELECT" in capitals starts a query; otherwise the text is a table name, and no valid one.
    EXPECT_FALSE(nextId(db(), QStringLiteral("select * from Batch"), QStringLiteral("BatchNo"), KeyNumberReading::Whole));
}

// Adds the rows for the lookups. They are built to be ambiguous: '125' is the name of company 3
// and also the key of another company, and 'Acme' and 'acme' differ only in case, so a lookup that
// picks the wrong row gives a different folder name.
class RecordFind : public RecordAccessTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, before the rows go in.
        RecordAccessTest::SetUp();
        runIn(DatabaseKind::Main, QStringLiteral(
            "INSERT INTO Company (CompanyID, CompanyName, CompanyFolderName, Email) VALUES "
            "(1, 'Acme', 'ACME', NULL), (2, 'O''Brien \"Bros\"', 'OB', 'ob@example.com'), "
            "(3, '125', 'Digits', 'd@example.com'), (125, 'Hundred', 'H', 'h@example.com'), (4, 'acme', 'second', NULL)"));
        // Contact 7 has both names, 8 has neither and 9 has only a first name: the three cases the
        // full name and the initials have to deal with.
        runIn(DatabaseKind::Main, QStringLiteral(
            "INSERT INTO CompanyContact (CompanyContactID, CompanyID, FirstName, LastName) VALUES "
            "(7, 1, 'Ann', 'Lee'), (8, 1, NULL, NULL), (9, 1, 'Bo', NULL)"));
    }
    // Looks up one field and unwraps the Result. A failure fails the test and gives the text
    // "<error>", which cannot be mistaken for the invalid QVariant that stands for no row found.
    QVariant find(const QString &source, const QString &field, const QVariant &key, const QString &keyField)
    {
        Result<QVariant> found = findFirst(db(), source, field, key, keyField);
        EXPECT_TRUE(found) << found.errorText().toStdString();
        return found ? found.value() : QVariant(QStringLiteral("<error>"));
    }
};

TEST_F(RecordFind, FindsTheFirstRowForKeysOfEveryKind)
{
    struct Case {
        QVariant key;
        const char *keyField;
        QVariant expected; // invalid: Empty
    };
    // The text "125" against CompanyID finds company 125 and its folder "H"; against CompanyName
    // it finds company 3 and "Digits". "ACME" matches companies 1 and 4, and the first one wins.
    // An unknown key field gives Empty here and not a failure.
    const Case cases[] = {
        {125, "CompanyID", QStringLiteral("H")},
        {QStringLiteral("125"), "CompanyID", QStringLiteral("H")},        // digits held as text find a number key
        {QStringLiteral("125"), "CompanyName", QStringLiteral("Digits")}, // and a text key holding digits
        {QStringLiteral("ACME"), "CompanyName", QStringLiteral("ACME")},  // names compare without case: the first row
        {QStringLiteral("O'Brien \"Bros\""), "CompanyName", QStringLiteral("OB")},
        {QStringLiteral("o'brien \"bros\""), "CompanyName", QStringLiteral("OB")},
        {0, "CompanyID", QVariant()},
        {QStringLiteral("Nobody"), "CompanyName", QVariant()},
        {QStringLiteral("x' OR '1'='1"), "CompanyName", QVariant()},
        {nullValue(), "CompanyID", QVariant()},
        {QVariant(), "CompanyID", QVariant()},
        {1, "NoSuchKeyField", QVariant()},
    };
    for (const Case &c : cases) {
        const QVariant found = find(QStringLiteral("Company"), QStringLiteral("CompanyFolderName"), c.key,
                                    QString::fromLatin1(c.keyField));
        // Validity is compared first, because Empty has no value to compare. The values are looked
        // at only where a row is expected.
        EXPECT_EQ(found.isValid(), c.expected.isValid()) << c.key.toString().toStdString() << " in " << c.keyField;
        if (c.expected.isValid()) {
            EXPECT_EQ(found, c.expected) << c.key.toString().toStdString() << " in " << c.keyField;
        }
    }
}

TEST_F(RecordFind, AFieldWithoutValueIsNullAndAQueryTextIsASource)
{
    // Asks for "email" where the field is spelled "Email", so field names match without case. The
    // row exists but its value is null, which has to stay distinct from the Empty of no row.
    const QVariant email = find(QStringLiteral("Company"), QStringLiteral("email"), 1, QStringLiteral("CompanyID"));
    EXPECT_TRUE(isNullValue(email));
    // The query, closing semicolon included, leaves companies 125 and 4. So "acme" finds company 4
    // and its folder "second", where the whole table would have given company 1.
    EXPECT_EQ(find(QStringLiteral("SELECT * FROM Company WHERE CompanyID > 3 ORDER BY CompanyID DESC;"),
                   QStringLiteral("CompanyFolderName"), QStringLiteral("acme"), QStringLiteral("CompanyName")),
              QVariant(QStringLiteral("second")));
}

TEST_F(RecordFind, TheContactQueryGivesFullNamesAndInitials)
{
    const QString query = companyContactQuery();
    // First and last name are joined without a blank between them: Ann and Lee give "AnnLee", with
    // the initials "AL".
    EXPECT_EQ(find(query, QStringLiteral("FullName"), 7, QStringLiteral("CompanyContactID")), QVariant(QStringLiteral("AnnLee")));
    EXPECT_EQ(find(query, QStringLiteral("CoCoInit"), 7, QStringLiteral("CompanyContactID")), QVariant(QStringLiteral("AL")));
    // With both names null, the full name is an empty text but the initials are null. Code that
    // uses the two fields has to expect both forms.
    EXPECT_EQ(find(query, QStringLiteral("FullName"), 8, QStringLiteral("CompanyContactID")), QVariant(QStringLiteral("")));
    EXPECT_TRUE(isNullValue(find(query, QStringLiteral("CoCoInit"), 8, QStringLiteral("CompanyContactID"))));
    EXPECT_EQ(find(query, QStringLiteral("CoCoInit"), 9, QStringLiteral("CompanyContactID")), QVariant(QStringLiteral("B")));
}

TEST_F(RecordFind, ASourceThatCannotBeOpenedFailsWhateverTheKeyAndAMissingResultFieldFailsWhenARowIsFound)
{
    // The key is null, which on an existing table gives Empty. The source is still opened first,
    // so a missing table is reported and not hidden behind the null key.
    EXPECT_FALSE(findFirst(db(), QStringLiteral("NoSuchTable"), QStringLiteral("x"), nullValue(), QStringLiteral("ID")));
    EXPECT_FALSE(findFirst(db(), QStringLiteral("Company; DROP TABLE Company"), QStringLiteral("x"), 1, QStringLiteral("ID")));
    // Fails because company 1 is found and its result field then is not. With key 77 below there
    // is no row, the field is not needed, and the answer is Empty.
    EXPECT_FALSE(findFirst(db(), QStringLiteral("Company"), QStringLiteral("NoSuchField"), 1, QStringLiteral("CompanyID")));
    Result<QVariant> noRow = findFirst(db(), QStringLiteral("Company"), QStringLiteral("NoSuchField"), 77, QStringLiteral("CompanyID"));
    ASSERT_TRUE(noRow);
    EXPECT_FALSE(noRow.value().isValid());
    // All five companies are still there, so the DROP TABLE in the source text two calls back was
    // not carried out.
    EXPECT_EQ(valueIn(DatabaseKind::Main, QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong(), 5);
}

TEST_F(RecordFind, CountsTheRowsOfATableOrQuery)
{
    EXPECT_EQ(recordCount(db(), QStringLiteral("Company")).value(), 5);
    // The count is 2 because the database compares CompanyName without case, so 'ACME' matches
    // both 'Acme' and 'acme'.
    EXPECT_EQ(recordCount(db(), QStringLiteral("SELECT * FROM Company WHERE CompanyName = 'ACME'")).value(), 2);
    EXPECT_EQ(recordCount(db(), QStringLiteral("zmtGroup")).value(), 0);
    EXPECT_FALSE(recordCount(db(), QStringLiteral("NoSuchTable")));
}

} // namespace
} // namespace zym::test
