// Matching: set-based statements that give a batch's e-mails their contact, action, job and group, and decide which are ready to file.
#include "agent/engine/Matching.h"

#include "platform/base/Result.h"
#include "platform/db/Database.h"

#include <QString>

namespace {

// One statement; a failure names the routine it belongs to.
zym::Status run(zym::Database &email, const char *routine, const QString &sql, const QVariantList &binds = {})
{
    // The number of rows changed is dropped: a statement that matches nothing counts as success.
    const zym::Result<qint64> done = email.execute(sql, binds);
    if (!done)
        return zym::Err(QLatin1String(routine) + QStringLiteral("(): "), done.error());
    return zym::Ok();
}

// The day number of a stored time with two decimals, as the CRM's e-mail actions are matched.
QString dayHundredths(const QString &column)
{
    // Gives text, rounded to a hundredth of a day (14.4 minutes), so times a little apart still
    // compare equal. 1900-01-01 12:00 and 12:05 both give "2.50", while 12:10 gives "2.51": a pair
    // on either side of a rounding limit does not match, however close.
    return QStringLiteral("printf('%.2f', julianday(%1) - julianday('1899-12-30'))").arg(column);
}

} // namespace

// Matches by e-mail address without regard to case, first the batch's e-mails and then the staged
// recipients. The later routines build on the contact and company set here.
zym::Status emEmails_Contact_Match(zym::Database &email, const ImportBatch &batch)
{
    // Without a batch the staged recipients are not matched either.
    if (batch.id == 0)
        return zym::Ok();
    // When several contacts share an address, the lowest CompanyContactID wins. The template is
    // filled once for the contact and once for its company, and the fixed order makes both come
    // from the same contact.
    const QString contact = QStringLiteral(
        "(SELECT cc.%1 FROM crm.CompanyContact AS cc WHERE cc.Email = Email.ContactEmailAddress COLLATE NOCASE "
        "ORDER BY cc.CompanyContactID LIMIT 1)");
    // E-mails that have a contact are left alone, and a company set earlier is kept while the
    // contact is filled in. The last condition keeps an e-mail without a match from being
    // rewritten.
    ZYM_TRY(run(email, "emEmails_Contact_Match",
                QStringLiteral("UPDATE Email SET CompanyContactID = %1, CompanyID_TEMP = COALESCE(CompanyID_TEMP, %2) "
                               "WHERE EmailID >= ? AND BatchID = ? AND CompanyContactID IS NULL AND ContactEmailAddress <> '' "
                               "AND %1 IS NOT NULL")
                    .arg(contact.arg(QStringLiteral("CompanyContactID")), contact.arg(QStringLiteral("CompanyID"))),
                {batch.firstEmailId, batch.id}));
    // This has no batch condition: it goes over all staged recipients that have an address and no
    // contact yet.
    return run(email, "emEmails_Contact_Match",
               QStringLiteral("UPDATE work.yyEmail2CoCo SET CompanyContactID = "
                              "(SELECT cc.CompanyContactID FROM crm.CompanyContact AS cc "
                              "WHERE cc.Email = yyEmail2CoCo.ContactEmailAddress COLLATE NOCASE "
                              "ORDER BY cc.CompanyContactID LIMIT 1) "
                              "WHERE CompanyContactID IS NULL AND ContactEmailAddress <> ''"));
}

// Writes a staged message's id into actions that have none, by equal contact and equal rounded
// time. An e-mail can be found only once its CompanyContactID is set, and
// emEmails_ActionLink_ByUniqueID can follow the link only after it is written here. Of several
// matching e-mails the lowest EmailID is taken.
zym::Status emEmails_ActionLink_ByReceivedTime(zym::Database &email)
{
    const QString match =
        QStringLiteral("(SELECT e.OutlookMsgUniqueID FROM Email AS e JOIN work.yyEmail2 AS y "
                       "ON y.OutlookMsgUniqueID = e.OutlookMsgUniqueID "
                       "WHERE e.OutlookMsgUniqueID <> '' AND e.CompanyContactID = Action.CompanyContactID "
                       "AND e.ReceivedTime IS NOT NULL AND %1 = %2 ORDER BY e.EmailID LIMIT 1)")
            .arg(dayHundredths(QStringLiteral("e.ReceivedTime")), dayHundredths(QStringLiteral("Action.ReceivedTime")));
    return run(email, "emEmails_ActionLink_ByReceivedTime",
               QStringLiteral("UPDATE action.Action SET OutlookMsgUniqueID = %1 "
                              "WHERE ActionTypeID = 4 AND (OutlookMsgUniqueID IS NULL OR OutlookMsgUniqueID = '') "
                              "AND ReceivedTime IS NOT NULL AND CompanyContactID IS NOT NULL AND %1 IS NOT NULL")
                   .arg(match));
}

