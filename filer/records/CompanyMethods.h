// CompanyMethods: the company, contact and new-company routines that allocation and the record dialogs use.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <functional>

// The company of that name (as the database compares names: without case), or a new one in the
// group: a new company gets its CompanyGroup row (GroupID Null for group 0), the group's
// PathForCompanyDocs as DocBasePath and the group as GroupID_Primary, all written together or not
// at all, and is noted in the work file, as that write left it, for the dialog shown next
// (NewRecordMarks.h: its Cancel takes away only that). An existing company sets gnEditMode to 2, so that the dialog shown next edits it and its
// Cancel deletes nothing; a new one leaves gnEditMode as the caller set it. The key is also left in
// gnCurCompanyID; 0 after a reported failure. The name is stored as given ("O'Brien & Sons").
qint32 Company_FindOrAdd(qint32 groupId, const QString &companyName);

// A new contact with its address, company (none for 0) and names as given, written together; its
// CompanyContactID, or 0 after a reported failure.
qint32 Contact_Add(qint32 companyId, const QString &email, const QString &lastName, const QString &firstName);

// Sets one field of the contact: the value as text when quoted, else as a number, and stamps the
// change. A failure is reported through ShowErr.
void Contact_SetField(qint32 contactId, const QString &field, const QVariant &value, bool quoted);

// A company's group changed in its record, from the primary group its dialog loaded (a Null
// fromGroup: none) to toGroup: its group rows follow its GroupID_Primary, so that the tree's
// groupings, filing and the start's working out of primary groups all read the group chosen. A
// company already in toGroup loses its row of fromGroup; otherwise its row of fromGroup becomes
// toGroup's, and a company without one is given a row of toGroup. The rows are stamped. It writes
// through DB_Execute, inside the caller's write on the main file; false after a reported failure.
bool Company_ChangeGroupRows(qint32 companyId, const QVariant &fromGroup, qint32 toGroup);

// The contact of the e-mail's sender (its work-list row's ContactEmailAddress, trimmed, found
// without case), made in the company from the row's ContactName (split at its first blank) when
// none has that address; an empty address always makes a new contact. The contact and the company
// are then set on the e-mail's work-list row and the contact's favourites entry is added or
// refreshed. An existing contact keeps its own company. Returns the contact, also left in
// gnCurCompanyContactID; 0 when none could be made (gfCancelledYN is set then). gnEditMode ends at 2.
qint32 Contact_AddFromEmail(qint32 emailId, qint32 companyId);

// The name proposed for a company made from a list line: the line's contact text, less one leading
// and one trailing apostrophe; for an empty text "<CompanyName>_" and the time as "ddMMyy_hhmm".
QString Getx_NewCompanyName(const QString &contactText, const QDateTime &now);

// The group a new-company node of the destination tree adds its company to: the Client group for
// a key holding "NewClient", Prospect for "NewProspect", Supplier for "NewSupplier" and
// "NewCompany"; 0 for any other key.
qint32 Getf_NewCompanyGroupID(const QString &nodeKey);

// The company name "Set From Email" takes from an address: the first label of its domain, its first
// letter upper-cased ("jo@mail.acme.com" gives "Mail"); for an address without "@" the text before
// its first "." that is not the first character. Empty when there is no such "." or the word is empty.
QString Getx_CompanyNameFromEmail(const QString &address);

namespace zym {

// What a company made from a new-company node came to.
struct NewCompany {
    qint32 companyId = 0;
    bool kept = false; // saved by its dialog, and not the name of a company the tree shows already
    QString name;      // the name the dialog handed back
    qint32 groupId = 0; // the company's primary group as the dialog saved it
};

// The company of a new-company node, without the tree: the name proposed from the line's contact
// text, the company found or added in the group (gnEditMode 1 for a new one), the company dialog
// shown modally on it, where the user may choose another group. When the dialog was not discarded
// and nameShown says the tree already shows a company of the saved name where a company of the
// saved group goes, "Company already exists! New Record cancelled!" is reported and the company is
// not kept (its row stays as saved). gnEditMode ends at 2 and gnCurCompanyID at the company.
NewCompany Company_AddFromNode(qint32 groupId, const QString &contactText,
                               const std::function<bool(const QString &name, qint32 groupId)> &nameShown);

} // namespace zym
