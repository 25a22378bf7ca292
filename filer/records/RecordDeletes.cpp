// RecordDeletes: counting what still refers to a record, then deleting it and its own rows under one lock.
#include "filer/records/RecordDeletes.h"

#include "filer/records/NewRecordMarks.h"

#include "filer/core/DataFiles.h"

#include "common/Messages.h"
#include "common/WriteScope.h"

#include <QStringList>

#include <functional>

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

// What deleting the record comes to: deleted, not there, or refused (why, for the user).
struct Deletion {
    bool deleted = false;
    QString refusal; // empty unless refused
    bool failed = false; // a failure, reported through ShowErr
};

// Deletes the record with its own rows under its file's write lock, once nothing refers to it and
// stillAsFound (when given) says, under the lock, that the record may go: else why not. A failure
// is reported through ShowErr.
Deletion deleteRecordIf(const RecordKind &kind, qint32 id, const std::function<QString(zym::Database &)> &stillAsFound)
{
    // The work list is counted too: its file is made first when this is the run's first use of it.
    TempDB();
    zym::Database *db = CurrentDB();
    if (!db) {
        ShowErr(QStringLiteral("The data file is not open"));
        return {false, QString(), true};
    }
    zym::WriteScope scope(*db, kind.table);
    if (!scope.started()) {
        ShowErr(scope.started().errorText());
        return {false, QString(), true};
    }
    if (stillAsFound) {
        if (QString why = stillAsFound(*db); !why.isEmpty())
            return {false, why, false};
    }
    QStringList still;
    for (const Referrers &referrers : kind.referrers) {
        const QVariantList binds(referrers.countSql.count(QLatin1Char('?')), id);
        const zym::Result<QVariant> count = db->queryValue(referrers.countSql, binds);
        if (!count) {
            ShowErr(count.errorText());
            return {false, QString(), true};
        }
        if (count.value().toLongLong() > 0)
            still << counted(count.value().toLongLong(), referrers);
    }
    if (!still.isEmpty())
        return {false, QStringLiteral("it still has %1").arg(joined(still)), false};
    for (const QString &sql : kind.ownRows) {
        if (const zym::Result<qint64> gone = db->execute(sql, {id}); !gone) {
            ShowErr(gone.errorText());
            return {false, QString(), true};
        }
    }
    const zym::Result<qint64> deleted =
        db->execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(kind.table, kind.keyField), {id});
    if (!deleted) {
        ShowErr(deleted.errorText());
        return {false, QString(), true};
    }
    if (const zym::Status committed = scope.commit(); !committed) {
        ShowErr(committed.errorText());
        return {false, QString(), true};
    }
    return {deleted.value() > 0, QString(), false};
}

bool deleteRecord(const RecordKind &kind, qint32 id)
{
    const Deletion deletion = deleteRecordIf(kind, id, {});
    // Reported once the lock is let go, so nobody waits on the file while the box is open.
    if (!deletion.refusal.isEmpty())
        ShowErr(QStringLiteral("The %1 cannot be deleted: %2.").arg(kind.what, deletion.refusal));
    return deletion.deleted;
}

const RecordKind &companyKind()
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
    return company;
}

const RecordKind &jobKind()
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
    return job;
}

} // namespace

bool Company_Delete(qint32 companyId) { return deleteRecord(companyKind(), companyId); }

bool Job_Delete(qint32 jobId) { return deleteRecord(jobKind(), jobId); }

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

UnsavedNewRecord Record_TakeAwayUnsavedNew(const QString &table, qint32 id, const QString &rowAsAdded)
{
    using Outcome = UnsavedNewRecord::Outcome;
    const RecordKind *kind = table == companyKind().table ? &companyKind() : table == jobKind().table ? &jobKind() : nullptr;
    if (!kind)
        return {Outcome::Kept, QStringLiteral("the filer adds no such record for a dialog")};
    const Deletion deletion = deleteRecordIf(*kind, id, [&](zym::Database &db) -> QString {
        const zym::Result<QString> now = zym::newRecordRowText(db, kind->table, kind->keyField, id);
        if (!now)
            return QStringLiteral("it could not be read: %1").arg(now.errorText());
        if (!now.value().isEmpty() && now.value() != rowAsAdded)
            return QStringLiteral("it was changed after it was added");
        return QString();
    });
    if (deletion.failed)
        return {Outcome::NotNow, QString()};
    if (!deletion.refusal.isEmpty())
        return {Outcome::Kept, deletion.refusal};
    return {deletion.deleted ? Outcome::TakenAway : Outcome::Gone, QString()};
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
