// ReportedRow: one row or nothing, and the text of an e-mail gone meanwhile.
#include "filer/filing/ReportedRow.h"

#include "common/Messages.h"

namespace zym {

std::optional<QVariantMap> reportedRow(Database *database, const QString &sql, const QVariantList &binds)
{
    if (!database)
        return std::nullopt;
    const Result<QList<QVariantMap>> rows = database->query(sql, binds);
    if (!rows) {
        ShowErr(rows.errorText());
        return std::nullopt;
    }
    if (rows.value().isEmpty())
        return std::nullopt;
    return rows.value().first();
}

QString emailDeletedMeanwhileText(const QString &subject, const QString &outcome)
{
    return QStringLiteral("\"%1\" was deleted by another user after your list was loaded: %2.").arg(subject, outcome);
}

} // namespace zym
