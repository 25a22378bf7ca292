// Maps SQLite's result codes onto the database error kinds of the system.
#include "platform/db/DbError.h"

#include <sqlite3.h>

namespace zym {

DbErrorKind dbErrorKindFromSqlite(int sqliteCode)
{
    if (sqliteCode == SQLITE_OK || sqliteCode == SQLITE_ROW || sqliteCode == SQLITE_DONE)
        return DbErrorKind::None;

    // Only these constraint failures mean "the key is taken"; a NOT NULL or CHECK failure is
    // a different fault and must not be mistaken for a duplicate that a caller may skip.
    switch (sqliteCode) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        return DbErrorKind::DuplicateKey;
    default:
        break;
    }

    switch (sqliteCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbErrorKind::FileLocked;
    case SQLITE_NOTFOUND:
        return DbErrorKind::RecordDeleted;
    case SQLITE_CANTOPEN:
        return DbErrorKind::CannotOpen;
    default:
        return DbErrorKind::Other;
    }
}

DbErrorKind dbErrorKind(const Error &error)
{
    if (error.code <= static_cast<int>(DbErrorKind::None) || error.code > static_cast<int>(DbErrorKind::CannotOpen))
        return DbErrorKind::None;
    return static_cast<DbErrorKind>(error.code);
}

} // namespace zym
