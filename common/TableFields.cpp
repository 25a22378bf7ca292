// TableFields: adds a missing field to a table, after checking its names and looking for it first.
#include "common/TableFields.h"

#include "common/SqlNames.h"

#include "platform/db/Database.h"

namespace zym {

// Looks before it alters, so a second call for the same field returns false instead of failing on
// a duplicate column.
Result<bool> addMissingField(Database &db, const QString &table, const QString &field, const QString &definition)
{
    // A schema prefix is refused here, because the lookup below reads only main's own table list.
    if (!isSqlName(table))
        return makeError(QStringLiteral("\"%1\" is not a valid table name").arg(table));
    ZYM_TRY_ASSIGN(const QString quotedField, quotedFieldName(field));
    const Result<QVariant> tables = db.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {table});
    if (!tables)
        return tables.error();
    if (tables.value().toLongLong() == 0)
        return makeError(QStringLiteral("no such table: %1").arg(table));
    const Result<QVariant> fields = db.queryValue(
        QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE name = ? COLLATE NOCASE"), {table, field});
    if (!fields)
        return fields.error();
    if (fields.value().toLongLong() > 0)
        return false;
    ZYM_TRY_ASSIGN(const QString quotedTable, quotedTableName(table));
    // Identifiers cannot be bound, so the quoted names go into the SQL text; definition goes in as
    // given.
    const Result<qint64> added =
        db.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(quotedTable, quotedField, definition));
    if (!added)
        return added.error();
    return true;
}

} // namespace zym
