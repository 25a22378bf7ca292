// ListQuery: the pieces every list query is made of: a statement with its binds, the ORDER BY from a fixed set of fields, the search test.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace zym {

// SQL text made only of our own constants and checked field names, and the values from outside
// that it binds, in the order of its "?" marks.
struct SqlStatement {
    QString sql;
    QVariantList binds;

    SqlStatement &operator+=(const SqlStatement &more);
};

// A field a list may be sorted by; text fields sort without regard to case.
struct SortableField {
    QString name;
    bool text = false;
};

// " ORDER BY " and the sort text, each of its comma-separated fields checked against the fields
// allowed: "Field", or "Field ASC" / "Field DESC" for a field with a direction of its own. The
// qualifier ("Company"), when given, goes in front of the first field; the last field takes the
// list's direction (ASC or DESC). nullopt when the text names a field not allowed or is not of
// that shape, so a sort text never brings anything else into the query.
std::optional<QString> orderByClause(const QString &sortText, const QList<SortableField> &allowed,
                                     const QString &qualifier, bool ascending);

// " AND ( ... )": a row matches when any of the fields contains the text, letters compared
// without case, the text taken literally (it is bound). An empty text or no fields give nothing.
SqlStatement containsAnyClause(const QStringList &fields, const QString &text);

} // namespace zym
