// SqlPatterns: LIKE patterns and conditions for a search text.
#include "common/SqlPatterns.h"

namespace zym {

// The text is used literally: its wildcards are escaped and the outer "%" signs are the only ones
// left active, so "50%" becomes "%50\%%". The backslash is doubled first, since a later pass would
// also double the ones added for "%" and "_".
QString likeContainsPattern(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('%'), QLatin1String("\\%"));
    escaped.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

QString containsAnyCondition(const QStringList &fields, const QString &text, QVariantList &binds)
{
    const QString pattern = likeContainsPattern(text);
    QStringList tests;
    for (const QString &field : fields) {
        tests << field + QStringLiteral(" LIKE ? ESCAPE '\\'");
        // Binds are appended in step with the "?" marks, after whatever the list already holds.
        binds << pattern;
    }
    return QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

} // namespace zym
