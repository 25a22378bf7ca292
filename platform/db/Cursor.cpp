// Cursor: a forward-only walk over the rows of one query.
#include "platform/db/Cursor.h"

#include "platform/db/DbError.h"

#include <QSqlRecord>

namespace zym {

Cursor::Cursor(QSqlQuery query) : m_query(std::make_unique<QSqlQuery>(std::move(query))) {}

bool Cursor::next()
{
    if (!m_query || m_failed)
        return false;
    if (m_query->next())
        return true;
    if (m_query->lastError().isValid()) {
        m_error = dbErrorFromQtSql(m_query->lastError());
        m_failed = true;
    }
    // Finishing at the end lets go of the read lock even while the cursor object lives on.
    m_query->finish();
    return false;
}

QVariant Cursor::value(int column) const
{
    if (!m_query || !m_query->isValid())
        return {};
    return m_query->value(column);
}

QVariant Cursor::value(const QString &columnName) const
{
    if (!m_query || !m_query->isValid())
        return {};
    const int column = m_query->record().indexOf(columnName);
    return column < 0 ? QVariant() : m_query->value(column);
}

QVariantMap Cursor::row() const
{
    QVariantMap result;
    if (!m_query || !m_query->isValid())
        return result;
    const QSqlRecord record = m_query->record();
    for (int i = 0; i < record.count(); ++i)
        result.insert(record.fieldName(i), record.value(i));
    return result;
}

QStringList Cursor::columnNames() const
{
    QStringList names;
    if (!m_query)
        return names;
    const QSqlRecord record = m_query->record();
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

Status Cursor::status() const
{
    if (m_failed)
        return m_error;
    if (!m_query)
        return makeDbError(DbErrorKind::Other, QStringLiteral("The cursor is empty"));
    return {};
}

} // namespace zym
