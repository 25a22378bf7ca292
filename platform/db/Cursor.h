// Cursor: a forward-only walk over the rows of one query, for results too large to hold at once.
#pragma once

#include "platform/base/Result.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace zym {

// Made by Database::cursor(). It holds a read lock on the file until it reaches the end or is
// destroyed, so other programs cannot commit while it lingers; it must not outlive its Database.
class Cursor {
public:
    Cursor(Cursor &&other) noexcept = default;
    Cursor &operator=(Cursor &&other) noexcept = default;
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
    explicit Cursor(QSqlQuery query);

    // Held by pointer so that a moved-from cursor is plainly empty rather than dangling.
    std::unique_ptr<QSqlQuery> m_query;
    Error m_error;
    bool m_failed = false;
};

} // namespace zym
