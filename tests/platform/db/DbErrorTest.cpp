// Tests of the mapping from SQLite result codes to the database error kinds the system branches on.
#include "platform/db/DbError.h"
#include "platform/db/SqliteRows.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace zym;

namespace {

// Pins down the mapping from SQLite result codes to DbErrorKind, then checks that the kind
// survives inside an Error. The first test runs a table of codes through dbErrorKindFromSqlite;
// the second builds errors with makeDbError, makeError and sqliteError and reads the kind back
// with dbErrorKind. Errors raised outside the database layer must read back as None.
TEST(DbErrorTest, SqliteCodesMapToTheKindsCallersTestFor)
{
    struct Case {
        int code;
        DbErrorKind kind;
    };
    // Extended codes keep the primary code in their low byte: SQLITE_CONSTRAINT_UNIQUE is 2067,
    // and 2067 & 0xff is 19, SQLITE_CONSTRAINT. NOTNULL (1299) reduces to 19 as well, so
    // constraints must be told apart by the full code.
    const Case cases[] = {
        {SQLITE_OK, DbErrorKind::None},
        {SQLITE_DONE, DbErrorKind::None},
        {SQLITE_CONSTRAINT_UNIQUE, DbErrorKind::DuplicateKey},
        {SQLITE_CONSTRAINT_PRIMARYKEY, DbErrorKind::DuplicateKey},
        {SQLITE_CONSTRAINT_ROWID, DbErrorKind::DuplicateKey},
        {SQLITE_CONSTRAINT, DbErrorKind::Other},
        {SQLITE_CONSTRAINT_NOTNULL, DbErrorKind::Other},
        {SQLITE_CONSTRAINT_FOREIGNKEY, DbErrorKind::Other},
        {SQLITE_CONSTRAINT_CHECK, DbErrorKind::Other},
        {SQLITE_BUSY, DbErrorKind::FileLocked},
        {SQLITE_BUSY_SNAPSHOT, DbErrorKind::FileLocked},
        {SQLITE_BUSY_TIMEOUT, DbErrorKind::FileLocked},
        {SQLITE_LOCKED, DbErrorKind::FileLocked},
        {SQLITE_LOCKED_SHAREDCACHE, DbErrorKind::FileLocked},
        {SQLITE_NOTFOUND, DbErrorKind::RecordDeleted},
        {SQLITE_CANTOPEN, DbErrorKind::CannotOpen},
        {SQLITE_ERROR, DbErrorKind::Other},
        {SQLITE_NOTADB, DbErrorKind::Other},
        {SQLITE_CORRUPT, DbErrorKind::Other},
        {SQLITE_READONLY, DbErrorKind::Other},
        {SQLITE_IOERR_WRITE, DbErrorKind::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dbErrorKindFromSqlite(c.code), c.kind) << "code " << c.code;
}

TEST(DbErrorTest, TheKindTravelsInTheErrorCode)
{
    EXPECT_EQ(dbErrorKind(makeDbError(DbErrorKind::RecordDeleted, QStringLiteral("Record is deleted"))), DbErrorKind::RecordDeleted);
    EXPECT_EQ(dbErrorKind(makeError(QStringLiteral("not from the database"))), DbErrorKind::None);
    // A non-zero code alone must not pass for a database kind.
    EXPECT_EQ(dbErrorKind(makeError(QStringLiteral("out of range"), 999)), DbErrorKind::None);

    const Error locked = sqliteError(nullptr, SQLITE_BUSY, QStringLiteral("database is locked"));
    EXPECT_EQ(dbErrorKind(locked), DbErrorKind::FileLocked);
    EXPECT_EQ(locked.text, QStringLiteral("database is locked"));

    // A failure SQLite gave no code for is still an error of the database layer.
    const Error noCode = sqliteError(nullptr, SQLITE_OK, QStringLiteral("Parameter count mismatch"));
    // The table above maps SQLITE_OK to None, so sqliteError has to substitute Other, or the
    // failure would look unrelated to the database.
    EXPECT_EQ(dbErrorKind(noCode), DbErrorKind::Other);
    EXPECT_EQ(noCode.text, QStringLiteral("Parameter count mismatch"));
}

} // namespace
