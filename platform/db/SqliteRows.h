// SqliteRows: reading a statement's rows and errors on SQLite's own interface, shared by Database and Cursor.
#pragma once

#include "platform/base/Result.h"

#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace zym {

// A column of the current row: whole numbers as qlonglong, NULL as a null text, text read as
// UTF-8, blobs as bytes.
QVariant sqliteColumnValue(sqlite3_stmt *statement, int column);
// The names of the statement's columns, as its rows are keyed (quotes taken out).
QStringList sqliteColumnNames(sqlite3_stmt *statement);
// The error of a failed SQLite call with its text (handle may be null). A file locked past the wait
// is named in it: the one the failed statement, when given, was waiting for, else the main file.
Error sqliteError(sqlite3 *handle, int code, const QString &text, sqlite3_stmt *statement = nullptr);

} // namespace zym
