// CrmFiling: the CRM action of a filed e-mail: its Action row with addressees and files, or the link to the action it came from.
#include "agent/engine/CrmFiling.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentUser.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/GroupSwitches.h"
#include "agent/core/MessageList.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/StringHelpers.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace {

QVariant nonZeroOrNull(const QVariant &value)
{
    return value.isNull() || value.toLongLong() == 0 ? zym::nullValue() : value;
}

QDateTime sentDateTime(const QVariant &value)
{
    QString text = zym::valueText(value).trimmed();
    if (text.isEmpty())
        return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    text.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        when = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
    return when;
}

// The action a sent message came from: the leading digits of VeltoGUID, blanks skipped.
qint64 actionFromGuid(const QVariant &guid)
{
    const std::optional<qint32> id = zym::toLong(zym::leadingNumber(zym::valueText(guid)));
    return id ? *id : 0;
}

// Appends the e-mail's Action row: the save is tried once more a moment later, as a second
// action of the same second may be refused by the CRM's own indexes.
zym::Result<qint64> appendAction(zym::Database &email, const QVariantMap &e, const QString &now, qint32 user)
{
    const QDateTime sent = sentDateTime(e.value(QStringLiteral("EmailSentDateTime")));
    const QString doneDate = sent.date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    const double doneTime = zRound(static_cast<double>(sent.time().msecsSinceStartOfDay()) / 86400000.0, 7);
    QString path = zym::valueText(e.value(QStringLiteral("EmailDocPath")));
    const QString name = zym::valueText(e.value(QStringLiteral("EmailDocFileName")));
    const QString fileRef = Path_Join(path, name).left(255);
    const QVariant inOut = Nz(e.value(QStringLiteral("InOutID")), 1);
    const QString sql = QStringLiteral(
        "INSERT INTO action.Action (ActionTypeID, OutlookMsgUniqueID, EntryID_OOM, CompanyContactID, CompanyID, JobID, DoneDate, "
        "DoneTime, DueDate, DueTime, SubjectText, ActionResult, ActionSourceID, UserIDNo, PriorityID, FileRef, "
        "EmailDocPath, EmailDocFileName, InOutID, CreatedTS, CreatedByUserID, LastUpdatedTS, LastUpdatedBYUserID) "
        "VALUES (4, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2, ?, 2, ?, ?, ?, ?, ?, ?, ?, ?)");
    zym::Result<qint64> inserted = zym::makeError(QString());
    for (int attempt = 0; attempt < 2; ++attempt) {
        const double time = doneTime + attempt * 0.000001;
        inserted = email.execute(
            sql, {e.value(QStringLiteral("OutlookMsgUniqueID")), e.value(QStringLiteral("EntryID_OOM")),
                  nonZeroOrNull(e.value(QStringLiteral("CompanyContactID"))),
                  nonZeroOrNull(e.value(QStringLiteral("CoCoCompanyID"))), e.value(QStringLiteral("JobID")), doneDate,
                  time, doneDate, time, e.value(QStringLiteral("EmailSubject")), e.value(QStringLiteral("BodyText")),
                  e.value(QStringLiteral("UserIDNo")), fileRef, e.value(QStringLiteral("EmailDocPath")),
                  e.value(QStringLiteral("EmailDocFileName")), inOut, now, user, now, user});
        if (inserted)
            return email.lastInsertId();
    }
    return zym::makeError(QStringLiteral("ActionLog_Append_One - Error Appending to Action table in Contact Database. "
                                         "This message may have already been filed\n") +
                          inserted.errorText() + QStringLiteral("\nFile: ") + fileRef);
}

} // namespace

