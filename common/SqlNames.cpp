// SqlNames: checking and quoting the table and field names that go into SQL text.
#include "common/SqlNames.h"

namespace zym {

// [A-Za-z_][A-Za-z0-9_]*, looked at character by character: names are checked on every lookup.
bool isSqlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
        if (!letter && (i == 0 || c < u'0' || c > u'9'))
            return false;
    }
    return true;
}

bool isSqlTableName(const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return isSqlName(name);
    return isSqlName(name.left(dot)) && isSqlName(name.mid(dot + 1));
}

Result<QString> quotedFieldName(const QString &name)
{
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
    return QLatin1Char('[') + name.left(dot) + QStringLiteral("].[") + name.mid(dot + 1) + QLatin1Char(']');
}

QString schemaOfTable(const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? QStringLiteral("main") : name.left(dot);
}

QString bareTableName(const QString &name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

} // namespace zym
