// MailboxUserGets: the current mailbox's settings and mail-store fields, and the current user's number, level and id.
#pragma once

#include <QString>
#include <QVariant>

// A field of the current mailbox (gnMailboxID): prmGetf_Mailbox_FieldValue2 for it. Errors are
// reported as "Get_ParamMB(): " and the error.
QVariant Get_ParamMB(const QString &field);

// A field of a mailbox's zmtMailbox row: Empty for MailboxID 0 (nothing is read), an empty text
// when no row has that id, the value otherwise with Null read as an empty text. Errors are
// reported as "prmGetf_Mailbox_FieldValue2(): " and the error, and give Empty.
QVariant prmGetf_Mailbox_FieldValue2(qint32 mailboxId, const QString &field);

// The mail-store fields of a mailbox, empty when missing.
QString prmGetf_EmailStore(qint32 mailboxId);
QString prmGetf_MailboxName(qint32 mailboxId);
QString prmGetf_OutlookPSTFile(qint32 mailboxId);
// The password the mail-store log-on sends. It is stored sealed by the secrets layer and opened
// here; a value from before sealing was introduced is taken as it stands. A password that cannot
// be opened (no key, a changed key) is reported without its value and gives an empty text. The
// password is never shown, logged or put into a message.
QString prmGetf_MailboxPassword(qint32 mailboxId);

qint32 Get_MailboxID(); // gnMailboxID

// One field of the first row of a table or query on the e-mail database whose key field equals
// the key value; Empty when the file is not open, the key is Null, or no row matches. A number
// key is compared as a number, a text key as a text. A source that cannot be opened, or a field
// it lacks, is reported with the error's text.
QVariant Getf_Find_MailboxDB(const QString &source, const QString &field, const QVariant &keyValue,
                             const QString &keyField);

// The UserIDNo of the zmtUser row whose WindowsUserID is the login name (the first such row);
// 0 when there is none, in which case the next call looks again. Once found, the number is kept
// for the rest of the run. A failure shows a plain box with the error and " Get_UserIDNo()".
qint32 Get_UserIDNo();
// Keeps the number of the zmtUser row with that UserIDNo as the current user; for a number no row
// has, forgets the current user and reports "User ID or Password not found.". 0 does nothing.
void zUser_Load(qint32 userIdNo);
qint32 Get_UserIDLEvelID(); // gnUserLevelID
QString Get_UserID();       // gsUserID

namespace zym {

// Forgets the current user (tests start each case from the program-start state).
void clearFilerUserCache();

} // namespace zym
