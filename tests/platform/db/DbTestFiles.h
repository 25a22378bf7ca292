// Small helpers shared by the database tests: a fresh file with a table of contacts.
#pragma once

#include "platform/db/Database.h"

#include <QString>

#include <stdexcept>

namespace zym::test {

// Creates path as a new database holding Contact(ContactID INTEGER PRIMARY KEY, Name TEXT, Email TEXT UNIQUE).
inline Database makeContactsFile(const QString &path, int busyTimeoutMs = 5000)
{
    DatabaseOptions options;
    options.mode = OpenMode::CreateIfMissing;
    options.busyTimeoutMs = busyTimeoutMs;
    Result<Database> opened = Database::open(path, options);
    if (!opened)
        throw std::runtime_error("cannot create test database: " + opened.errorText().toStdString());
    Database database = std::move(opened).value();
    const Status made = database.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Contact (ContactID INTEGER PRIMARY KEY, Name TEXT, Email TEXT UNIQUE);"));
    if (!made)
        throw std::runtime_error("cannot create test table: " + made.errorText().toStdString());
    return database;
}

inline Database openExisting(const QString &path, int busyTimeoutMs = 5000)
{
    DatabaseOptions options;
    options.busyTimeoutMs = busyTimeoutMs;
    Result<Database> opened = Database::open(path, options);
    if (!opened)
        throw std::runtime_error("cannot open test database: " + opened.errorText().toStdString());
    return std::move(opened).value();
}

} // namespace zym::test
