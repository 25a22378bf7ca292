// SqlNames: checking and quoting the table and field names that go into SQL text.
#include "common/SqlNames.h"

#include "platform/db/Database.h"

namespace zym {

bool isSqlName(const QString &name) { return isValidSqlName(name); }

bool isSqlTableName(const QString &name)
{
    // Only the first dot splits, so "a.b.c" is checked as "a" and "b.c".
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return isSqlName(name);
    return isSqlName(name.left(dot)) && isSqlName(name.mid(dot + 1));
}

Result<QString> quotedFieldName(const QString &name)
{
    // The check must come before the brackets: nothing here escapes a "]", which would end the
    // quoted name early.
    if (!isSqlName(name))
        return makeError(QStringLiteral("\"%1\" is not a valid field name").arg(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

Result<QString> quotedTableName(const QString &name)
{
    if (!isSqlTableName(name))
        return makeError(QStringLiteral("\"%1\" is not a valid table name").arg(name));
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return QLatin1Char('[') + name + QLatin1Char(']');
    // Each part gets its own brackets, "work.Items" giving "[work].[Items]"; one pair around both
    // would make the dot part of a single name.
    return QLatin1Char('[') + name.left(dot) + QStringLiteral("].[") + name.mid(dot + 1) + QLatin1Char(']');
}

// Splits without checking or quoting, so the result is not ready for SQL text: "work.Items" gives
// "work", and "Items" gives "main".
QString schemaOfTable(const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral("main") : name.left(dot);
}

// The counterpart of schemaOfTable, cut at the same first dot: "work.Items" gives "Items".
QString bareTableName(const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

} // namespace zym
