// RecordDeletes: counting what still refers to a record, then deleting it and its own rows under one lock.
#include "filer/records/RecordDeletes.h"

#include "filer/core/DataFiles.h"

#include "common/Messages.h"
#include "common/WriteScope.h"

#include <QStringList>

namespace {

// Rows of another record that refer to the one being deleted: how many, and how a person calls them.
struct Referrers {
    QString countSql;
    QString one;
    QString many;
};

// Rows that are the record's own parts and go with it.
struct RecordKind {
    QString table;
    QString keyField;
    QString what;            // "company", ...
    QList<Referrers> referrers;
    QStringList ownRows;     // DELETE statements taking the key
};

QString counted(qint64 count, const Referrers &referrers)
{
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? referrers.one : referrers.many);
}

QString joined(const QStringList &parts)
{
    if (parts.size() < 2)
        return parts.join(QString());
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

bool deleteRecord(const RecordKind &kind, qint32 id)
{
    // The work list is counted too: its file is made first when this is the run's first use of it.
    TempDB();
    zym::Database *db = CurrentDB();
    if (!db) {
        ShowErr(QStringLiteral("The data file is not open"));
        return false;
    }
    QString refusal;
    {
        zym::WriteScope scope(*db, kind.table);
        if (!scope.started()) {
            ShowErr(scope.started().errorText());
            return false;
        }
        QStringList still;
        for (const Referrers &referrers : kind.referrers) {
            const QVariantList binds(referrers.countSql.count(QLatin1Char('?')), id);
            const zym::Result<QVariant> count = db->queryValue(referrers.countSql, binds);
            if (!count) {
                ShowErr(count.errorText());
                return false;
            }
            if (count.value().toLongLong() > 0)
                still << counted(count.value().toLongLong(), referrers);
        }
        if (still.isEmpty()) {
            for (const QString &sql : kind.ownRows) {
                if (const zym::Result<qint64> gone = db->execute(sql, {id}); !gone) {
                    ShowErr(gone.errorText());
                    return false;
                }
            }
            const zym::Result<qint64> deleted =
                db->execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(kind.table, kind.keyField), {id});
            if (!deleted) {
                ShowErr(deleted.errorText());
                return false;
            }
            if (const zym::Status committed = scope.commit(); !committed) {
                ShowErr(committed.errorText());
                return false;
            }
            return deleted.value() > 0;
        }
        refusal = QStringLiteral("The %1 cannot be deleted: it still has %2.").arg(kind.what, joined(still));
    }
    // Reported once the lock is let go, so nobody waits on the file while the box is open.
    ShowErr(refusal);
    return false;
}

} // namespace

bool Company_Delete(qint32 companyId)
{
    static const RecordKind company{
        QStringLiteral("Company"),
        QStringLiteral("CompanyID"),
        QStringLiteral("company"),
        {{QStringLiteral("SELECT COUNT(*) FROM CompanyContact WHERE CompanyID = ?"), QStringLiteral("contact"),
          QStringLiteral("contacts")},
         {QStringLiteral("SELECT COUNT(*) FROM Job WHERE CompanyID = ?"), QStringLiteral("job"), QStringLiteral("jobs")},
         {QStringLiteral("SELECT (SELECT COUNT(*) FROM email.Email WHERE CompanyID_TEMP = ?)"
                         " + (SELECT COUNT(*) FROM work.yyEmail_List WHERE CompanyID = ?"
                         "    AND EmailID NOT IN (SELECT EmailID FROM email.Email WHERE CompanyID_TEMP = ?))"),
          QStringLiteral("e-mail"), QStringLiteral("e-mails")}},
        {QStringLiteral("DELETE FROM CompanyGroup WHERE CompanyID = ?"),
         QStringLiteral("DELETE FROM CompanyStaffGroup WHERE CompanyID = ?")}};
    return deleteRecord(company, companyId);
}

bool Job_Delete(qint32 jobId)
{
    static const RecordKind job{
        QStringLiteral("Job"),
        QStringLiteral("JobID"),
        QStringLiteral("job"),
        {{QStringLiteral("SELECT (SELECT COUNT(*) FROM email.Email WHERE JobID = ?)"
                         " + (SELECT COUNT(*) FROM work.yyEmail_List WHERE JobID = ?"
                         "    AND EmailID NOT IN (SELECT EmailID FROM email.Email WHERE JobID = ?))"),
          QStringLiteral("e-mail"), QStringLiteral("e-mails")}},
        {QStringLiteral("DELETE FROM JobTask WHERE JobID = ?"),
         QStringLiteral("DELETE FROM JobCompanyContact WHERE JobID = ?")}};
    return deleteRecord(job, jobId);
}

bool Contact_Delete(qint32 contactId)
{
    static const RecordKind contact{
        QStringLiteral("CompanyContact"),
        QStringLiteral("CompanyContactID"),
        QStringLiteral("contact"),
        {{QStringLiteral("SELECT (SELECT COUNT(*) FROM email.Email WHERE CompanyContactID = ?)"
                         " + (SELECT COUNT(*) FROM work.yyEmail_List WHERE CompanyContactID = ?"
                         "    AND EmailID NOT IN (SELECT EmailID FROM email.Email WHERE CompanyContactID = ?))"),
          QStringLiteral("e-mail"), QStringLiteral("e-mails")}},
        {QStringLiteral("DELETE FROM JobCompanyContact WHERE CompanyContactID = ?")}};
    return deleteRecord(contact, contactId);
}

bool User_Delete(qint32 userIdNo)
{
    static const RecordKind user{QStringLiteral("zmtUser"),
                                 QStringLiteral("UserIDNo"),
                                 QStringLiteral("user"),
                                 {{QStringLiteral("SELECT COUNT(*) FROM email.zmtMailbox WHERE UserIDNo = ?"),
                                   QStringLiteral("mailbox"), QStringLiteral("mailboxes")}},
                                 {}};
    return deleteRecord(user, userIdNo);
}
