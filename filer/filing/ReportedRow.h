// ReportedRow: the one row of a query that looks up one e-mail, its failure reported.
#pragma once

#include "platform/db/Database.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace zym {

// The query's first row; nullopt when it gives none, the handle is missing (its opening has been
// reported) or the query fails (reported through ShowErr).
std::optional<QVariantMap> reportedRow(Database *database, const QString &sql, const QVariantList &binds);

} // namespace zym
