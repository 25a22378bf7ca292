// SqlPatterns: searching fields for a text typed by the user, with the text always bound.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace zym {

// A LIKE pattern that finds the text anywhere in a field: its own wildcard characters ("%", "_")
// and the escape character match only themselves. For use with ESCAPE '\'.
QString likeContainsPattern(const QString &text);

// "(f1 LIKE ? ESCAPE '\' OR f2 LIKE ? ESCAPE '\' ...)": a row passes when any of the fields holds
// the text, compared without case as the stored names are. The fields are the caller's own column
// names; the text goes into binds, once per field, never into the SQL text.
QString containsAnyCondition(const QStringList &fields, const QString &text, QVariantList &binds);

} // namespace zym
