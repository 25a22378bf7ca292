// ReportedRow: one row or nothing.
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

} // namespace zym
