// ReportedRow: one row or nothing, and the text of an e-mail gone meanwhile.
#include "filer/filing/ReportedRow.h"

#include "filer/core/DataFiles.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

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

QString listedEmailSubject(qint32 emailId)
{
    return valueText(Getf_Find_DB(TempDB(), QStringLiteral("yyEmail_List"), QStringLiteral("EmailSubject"), emailId,
                                  QStringLiteral("EmailID")));
}

bool emailGoneSaySo(qint32 emailId, const QString &outcome)
{
    Database *email = EmailDB();
    if (!email)
        return false;
    const Result<QVariant> rows = email->queryValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {emailId});
    if (!rows) {
        ShowErr(rows.errorText());
        return false;
    }
    if (rows.value().toLongLong() != 0)
        return false;
    ShowErr(emailDeletedMeanwhileText(listedEmailSubject(emailId), outcome));
    return true;
}

} // namespace zym