qint64 ActionLog_Append(qint32 emailId, qint32 recordNo, qint32 recCount)
{
    ShowMessageList(true, QStringLiteral("Email: %1 of %2. Appending Action records...").arg(recordNo).arg(recCount), 3);
    // Written through the e-mail handle, where the action data file is attached: the action, its
    // links and the e-mail's ActionID share the transaction of the e-mail's other writes.
    zym::Database *email = ActionDB() ? EmailDB() : nullptr;
    if (!email) {
        ShowMessage(false, QString());
        return 0;
    }
    LogIt(QStringLiteral("ActionLog_Append - Opening RST.."));
    const zym::Result<QList<QVariantMap>> rows =
        email->query(QStringLiteral("SELECT OutlookMsgUniqueID, EntryID_OOM, VeltoGUID, OriginatedInActionLogYN, "
                                    "EmailSentDateTime, InOutID, CompanyContactID, JobID, UserIDNo, EmailSubject, "
                                    "BodyText, EmailDocPath, EmailDocFileName FROM Email "
                                    "WHERE EmailID = ? AND ActionID IS NULL"),
                     {emailId});
    LogIt(QStringLiteral("ActionLog_Append - Opened RST.."));
    if (!rows) {
        ShowErr(QStringLiteral("ActionLog_Append:- ") + rows.errorText());
        ShowMessage(false, QString());
        return 0;
    }
    if (rows.value().isEmpty()) {
        ShowMessage(false, QString());
        return 0;
    }
    QVariantMap e = rows.value().first();
    // The contact's company comes from the main data file's own handle: the e-mail handle's
    // transaction would otherwise keep that file locked against the other writers until it ends.
    e.insert(QStringLiteral("CoCoCompanyID"),
             Getf_CompanyID_FromCoCoID(Nz(e.value(QStringLiteral("CompanyContactID")), 0).toInt()));
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const qint32 user = Get_UserIDNo();

    // The action and its links are written together with the e-mail's ActionID: an e-mail either
    // has its whole action or none, and a second filing finds the ActionID and adds nothing.
    zym::WriteScope scope(*email, QStringLiteral("action.Action"));
    auto fail = [&](const QString &text) -> qint64 {
        ShowErr(text);
        ShowMessage(false, QString());
        return 0;
    };
    if (!scope.started())
        return fail(QStringLiteral("ActionLog_Append:- ") + scope.started().errorText());
    qint64 actionId = 0;
    if (e.value(QStringLiteral("OriginatedInActionLogYN")).toInt() != 0) {
        actionId = actionFromGuid(e.value(QStringLiteral("VeltoGUID")));
    } else {
        const zym::Result<qint64> appended = appendAction(*email, e, now, user);
        if (!appended)
            return fail(appended.errorText());
        actionId = appended.value();
    }
    if (actionId == 0) {
        LogIt(QStringLiteral("ActionLog_Append - the e-mail names no action (VeltoGUID \"%1\"): nothing was linked.")
                  .arg(zym::valueText(e.value(QStringLiteral("VeltoGUID")))));
        ShowMessage(false, QString());
        return 0;
    }
    const zym::Result<qint64> linked = email->execute(
        QStringLiteral("UPDATE Email SET ActionID = ?, LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                       "WHERE EmailID = ? AND ActionID IS NULL"),
        {actionId, now, user, emailId});
    if (!linked)
        return fail(QStringLiteral("ActionLog_Append:- ") + linked.errorText());
    const zym::Result<qint64> coco = email->execute(
        QStringLiteral("INSERT INTO action.ActionCompanyContact (ActionID, CompanyContactID, AddresseeTypeID, CreatedTS, "
                       "CreatedByUserID, LastUpdatedTS, LastUpdatedBYUserID) "
                       "SELECT ?, CompanyContactID, AddresseeTypeID, ?, ?, ?, ? FROM EmailCompanyContact "
                       "WHERE EmailID = ? ORDER BY EmailCompanyContactID"),
        {actionId, now, user, now, user, emailId});
    if (!coco)
        return fail(QStringLiteral("ActionLogCoCo_Append:- ") + coco.errorText());
    ShowMessageList(true, QStringLiteral("Appending Action File records ..."), 1);
    // An attachment whose file was missing when the e-mail was filed names no file: it is no file
    // of the action.
    const zym::Result<qint64> files = email->execute(
        QStringLiteral("INSERT INTO action.ActionFile (ActionID, FileName, FilePath, CreatedTS, CreatedByUserID, LastUpdatedTS, "
                       "LastUpdatedBYUserID) "
                       "SELECT a.ActionID, f.FileName, ?, ?, ?, ?, ? FROM EmailFile AS f "
                       "JOIN action.Action AS a ON a.ActionID = ? AND a.OutlookMsgUniqueID = ? "
                       "WHERE f.EmailID = ? AND f.FileName IS NOT NULL ORDER BY f.EmailFileID"),
        {e.value(QStringLiteral("EmailDocPath")), now, user, now, user, actionId, e.value(QStringLiteral("OutlookMsgUniqueID")),
         emailId});
    if (!files)
        return fail(QStringLiteral("ActionLogFile_Append: ") + files.errorText());
    if (zym::Status committed = scope.commit(); !committed)
        return fail(QStringLiteral("ActionLog_Append:- ") + committed.errorText());
    ShowMessage(false, QString());
    return actionId;
}
