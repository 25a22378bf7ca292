// Tests of Transaction guards and of two connections sharing one file: rollback, nesting, the file-locked error.
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "tests/platform/db/DbTestFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace zym;
using zym::test::makeContactsFile;
using zym::test::openExisting;
using zym::test::TempFolder;

namespace {

// Tiny, so that the tests that run into a lock do not wait; nothing here depends on its length.
constexpr int shortWaitMs = 20;

// Fixture giving each test its own folder, file and open connection. The member order matters:
// path is built from folder and db from path, and destruction runs in reverse, so db goes before
// the folder that holds its file.
class TransactionTest : public ::testing::Test {
protected:
    TempFolder folder;
    QString path = folder.filePath(QStringLiteral("Email.db"));
    Database db = makeContactsFile(path, shortWaitMs);

    // Takes the connection as a parameter so a test can compare what each one sees. A failed query
    // gives -1, which no real count can equal.
    int count(Database &database)
    {
        Result<QVariant> n = database.queryValue(QStringLiteral("SELECT count(*) FROM Contact"));
        EXPECT_TRUE(n.ok()) << n.errorText().toStdString();
        return n.ok() ? n.value().toInt() : -1;
    }
    // A failed ASSERT here leaves only this helper, not the calling test. Email stays NULL, and
    // SQLite lets a UNIQUE column hold many NULLs, so the rows never collide.
    void insert(const QString &name)
    {
        Result<qint64> done = db.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES (?)"), {name});
        ASSERT_TRUE(done.ok()) << done.errorText().toStdString();
    }
};

TEST_F(TransactionTest, LeavingTheScopeWithoutCommitRollsBack)
{
    {
        Transaction txn(db);
        ASSERT_TRUE(txn.started().ok());
        EXPECT_TRUE(txn.isActive());
        insert(QStringLiteral("Ann"));
        // A connection sees its own uncommitted rows, so 1 here and 0 after the block shows that
        // the guard's destructor undid the insert.
        EXPECT_EQ(count(db), 1);
    }
    EXPECT_EQ(count(db), 0);
    // The connection is back in autocommit: a plain statement is permanent at once.
    insert(QStringLiteral("Bob"));
    Database other = openExisting(path, shortWaitMs);
    EXPECT_EQ(count(other), 1);
}

TEST_F(TransactionTest, CommitMakesTheChangesVisibleToOtherConnections)
{
    Database other = openExisting(path, shortWaitMs);
    Transaction txn(db);
    insert(QStringLiteral("Ann"));
    // The open transaction already holds a row, but another connection reads only committed data.
    EXPECT_EQ(count(other), 0);
    ASSERT_TRUE(txn.commit().ok());
    EXPECT_FALSE(txn.isActive());
    EXPECT_EQ(count(other), 1);
    // A finished guard is spent: further calls report failure instead of silently succeeding.
    EXPECT_FALSE(txn.commit().ok());
    EXPECT_FALSE(txn.rollback().ok());
}

TEST_F(TransactionTest, NestedGuardsUndoOnlyTheirOwnPart)
{
    {
        Transaction outer(db);
        insert(QStringLiteral("outer"));
        {
            Transaction inner(db);
            // SQLite rejects a BEGIN inside a transaction, so the inner guard must start some
            // other way on the same connection.
            ASSERT_TRUE(inner.started().ok()) << inner.started().errorText().toStdString();
            insert(QStringLiteral("inner, rolled back"));
        }
        {
            Transaction inner(db);
            insert(QStringLiteral("inner, committed"));
            // The outer guard cannot commit past an open inner one.
            EXPECT_FALSE(outer.commit().ok());
            // The refused commit must leave the outer guard usable, since it is committed for real
            // below.
            EXPECT_TRUE(outer.isActive());
            ASSERT_TRUE(inner.commit().ok());
        }
        ASSERT_TRUE(outer.commit().ok());
    }
    Result<QList<QVariantMap>> rows = db.query(QStringLiteral("SELECT Name FROM Contact ORDER BY ContactID"));
    ASSERT_TRUE(rows.ok());
    // Stops the test here on a wrong size, as at() below needs both rows to exist.
    ASSERT_EQ(rows.value().size(), 2);
    EXPECT_EQ(rows.value().at(0).value(QStringLiteral("Name")).toString(), QStringLiteral("outer"));
    EXPECT_EQ(rows.value().at(1).value(QStringLiteral("Name")).toString(), QStringLiteral("inner, committed"));

    // A committed inner part still goes when the outer transaction rolls back.
    {
        Transaction outer(db);
        {
            Transaction inner(db);
            insert(QStringLiteral("gone"));
            ASSERT_TRUE(inner.commit().ok());
        }
    }
    EXPECT_EQ(count(db), 2);

    // Rolling the outer back ends the inner guard too, which then does nothing.
    {
        Transaction outer(db);
        // Declared after outer, so it is also destroyed first, when the rollback has already ended
        // it.
        Transaction inner(db);
        insert(QStringLiteral("gone too"));
        ASSERT_TRUE(outer.rollback().ok());
        EXPECT_FALSE(inner.isActive());
        EXPECT_FALSE(inner.commit().ok());
    }
    EXPECT_EQ(count(db), 2);
}

TEST_F(TransactionTest, AWriterBlocksASecondConnectionWhichReportsFileLocked)
{
    // Opened with the helper's default of 5000 ms, so the short wait below can only come from
    // setBusyTimeout.
    Database other = openExisting(path);
    other.setBusyTimeout(shortWaitMs);
    EXPECT_EQ(other.busyTimeout(), shortWaitMs);
    {
        Transaction txn(db);
        ASSERT_TRUE(txn.started().ok());
        insert(QStringLiteral("Ann"));

        Result<qint64> blocked = other.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES ('Bob')"));
        ASSERT_FALSE(blocked.ok());
        EXPECT_EQ(dbErrorKind(blocked.error()), DbErrorKind::FileLocked) << blocked.errorText().toStdString();

        Transaction second(other);
        // A plain BEGIN takes no lock and would succeed here. The guard fails at once only because
        // starting it already asks for the write lock.
        EXPECT_FALSE(second.isActive());
        EXPECT_EQ(dbErrorKind(second.started().error()), DbErrorKind::FileLocked);
        // Committing a guard that never started returns the locked kind too, so a caller that
        // checks only commit() still learns the cause.
        EXPECT_EQ(dbErrorKind(second.commit().error()), DbErrorKind::FileLocked);

        ASSERT_TRUE(txn.commit().ok());
    }
    // Once the first lets go, the second writes.
    Result<qint64> after = other.execute(QStringLiteral("INSERT INTO Contact (Name) VALUES ('Bob')"));
    ASSERT_TRUE(after.ok()) << after.errorText().toStdString();
    // Ann plus the second Bob: the blocked insert left nothing behind.
    EXPECT_EQ(count(db), 2);
}

TEST_F(TransactionTest, AReaderHoldingTheFileMakesCommitWaitAndFailLocked)
{
    insert(QStringLiteral("Ann"));
    insert(QStringLiteral("Bob"));
    Database reader = openExisting(path, shortWaitMs);
    Result<Cursor> reading = reader.cursor(QStringLiteral("SELECT Name FROM Contact"));
    ASSERT_TRUE(reading.ok());
    // Preparing a SELECT locks nothing; the first step takes the shared lock, which lasts while
    // the statement is unfinished.
    ASSERT_TRUE(reading.value().next());

    Transaction txn(db);
    ASSERT_TRUE(txn.started().ok());
    // Writing can go on beside a reader; it is the commit that needs the file to itself.
    insert(QStringLiteral("Cid"));
    Status commit = txn.commit();
    ASSERT_FALSE(commit.ok());
    EXPECT_EQ(dbErrorKind(commit.error()), DbErrorKind::FileLocked) << commit.errorText().toStdString();
    // The failed commit leaves the transaction open; it goes through once the reader is done.
    EXPECT_TRUE(txn.isActive());
    // Stepping past the last row finishes the statement and so releases the shared lock.
    while (reading.value().next()) {
    }
    ASSERT_TRUE(txn.commit().ok());
    EXPECT_EQ(count(reader), 3);
}

TEST_F(TransactionTest, ScriptInsideATransactionIsUndoneAsAWhole)
{
    {
        Transaction txn(db);
        Status script = db.executeScript(QStringLiteral(
            "INSERT INTO Contact (Name) VALUES ('a'); INSERT INTO Contact (Name) VALUES ('b'); INSERT INTO Nowhere VALUES (1);"));
        // The third statement names a table that does not exist, after two inserts have run. In
        // autocommit SQLite would keep those two; here they go with the guard.
        EXPECT_FALSE(script.ok());
    }
    EXPECT_EQ(count(db), 0);
}

TEST_F(TransactionTest, VacuumIsRefusedInsideATransactionWithoutEndingIt)
{
    Transaction txn(db);
    insert(QStringLiteral("Ann"));
    // SQLite cannot vacuum while a transaction is open. The refusal must not roll back Ann, which
    // the final count confirms.
    EXPECT_FALSE(db.vacuumInto(folder.filePath(QStringLiteral("copy.db"))).ok());
    EXPECT_TRUE(txn.isActive());
    ASSERT_TRUE(txn.commit().ok());
    EXPECT_EQ(count(db), 1);
}

TEST_F(TransactionTest, AGuardOnAClosedDatabaseFailsCleanly)
{
    db.close();
    Transaction txn(db);
    // A constructor returns no status, so the failure to begin is kept in started(). The guard's
    // destructor must also cope with the closed database.
    EXPECT_FALSE(txn.started().ok());
    EXPECT_FALSE(txn.isActive());
    EXPECT_FALSE(txn.commit().ok());
}

} // namespace
