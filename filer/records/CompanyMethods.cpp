// CompanyMethods: finding and adding companies and contacts, each new record written whole, and the new company of a tree node.
#include "filer/records/CompanyMethods.h"

#include "filer/records/NewRecordMarks.h"

#include "filer/lists/FilerGets.h"
#include "filer/lists/RecordDialogs.h"

#include "filer/core/DataFiles.h"
#include "filer/core/EmailList.h"
#include "filer/core/FavouriteFolders.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/core/RecordHelpers.h"
#include "filer/core/SqlExecute.h"

#include "common/GroupSwitches.h"
#include "common/Messages.h"
#include "common/SqlNames.h"
#include "common/StringHelpers.h"
#include "common/ValueHelpers.h"
#include "common/WriteScope.h"

namespace {

// Finds or adds companies and contacts and ties them to groups and e-mails. Company_FindOrAdd and
// Contact_Add do their steps inside a WriteScope and commit last, so a step that fails returns
// before the commit. Results travel both as return values and through shared globals such as
// gnCurCompanyID and gnEditMode, so the order in which these are set matters. Company_AddFromNode
// runs the company path from a cleaned name through the record dialog to the decision to keep it;
// Contact_AddFromEmail goes from a row of the temporary e-mail list to a contact linked with that
// e-mail.
const QString kNotOpen = QStringLiteral("The data file is not open");

// Null and empty values both come back as an empty string, so callers have one case to test.
QString fieldText(const QVariant &value) { return zym::isEmptyValue(value) ? QString() : zym::valueText(Nz(value, QString())); }

} // namespace

