// ReportedRow: the one row of a query that looks up one e-mail, its failure reported, and the box of an e-mail gone meanwhile.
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

// What the one box says of an action on an e-mail whose Email row is gone since the list was
// loaded (another user deleted it, or filed it as junk or personal mail, which leaves no row): the
// e-mail by its subject, and what became of the action ("it was not unallocated").
QString emailDeletedMeanwhileText(const QString &subject, const QString &outcome);

// The e-mail's subject as the work list holds it: what the user knows it by once its Email row is
// gone.
QString listedEmailSubject(qint32 emailId);

// The e-mail's Email row with the columns named; nothing when it is gone, or when it could not be
// read (reported, and readFailed set when given).
std::optional<QVariantMap> emailRow(qint32 emailId, const QString &columns, bool *readFailed = nullptr);

// The same, except that a row gone since the list was loaded is said in one box
// (emailDeletedMeanwhileText, the e-mail named by the subject the list holds, with the outcome).
std::optional<QVariantMap> emailRowOrSayGone(qint32 emailId, const QString &columns, const QString &outcome,
                                             bool *readFailed = nullptr);

// Whether the e-mail's Email row is gone since the list was loaded; when it is, its one box says so
// (emailRowOrSayGone). False also when the e-mail file cannot be read (reported).
bool emailGoneSaySo(qint32 emailId, const QString &outcome);

} // namespace zym
