// ReportedRow: one row or nothing, and the text of an e-mail gone meanwhile.
#include "filer/filing/ReportedRow.h"

#include "filer/core/DataFiles.h"
#include "filer/core/RecordHelpers.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"

namespace zym {

// Looks up single rows and keeps "no such row" apart from "could not be read", so that a failed
// read is not announced as a deletion. emailGoneSaySo asks emailRowOrSayGone, which asks emailRow;
// the query's error is shown in emailRow, and the deletion box one level up.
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
    // Both texts go in with one arg call, so a subject that itself contains "%2" stays as written.
    return QStringLiteral("\"%1\" was deleted by another user after your list was loaded: %2.").arg(subject, outcome);
}

QString listedEmailSubject(qint32 emailId)
{
    return valueText(Getf_Find_DB(TempDB(), QStringLiteral("yyEmail_List"), QStringLiteral("EmailSubject"), emailId,
                                  QStringLiteral("EmailID")));
}

std::optional<QVariantMap> emailRow(qint32 emailId, const QString &columns, bool *readFailed)
{
    Database *email = EmailDB();
    // The columns become part of the SQL text, so callers must pass plain column names; only the
    // id is bound.
    const Result<QList<QVariantMap>> rows =
        email ? email->query(QStringLiteral("SELECT %1 FROM Email WHERE EmailID = ?").arg(columns), {emailId})
              : Result<QList<QVariantMap>>(makeError(QStringLiteral("The e-mail file is not open")));
    if (!rows) {
        ShowErr(rows.errorText());
        // Set only on failure and not cleared otherwise, so the caller starts it at false.
        if (readFailed)
            *readFailed = true;
        return std::nullopt;
    }
    if (rows.value().isEmpty())
        return std::nullopt;
    return rows.value().first();
}

std::optional<QVariantMap> emailRowOrSayGone(qint32 emailId, const QString &columns, const QString &outcome, bool *readFailed)
{
    bool failed = false;
    std::optional<QVariantMap> row = emailRow(emailId, columns, &failed);
    if (!row && !failed)
        ShowErr(emailDeletedMeanwhileText(listedEmailSubject(emailId), outcome));
    if (readFailed)
        *readFailed = failed;
    return row;
}

bool emailGoneSaySo(qint32 emailId, const QString &outcome)
{
    if (!EmailDB())
        return false;
    bool readFailed = false;
    // The flag is tested after the call has set it: no row with readFailed false gives true, no
    // row with readFailed true gives false.
    return !emailRowOrSayGone(emailId, QStringLiteral("EmailID"), outcome, &readFailed) && !readFailed;
}

} // namespace zym
