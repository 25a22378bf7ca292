// Cursor: a forward-only walk over the rows of one query, for results too large to hold at once.
#pragma once

#include "platform/base/Result.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

struct sqlite3_stmt;

namespace zym {

// Made by Database::cursor(). It holds a read lock on the file until it reaches the end or is
// destroyed, so other programs cannot commit while it lingers; it must not outlive its Database.
class Cursor {
public:
    Cursor(Cursor &&other) noexcept;
    Cursor &operator=(Cursor &&other) noexcept;
    Cursor(const Cursor &) = delete;
    Cursor &operator=(const Cursor &) = delete;
    ~Cursor() = default;

    // Moves to the next row; false at the end or on an error (status() tells which).
    bool next();

    QVariant value(int column) const;
    QVariant value(const QString &columnName) const;
    // The current row as a map from column name to value.
    QVariantMap row() const;
    QStringList columnNames() const;

    // Success, or the error that stopped the walk early.
    Status status() const;

private:
    friend class Database;
    struct Finalize {
        void operator()(sqlite3_stmt *statement) const;
    };
    // Takes the statement over (none for a text without a statement).
    explicit Cursor(sqlite3_stmt *statement);
    // Lets go of the statement, and with it of the read lock; its column names stay.
    void finish();

    // Held by pointer so that a moved-from cursor is plainly empty rather than dangling.
    std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
    QStringList m_names;
    // The first row, stepped to when the cursor was made, waits for the first next().
    bool m_pending = false;
    bool m_onRow = false;
    bool m_made = false;
    Error m_error;
    bool m_failed = false;
};

} // namespace zym
