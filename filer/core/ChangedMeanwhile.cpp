// ChangedMeanwhile: the words for what became of an e-mail, from its Email row as it is now.
#include "filer/core/ChangedMeanwhile.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/DataFiles.h"

#include "common/ValueHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace zym {

namespace {

// The places of an allocation's parts in the value emList_AllocationSql makes.
enum AllocationPart { aStatus, aDiscard, aPersonal, aJob, aFileToJob, aContact, aCompany, aStaffGroup };

// Null counts as 0, so a column that went from Null to 0 is not taken for a change.
qint64 numberOf(const QVariant &value) { return value.isNull() ? 0 : value.toLongLong(); }

QString quoted(const QString &text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// Where the row is allocated to, as "to ..." words; empty when to nothing.
QString allocationTarget(const QVariantMap &row)
{
    // The order of the tests decides the words: a row with DiscardYN and a JobID both set is
    // described as Junk, and its job is not mentioned.
    if (numberOf(row.value(QStringLiteral("DiscardYN"))) != 0)
        return QStringLiteral("to Junk");
    if (numberOf(row.value(QStringLiteral("PersonalYN"))) != 0)
        return QStringLiteral("to Personal");
    // JobText joins number and name with a space, so a job with neither gives " "; trimming makes
    // that empty, and the JobID is shown instead.
    const QString job = valueText(row.value(QStringLiteral("JobText"))).trimmed();
    if (numberOf(row.value(QStringLiteral("JobID"))) != 0)
        return QStringLiteral("to the job ") + quoted(job.isEmpty() ? valueText(row.value(QStringLiteral("JobID"))) : job);
    // Two companies can be in play: CompanyName belongs to the e-mail's own CompanyID_TEMP,
    // ContactCompanyName to its contact's record. The first is named only when the row has no
    // contact.
    const QString company = valueText(row.value(QStringLiteral("CompanyName")));
    const QString contactsCompany = valueText(row.value(QStringLiteral("ContactCompanyName")));
    const QString ofCompany = contactsCompany.isEmpty() ? QString() : QStringLiteral(" of ") + quoted(contactsCompany);
    if (numberOf(row.value(QStringLiteral("CompanyContactID"))) != 0) {
        const QString contact = valueText(row.value(QStringLiteral("ContactText"))).trimmed();
        return contact.isEmpty() ? QStringLiteral("to a contact") + ofCompany
                                 : QStringLiteral("to the contact ") + quoted(contact) + ofCompany;
    }
    if (!company.isEmpty())
        return QStringLiteral("to the company ") + quoted(company);
    return QString();
}

} // namespace

// Gives nullopt when the row could not be read, which differs from a deleted e-mail (gone is set).
// The words in what are a predicate for the caller's sentence about the e-mail. listedStatus
// counts only when no loaded allocation is known.
std::optional<EmailChange> emailChangedMeanwhile(qint32 emailId, const QVariant &loaded, qint32 listedStatus,
                                                 const QString &lastSeenJunkOrPersonal)
{
    Database *email = EmailDB();
    // The query reads work.yyEmail_Loaded, so that table has to exist first, even when the caller
    // passes its own loaded value.
    if (!email || !emList_LoadedTableMake())
        return std::nullopt;
    // Null and 0 both read as status 3. Names come from subselects, not joins: a missing job,
    // contact or company leaves its name Null but keeps the row, so an empty result can only mean
    // that the Email row is gone.
    const Result<QList<QVariantMap>> rows = email->query(
        QStringLiteral("SELECT coalesce(nullif(e.FiledStatusID, 0), 3) AS Status, e.DiscardYN, e.PersonalYN, e.JobID, "
                       "e.CompanyContactID, e.CompanyID_TEMP, "
                       "(SELECT coalesce(j.JobNo, '') || ' ' || coalesce(j.JobName, '') FROM crm.Job AS j "
                       "WHERE j.JobID = e.JobID) AS JobText, "
                       "(SELECT coalesce(cc.FirstName, '') || ' ' || coalesce(cc.LastName, '') FROM crm.CompanyContact AS cc "
                       "WHERE cc.CompanyContactID = e.CompanyContactID) AS ContactText, "
                       "(SELECT c.CompanyName FROM crm.Company AS c WHERE c.CompanyID = e.CompanyID_TEMP) AS CompanyName, "
                       "(SELECT c.CompanyName FROM crm.CompanyContact AS cc JOIN crm.Company AS c ON c.CompanyID = cc.CompanyID "
                       "WHERE cc.CompanyContactID = e.CompanyContactID) AS ContactCompanyName, "
                       "(SELECT ld.Allocation FROM work.yyEmail_Loaded AS ld WHERE ld.EmailID = e.EmailID) AS Loaded "
                       "FROM Email AS e WHERE e.EmailID = ?"),
        {emailId});
    if (!rows)
        return std::nullopt;
    EmailChange change;
    if (rows.value().isEmpty()) {
        change.gone = true;
        change.what = lastSeenJunkOrPersonal.isEmpty()
                          ? QStringLiteral("was deleted by another user")
                          : QStringLiteral("was filed as %1 by the agent, or deleted by another user,")
                                .arg(lastSeenJunkOrPersonal);
        return change;
    }
    const QVariantMap &row = rows.value().first();
    // The caller's value goes first, since yyEmail_Loaded may by now hold a later state. Text that
    // is no JSON array gives an empty one, which means nothing is known.
    const QJsonArray was =
        QJsonDocument::fromJson(valueText(loaded.isNull() ? row.value(QStringLiteral("Loaded")) : loaded).toUtf8()).array();
    const qint64 wasStatus = was.isEmpty() ? listedStatus : was.at(aStatus).toInteger(3);
    const qint64 status = numberOf(row.value(QStringLiteral("Status")));
    const QString byAnother = QStringLiteral(" by another user or by the agent");
    change.filed = status == 2;
    // Filing is tested before the rest, so an e-mail filed with a new job is reported just as
    // filed.
    if (status == 2 && wasStatus != 2) {
        change.what = QStringLiteral("was filed by the agent");
        return change;
    }
    // With nothing loaded this is false for every part, leaving only the statuses to compare. The
    // part and the field passed must mean the same column.
    const auto differs = [&](AllocationPart part, const char *field) {
        return !was.isEmpty() && was.at(part).toInteger(0) != numberOf(row.value(QLatin1String(field)));
    };
    const QString target = allocationTarget(row);
    // Example: status 1 before and now, JobID 12 then and 15 now, job "A7 Bridge", gives: was
    // allocated anew to the job "A7 Bridge" by another user or by the agent. A change of company
    // alone passes on to the tests below.
    if (status == 1 && (wasStatus != 1 || differs(aDiscard, "DiscardYN") || differs(aPersonal, "PersonalYN") ||
                        differs(aJob, "JobID") || differs(aContact, "CompanyContactID"))) {
        change.what = (wasStatus == 1 ? QStringLiteral("was allocated anew") : QStringLiteral("was allocated")) +
                      (target.isEmpty() ? QString() : QLatin1Char(' ') + target) + byAnother;
        return change;
    }
    if (status == 3 && wasStatus != 3) {
        change.what = QStringLiteral("was unallocated") + byAnother;
        return change;
    }
    // The same status then and now: what else it was given.
    const QString contact = valueText(row.value(QStringLiteral("ContactText"))).trimmed();
    const QString company = valueText(row.value(QStringLiteral("CompanyName")));
    const QString job = valueText(row.value(QStringLiteral("JobText"))).trimmed();
    // Only the first difference found is named. Status 1 reaches the contact and job tests only
    // with both unchanged, so these speak for the other statuses. A change in aFileToJob or
    // aStaffGroup alone ends as "was changed".
    if (differs(aContact, "CompanyContactID"))
        change.what = (contact.isEmpty() ? QStringLiteral("was given another contact")
                                         : QStringLiteral("was given the contact ") + quoted(contact)) +
                      byAnother;
    else if (differs(aJob, "JobID"))
        change.what = (job.isEmpty() ? QStringLiteral("was given another job") : QStringLiteral("was given the job ") + quoted(job)) +
                      byAnother;
    else if (differs(aCompany, "CompanyID_TEMP"))
        change.what = (company.isEmpty() ? QStringLiteral("was given another company")
                                         : QStringLiteral("was given the company ") + quoted(company)) +
                      byAnother;
    else
        change.what = QStringLiteral("was changed") + byAnother;
    return change;
}

} // namespace zym