// Fills the gaps of an e-mail from the action with the same message id; an action, contact or job
// already set is kept. If actions 7 and 12 carry the same id, 7 supplies the values: reducing them
// to the lowest ActionID leaves one source row for each e-mail, where SQLite would otherwise pick
// one arbitrarily.
zym::Status emEmails_ActionLink_ByUniqueID(zym::Database &email)
{
    return run(email, "emEmails_ActionLink_ByUniqueID",
               QStringLiteral("UPDATE Email SET ActionID = COALESCE(Email.ActionID, a.ActionID), "
                              "CompanyContactID = COALESCE(Email.CompanyContactID, a.CompanyContactID), "
                              "JobID = COALESCE(Email.JobID, a.JobID) "
                              "FROM (SELECT OutlookMsgUniqueID, MIN(ActionID) AS FirstID FROM action.Action "
                              "WHERE OutlookMsgUniqueID <> '' GROUP BY OutlookMsgUniqueID) AS f "
                              "JOIN action.Action AS a ON a.ActionID = f.FirstID "
                              "WHERE f.OutlookMsgUniqueID = Email.OutlookMsgUniqueID "
                              "AND Email.OutlookMsgUniqueID IN (SELECT OutlookMsgUniqueID FROM work.yyEmail2)"));
}

// Passes the company's primary group to the e-mail and then the group's file-to-job setting. It
// works from CompanyID_TEMP, so the company must be known first. With the option off, groups and
// settings stay as they are.
zym::Status emEmails_GroupFileToJob_Update(zym::Database &email, const ImportBatch &batch, bool fileToJobOption)
{
    if (batch.id == 0 || !fileToJobOption)
        return zym::Ok();
    // Emptied first because the group update below has no batch condition and would also take rows
    // left from an earlier step.
    ZYM_TRY(run(email, "emEmails_GroupFileToJob_Update", QStringLiteral("DELETE FROM work.yyEmail")));
    // The inner join leaves out e-mails with no company or one not in crm.Company; they get no
    // group from this routine.
    ZYM_TRY(run(email, "emEmails_GroupFileToJob_Update",
                QStringLiteral("INSERT INTO work.yyEmail (EmailID, CompanyID, GroupID) "
                               "SELECT e.EmailID, c.CompanyID, c.GroupID_Primary FROM Email AS e "
                               "JOIN crm.Company AS c ON c.CompanyID = e.CompanyID_TEMP WHERE e.EmailID >= ? AND e.BatchID = ?"),
                {batch.firstEmailId, batch.id}));
    // A group already set on the e-mail is kept.
    ZYM_TRY(run(email, "emEmails_GroupFileToJob_Update",
                QStringLiteral("UPDATE Email SET GroupID_Primary = y.GroupID FROM work.yyEmail AS y "
                               "WHERE y.EmailID = Email.EmailID AND Email.GroupID_Primary IS NULL "
                               "AND y.GroupID IS NOT NULL")));
    // Covers the batch's e-mails that have a group, including one set before this routine. Their
    // FileToJobYN is overwritten, with 0 when the group has no setting; e-mails without a known
    // group keep theirs.
    return run(email, "emEmails_GroupFileToJob_Update",
               QStringLiteral("UPDATE Email SET FileToJobYN = COALESCE(g.FileToJobYN, 0) FROM crm.zmtGroup AS g "
                              "WHERE g.GroupID = Email.GroupID_Primary AND Email.EmailID >= ? AND Email.BatchID = ?"),
               {batch.firstEmailId, batch.id});
}

// Reads the contact, job and file-to-job values that the other routines here fill in, so it must
// run after them; a contact found later would not change the readiness until this runs again.
zym::Status emEmails_ReadyToFile_Update(zym::Database &email, const ImportBatch &batch, bool autoFile)
{
    if (batch.id == 0)
        return zym::Ok();
    // Discarded and personal e-mails are ready; e-mails filed to a job are ready with their job;
    // the others, when the filing is automatic, with their contact. The e-mails are rewritten once,
    // with their readiness and the filing status that follows from it.
    const QString ready =
        QStringLiteral("(CASE WHEN %1 AND DiscardYN = 0 AND PersonalYN = 0 AND FileToJobYN = 0 THEN CompanyContactID IS NOT NULL "
                       "WHEN DiscardYN = 0 AND PersonalYN = 0 AND FileToJobYN <> 0 THEN JobID IS NOT NULL "
                       "ELSE (DiscardYN <> 0 OR PersonalYN <> 0) END)")
            .arg(autoFile ? 1 : 0);
    // The same expression gives both columns, so they cannot disagree. With automatic filing and
    // no flag set, an e-mail with a contact gets ready 1 and status 1, and one without gets 0 and
    // 3. With automatic filing off, both fall through to the ELSE and get 0 and 3. E-mails whose
    // staging row is gone are not touched.
    return run(email, "emEmails_ReadyToFile_Update",
               QStringLiteral("UPDATE Email SET ReadyToFileYN = %1, FiledStatusID = CASE WHEN %1 <> 0 THEN 1 ELSE 3 END "
                              "WHERE EmailID >= ? AND BatchID = ? AND yyEmailID_Source IN (SELECT Email2ID FROM work.yyEmail2)")
                   .arg(ready),
               {batch.firstEmailId, batch.id});
}
