// DbErrorKind: the database failures the system's code branches on, and their mapping from SQLite's result codes.
#pragma once

#include "platform/base/Result.h"

#include <QString>

#include <utility>

namespace zym {

// Carried in zym::Error::code by every error of the database layer, so a caller can tell a
// duplicate key or a locked file from a plain failure without reading the text.
enum class DbErrorKind : int {
    None = 0,      // not a database error (code 0 of zym::Error)
    Other,         // any failure the system does not branch on: syntax, missing table, damaged file, ...
    DuplicateKey,  // a primary key or unique index already holds the value
    RecordDeleted, // the row an operation expected is gone (set by record helpers; SQLite's NOTFOUND)
    FileLocked,    // another connection or program holds the file (busy timeout ran out)
    CannotOpen,    // the file is missing (when it had to exist), unreadable, or not writable
};

// Maps an SQLite result code, primary or extended, to the kind the system tests for.
DbErrorKind dbErrorKindFromSqlite(int sqliteCode);

// The kind a zym::Error from this layer carries; None for errors from elsewhere.
DbErrorKind dbErrorKind(const Error &error);

inline Error makeDbError(DbErrorKind kind, QString text)
{
    return Error{std::move(text), static_cast<int>(kind)};
}

} // namespace zym
