// ImportTally: the count of an import's new e-mails in the e-mail file, and the line that tells it.
#include "filer/core/ImportTally.h"

#include "common/DataFiles.h"
#include "common/ValueHelpers.h"

namespace zym {

namespace {

// Turns a missing e-mail file into an error, so that both callers can leave through ZYM_TRY_ASSIGN
// and use the pointer without a further test.
Result<Database *> emailFile()
{
    Database *email = EmailDB();
    if (!email)
        return makeError(openFailureText(DatabaseKind::Email, QStringLiteral("The e-mail data file is not open")));
    return email;
}

} // namespace

// Call this before the import starts and hand the number to importTally afterwards; taken later,
// it would hide the new e-mails.
Result<qint64> lastEmailId()
{
    Database *email = nullptr;
    ZYM_TRY_ASSIGN(email, emailFile());
    QVariant last;
    ZYM_TRY_ASSIGN(last, email->queryValue(QStringLiteral("SELECT MAX(EmailID) FROM Email")));
    // MAX over an empty table gives Null, which becomes 0, so every later e-mail counts as new.
    return Nz(last, 0).toLongLong();
}

Result<ImportTally> importTally(qint32 mailboxId, qint64 afterEmailId)
{
    Database *email = nullptr;
    ZYM_TRY_ASSIGN(email, emailFile());
    QList<QVariantMap> rows;
    // IN yields 1 or 0 per row, so the SUM counts statuses 1 and 2. With 40 as the last number,
    // new e-mails 41 to 43 of statuses 1, 3 and 2 give 3 came in, 2 allocated. SUM over no rows is
    // Null, hence the COALESCE.
    ZYM_TRY_ASSIGN(rows, email->query(QStringLiteral("SELECT COUNT(*) AS CameIn, "
                                                     "COALESCE(SUM(FiledStatusID IN (1, 2)), 0) AS Allocated "
                                                     "FROM Email WHERE EmailID > ? AND MailboxID = ?"),
                                      {afterEmailId, mailboxId}));
    ImportTally tally;
    if (!rows.isEmpty()) {
        tally.cameIn = Nz(rows.first().value(QStringLiteral("CameIn")), 0).toLongLong();
        tally.allocated = Nz(rows.first().value(QStringLiteral("Allocated")), 0).toLongLong();
    }
    return tally;
}

QString importTallyText(const ImportTally &tally)
{
    // Leaving here means the wording below can rely on at least one e-mail.
    if (tally.cameIn == 0)
        return QStringLiteral("The import has ended: no new e-mails came in.");
    const QString cameIn = tally.cameIn == 1 ? QStringLiteral("1 e-mail came in")
                                             : QStringLiteral("%1 e-mails came in").arg(tally.cameIn);
    QString allocated;
    // None allocated is tested first, so the single e-mail's "it was allocated" is reached only
    // when it really was.
    if (tally.allocated == 0)
        allocated = tally.cameIn == 1 ? QStringLiteral("it was not allocated automatically")
                                      : QStringLiteral("none of them was allocated automatically");
    else if (tally.cameIn == 1)
        allocated = QStringLiteral("it was allocated automatically");
    else
        allocated = QStringLiteral("%1 of them %2 allocated automatically")
                        .arg(tally.allocated)
                        .arg(tally.allocated == 1 ? QStringLiteral("was") : QStringLiteral("were"));
    return QStringLiteral("The import has ended: %1; %2.").arg(cameIn, allocated);
}

} // namespace zym
