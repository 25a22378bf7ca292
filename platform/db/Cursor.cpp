// Cursor: a forward-only walk over the rows of one query.
#include "platform/db/Cursor.h"

#include "platform/db/DbError.h"
#include "platform/db/SqliteRows.h"

#include <sqlite3.h>

#include <utility>

namespace zym {

// Steps an SQLite statement forward one row at a time and owns it until the rows end, a step fails
// or the cursor goes away. Callers loop on next() and read values while it returns true; since
// false means either the end or an error, status() has to be asked afterwards to tell them apart.
void Cursor::Finalize::operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }

// A null statement still counts as made: next() returns false and status() reports success, unlike
// for a moved-from cursor.
Cursor::Cursor(sqlite3_stmt *statement) : m_statement(statement), m_made(true)
{
    if (statement)
        m_names = sqliteColumnNames(statement);
}

// A moved-from cursor is empty.
Cursor::Cursor(Cursor &&other) noexcept
    : m_statement(std::move(other.m_statement)), m_names(std::move(other.m_names)),
      m_pending(std::exchange(other.m_pending, false)), m_onRow(std::exchange(other.m_onRow, false)),
      m_made(std::exchange(other.m_made, false)), m_error(std::move(other.m_error)),
      m_failed(std::exchange(other.m_failed, false))
{
}

Cursor &Cursor::operator=(Cursor &&other) noexcept
{
    if (this != &other) {
        m_statement = std::move(other.m_statement);
        m_names = std::move(other.m_names);
        m_pending = std::exchange(other.m_pending, false);
        m_onRow = std::exchange(other.m_onRow, false);
        m_made = std::exchange(other.m_made, false);
        m_error = std::move(other.m_error);
        m_failed = std::exchange(other.m_failed, false);
    }
    return *this;
}

void Cursor::finish()
{
    // Names and error stay, so columnNames() and status() still answer afterwards.
    m_statement.reset();
    m_onRow = false;
    m_pending = false;
}

bool Cursor::next()
{
    if (!m_statement || m_failed) {
        m_onRow = false;
        return false;
    }
    // The statement already stands on this row; stepping again would skip it.
    if (m_pending) {
        m_pending = false;
        m_onRow = true;
        return true;
    }
    const int code = sqlite3_step(m_statement.get());
    if (code == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    if (code != SQLITE_DONE) {
        sqlite3 *handle = sqlite3_db_handle(m_statement.get());
        // Must come before finish(), which finalizes the statement that the error is built from.
        m_error = sqliteError(handle, code, QString::fromUtf8(sqlite3_errmsg(handle)), m_statement.get());
        m_failed = true;
    }
    // Finishing at the end lets go of the read lock even while the cursor object lives on.
    finish();
    return false;
}

QVariant Cursor::value(int column) const
{
    if (!m_onRow || column < 0 || column >= m_names.size())
        return {};
    return sqliteColumnValue(m_statement.get(), column);
}

QVariant Cursor::value(const QString &columnName) const
{
    // Column names are matched whatever their case, as SQL matches them.
    for (qsizetype column = 0; column < m_names.size(); ++column) {
        if (m_names.at(column).compare(columnName, Qt::CaseInsensitive) == 0)
            return value(static_cast<int>(column));
    }
    return {};
}

QVariantMap Cursor::row() const
{
    QVariantMap result;
    if (!m_onRow)
        return result;
    // With repeated column names the last one wins here, while value(name) takes the first: for
    // "SELECT 1 AS a, 2 AS a" the map holds 2 and value("a") gives 1.
    for (qsizetype column = 0; column < m_names.size(); ++column)
        result.insert(m_names.at(column), sqliteColumnValue(m_statement.get(), static_cast<int>(column)));
    return result;
}

QStringList Cursor::columnNames() const { return m_names; }

Status Cursor::status() const
{
    if (m_failed)
        return m_error;
    if (!m_made)
        return makeDbError(DbErrorKind::Other, QStringLiteral("The cursor is empty"));
    return {};
}

} // namespace zym