// Where several companies carry the name, the lowest CompanyID is taken. The group is used only
// for a company that is added; one that is found keeps its groups as they are.
qint32 Company_FindOrAdd(qint32 groupId, const QString &companyName)
{
    zym::Database *db = CurrentDB();
    if (!db) {
        ShowErr(kNotOpen);
        return gnCurCompanyID;
    }
    // Looked up and added under one lock, so two workstations never add the same name twice.
    zym::WriteScope scope(*db, QStringLiteral("Company"));
    if (!scope.started()) {
        ShowErr(scope.started().errorText());
        return gnCurCompanyID;
    }
    const zym::Result<QVariant> existing = db->queryValue(
        QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = ? ORDER BY CompanyID LIMIT 1"), {companyName});
    if (!existing) {
        ShowErr(existing.errorText());
        return gnCurCompanyID;
    }
    if (!existing.value().isNull()) {
        gnCurCompanyID = existing.value().toInt();
        // Only a company that was found sets the mode to 2. An added one leaves the caller's mode
        // alone, which is 1 when Company_AddFromNode calls.
        gnEditMode = 2;
        return gnCurCompanyID;
    }

    // Cleared before the add, so that a failure in any later step leaves no company as the current
    // one.
    gnCurCompanyID = 0;
    const qint64 companyId = rstRecord_Append(QStringLiteral("Company"), QStringLiteral("CompanyID"), true,
                                              QStringLiteral("CompanyName"), companyName);
    if (companyId == 0)
        return 0;
    // A company's group is held in two places, this membership row and GroupID_Primary below, and
    // both are written in the same scope. The empty name and value stand where the first field
    // would go, as the row needs only the two numbers.
    if (rstRecord_Append(QStringLiteral("CompanyGroup"), QStringLiteral("CompanyGroupID"), true, QString(), QString(),
                         QStringLiteral("CompanyID"), companyId, QStringLiteral("GroupID"), groupId) == 0)
        return 0;
    if (DB_Execute(QStringLiteral("UPDATE Company SET DocBasePath = ?, GroupID_Primary = ? WHERE CompanyID = ?"),
                   {Getf_Group_PathForCompanyDocs(groupId), groupId, companyId}) != 1)
        return 0;
    // Noted inside the write that adds it, so that the note holds the company as this write left
    // it: Cancel takes away only that (NewRecordMarks.h).
    if (const zym::Status noted = zym::noteNewRecordAdded(*db, QStringLiteral("Company"), QStringLiteral("CompanyID"),
                                                          static_cast<qint32>(companyId));
        !noted) {
        ShowErr(QStringLiteral("Table: Company.  ") + noted.errorText());
        return 0;
    }
    if (const zym::Status committed = scope.commit(); !committed) {
        // The note was made before the commit, so it has to be withdrawn when the commit fails, or
        // it would name a company that was not added.
        zym::forgetNewRecordOpen(QStringLiteral("Company"), static_cast<qint32>(companyId));
        ShowErr(committed.errorText());
        return 0;
    }
    gnCurCompanyID = static_cast<qint32>(companyId);
    return gnCurCompanyID;
}

// Moves a company from one group to another without making a second row for the target. Going from
// group 3 to 5: if it is already in 5, the row for 3 is deleted; if it is only in 3, that row is
// changed to 5; if it is in neither, a row for 5 is inserted.
bool Company_ChangeGroupRows(qint32 companyId, const QVariant &fromGroup, qint32 toGroup)
{
    zym::Database *db = CurrentDB();
    if (!db) {
        ShowErr(kNotOpen);
        return false;
    }
    const zym::Result<QVariant> member = db->queryValue(
        QStringLiteral("SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ? AND GroupID = ?"), {companyId, toGroup});
    if (!member) {
        ShowErr(member.errorText());
        return false;
    }
    // IS is used rather than = so that a null fromGroup matches rows whose group is null. Deleting
    // no row still counts as success; only a negative result is a failure.
    if (member.value().toLongLong() > 0)
        return DB_Execute(QStringLiteral("DELETE FROM CompanyGroup WHERE CompanyID = ? AND GroupID IS ?"),
                          {companyId, fromGroup}) >= 0;
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 moved = DB_Execute(QStringLiteral("UPDATE CompanyGroup SET GroupID = ?, LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                                                   "WHERE CompanyID = ? AND GroupID IS ?"),
                                    {toGroup, now, Get_UserIDNo(), companyId, fromGroup});
    // A negative count is a failed update and ends here as false. Zero means there was no old row
    // to change, which leads on to the insert.
    if (moved != 0)
        return moved > 0;
    return DB_Execute(QStringLiteral("INSERT INTO CompanyGroup (CompanyID, GroupID, CreatedTS, CreatedByUserID, LastUpdatedTS, "
                                     "LastUpdatedBYUserID) VALUES (?, ?, ?, ?, ?, ?)"),
                      {companyId, toGroup, now, Get_UserIDNo(), now, Get_UserIDNo()}) == 1;
}

// Does not look for a contact with the same address; Contact_AddFromEmail does that before
// calling. The row and its names are written in one scope, so a failed name update does not leave
// a nameless contact behind.
qint32 Contact_Add(qint32 companyId, const QString &email, const QString &lastName, const QString &firstName)
{
    zym::Database *db = CurrentDB();
    if (!db) {
        ShowErr(kNotOpen);
        return 0;
    }
    zym::WriteScope scope(*db, QStringLiteral("CompanyContact"));
    if (!scope.started()) {
        ShowErr(scope.started().errorText());
        return 0;
    }
    const qint64 contactId = rstRecord_Append(QStringLiteral("CompanyContact"), QStringLiteral("CompanyContactID"), true,
                                              QStringLiteral("Email"), email, QStringLiteral("CompanyID"), companyId);
    if (contactId == 0)
        return 0;
    // The names travel as values, so an apostrophe or a quote stays as the sender wrote it.
    if (DB_Execute(QStringLiteral("UPDATE CompanyContact SET LastName = ?, FirstName = ? WHERE CompanyContactID = ?"),
                   {lastName, firstName, contactId}) != 1)
        return 0;
    if (const zym::Status committed = scope.commit(); !committed) {
        ShowErr(committed.errorText());
        return 0;
    }
    return static_cast<qint32>(contactId);
}

void Contact_SetField(qint32 contactId, const QString &field, const QVariant &value, bool quoted)
{
    // A column name cannot be bound as a value, so it has to pass quotedFieldName before it is put
    // into the statement's text.
    const zym::Result<QString> column = zym::quotedFieldName(field);
    if (!column) {
        ShowErr(column.errorText());
        return;
    }
    // The flag picks the stored type: "12" is kept as text when quoted and becomes the number 12
    // otherwise. Text that is no number becomes 0 in the second case.
    const QVariant stored = quoted ? QVariant(zym::valueText(value)) : QVariant(value.toLongLong());
    DB_Execute(QStringLiteral("UPDATE CompanyContact SET %1 = ?, LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                              "WHERE CompanyContactID = ?")
                   .arg(column.value()),
               {stored, QDateTime::currentDateTime(), Get_UserIDNo(), contactId});
}

qint32 Contact_AddFromEmail(qint32 emailId, qint32 companyId)
{
    gnCurCompanyContactID = 0;
    const QString name = fieldText(
        Getf_Find_DB(TempDB(), QStringLiteral("yyEmail_List"), QStringLiteral("ContactName"), emailId, QStringLiteral("EmailID")));
    const QString address = fieldText(Getf_Find_DB(TempDB(), QStringLiteral("yyEmail_List"),
                                                   QStringLiteral("ContactEmailAddress"), emailId, QStringLiteral("EmailID")));
    qint32 contactId = 0;
    // A blank address is not searched for, so an e-mail without one leads to a new contact.
    const QString sought = zym::trimBlanks(address);
    if (!sought.isEmpty())
        contactId = static_cast<qint32>(
            Nz(Getf_Find(QStringLiteral("CompanyContact"), QStringLiteral("CompanyContactID"), sought,
                         QStringLiteral("Email")),
               0)
                .toLongLong());
    // The name is split only for a new contact; one found by its address keeps the names it has.
    if (contactId == 0) {
        QString lastName;
        QString firstName;
        Getx_SplitName(name, lastName, firstName);
        contactId = Contact_Add(companyId, address, lastName, firstName);
        if (contactId == 0) {
            gfCancelledYN = true;
            gnEditMode = 2;
            return 0;
        }
    }
    // Reached with a contact found or just added. Contact_Add has committed by now, so these steps
    // are not part of its write.
    emList_SetContact(emailId, companyId, contactId);
    gnCurCompanyContactID = contactId;
    emFolder_Add(emailId, contactId, 0, companyId);
    gnEditMode = 2;
    return contactId;
}

// Takes off at most one apostrophe at each end, so 'Harbour' in quotes becomes Harbour and O'Hara
// stays whole. If nothing is left, a placeholder name ending in the day and time is made, with
// _1407 at the end for 14:07.
QString Getx_NewCompanyName(const QString &contactText, const QDateTime &now)
{
    QString name = contactText;
    if (name.contains(QLatin1Char('\''))) {
        if (name.startsWith(QLatin1Char('\'')))
            name.remove(0, 1);
        if (name.endsWith(QLatin1Char('\'')))
            name.chop(1);
    }
    if (name.isEmpty())
        name = QStringLiteral("<CompanyName>_") + now.toString(QStringLiteral("ddMMyy_hhmm"));
    return name;
}

QString Getx_CompanyNameFromEmail(const QString &address)
{
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    const qsizetype start = at >= 0 ? at + 1 : 0;
    // Searching from one past the start gives the word at least one character and passes over dots
    // before the @. The domain "harbour.example" gives "Harbour"; with no dot after that point the
    // result is empty.
    const qsizetype dot = address.indexOf(QLatin1Char('.'), start + 1);
    if (dot < 0)
        return QString();
    QString word = address.mid(start, dot - start);
    if (!word.isEmpty())
        word[0] = word.at(0).toUpper();
    return word;
}

// Looks for the marker anywhere in the key, so other text around it does no harm. New suppliers
// and new companies share one group, and a key without a marker gives 0.
qint32 Getf_NewCompanyGroupID(const QString &nodeKey)
{
    if (nodeKey.contains(QLatin1String("NewClient")))
        return Getf_GroupID_Client();
    if (nodeKey.contains(QLatin1String("NewProspect")))
        return Getf_GroupID_Prospect();
    if (nodeKey.contains(QLatin1String("NewSupplier")) || nodeKey.contains(QLatin1String("NewCompany")))
        return Getf_GroupID_Supplier();
    return 0;
}

namespace zym {

NewCompany Company_AddFromNode(qint32 groupId, const QString &contactText,
                               const std::function<bool(const QString &name, qint32 groupId)> &nameShown)
{
    NewCompany made;
    gnEditMode = 1;
    made.companyId = Company_FindOrAdd(groupId, Getx_NewCompanyName(contactText, QDateTime::currentDateTime()));
    if (made.companyId != 0) {
        // Lowered just before the dialog opens, so that a flag left from an earlier record is not
        // taken for this one.
        gfNewRecordDiscardedYN = false;
        RecordDialogs::current().show(RecordDialog::Company, true);
        if (!gfNewRecordDiscardedYN) {
            made.name = gsEditCompanyName;
            // Read again from the table because the group may have been changed in the dialog; the
            // group passed in serves only when none is found.
            made.groupId = static_cast<qint32>(
                Nz(Getf_Find(QStringLiteral("Company"), QStringLiteral("GroupID_Primary"), made.companyId,
                             QStringLiteral("CompanyID")),
                   groupId)
                    .toLongLong());
            // The check is optional, and an empty function skips it. A name already shown raises
            // the same flag as a discard in the dialog, and kept stays false.
            if (nameShown && nameShown(made.name, made.groupId)) {
                gfNewRecordDiscardedYN = true;
                ShowErr(QStringLiteral("Company already exists! New Record cancelled!"));
            } else {
                made.kept = true;
            }
        }
    }
    gnEditMode = 2;
    // Set again after the dialog, whatever that left in the global, so that it agrees with the
    // returned companyId.
    gnCurCompanyID = made.companyId;
    return made;
}

} // namespace zym
