// ListQuery: statement pieces, the checked ORDER BY and the search test.
#include "filer/lists/ListQuery.h"

#include <QRegularExpression>

#include <algorithm>

namespace zym {

// Builds SQL text and its bound values side by side. Each ? takes the next value, so text and
// binds must be appended in the same order, as += does. containsAnyClause adds one bind per field;
// orderByClause adds none, since a field name cannot be bound and is matched against a fixed list
// instead.
SqlStatement &SqlStatement::operator+=(const SqlStatement &more)
{
    sql += more.sql;
    binds += more.binds;
    return *this;
}

std::optional<QString> orderByClause(const QString &sortText, const QList<SortableField> &allowed,
                                     const QString &qualifier, bool ascending)
{
    static const QRegularExpression piece(QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?\\s*$"));
    // An empty sort text splits into one empty piece, which fails the pattern and gives nullopt.
    const QStringList pieces = sortText.split(QLatin1Char(','));
    QStringList terms;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QRegularExpressionMatch match = piece.match(pieces.at(i));
        if (!match.hasMatch())
            return std::nullopt;
        const QString name = match.captured(1);
        const auto field = std::find_if(allowed.cbegin(), allowed.cend(),
                                        [&name](const SortableField &f) { return f.name == name; });
        if (field == allowed.cend())
            return std::nullopt;
        // With qualifier zmtMailbox and ascending false, "SynchActiveYN ASC, MailboxName" becomes
        // " ORDER BY zmtMailbox.SynchActiveYN ASC, MailboxName COLLATE NOCASE DESC".
        const bool last = i == pieces.size() - 1;
        QString direction = match.captured(2);
        if (direction.isEmpty()) {
            // Only the last field takes the list's direction; another one must bring its own.
            if (!last)
                return std::nullopt;
            direction = ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
        } else if (last) {
            return std::nullopt;
        }
        QString term = (i == 0 && !qualifier.isEmpty()) ? qualifier + QLatin1Char('.') + name : name;
        if (field->text)
            term += QStringLiteral(" COLLATE NOCASE");
        terms << term + QLatin1Char(' ') + direction;
    }
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

SqlStatement containsAnyClause(const QStringList &fields, const QString &text)
{
    if (text.isEmpty() || fields.isEmpty())
        return {};
    SqlStatement clause;
    QStringList tests;
    for (const QString &field : fields) {
        // instr knows no wildcards, so % and _ in the text match themselves, which LIKE would not
        // give.
        tests << QStringLiteral("instr(lower(%1), lower(?)) > 0").arg(field);
        clause.binds << text;
    }
    clause.sql = QStringLiteral(" AND (") + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return clause;
}

} // namespace zym
