// MailboxSettings: a mailbox's zmtMailbox fields, its mail-store password, and the names of the mail-store folders filing uses.
#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// A field of a mailbox's zmtMailbox row through MailboxDB: an empty text when the field is Null or
// no row has the id (also for a failure, which Getf_Find_MailboxDB reports). When a run keeps a
// snapshot of its mailbox's row (the agent), that mailbox's fields are read once per run.
QVariant prmGetf_Mailbox_FieldValue(qint32 mailboxId, const QString &field);
// The value of a field as the run keeps it (Null as Null), the mailbox's row read whole at the
// first reading; nullopt when no snapshot is current or the row did not give the field.
std::optional<QVariant> keptMailboxField(qint32 mailboxId, const QString &field);
// The same read as the filer reports it: Empty for MailboxID 0 (nothing is read), an empty text
// when no row has that id, the value otherwise with Null read as an empty text. Errors are reported
// as "prmGetf_Mailbox_FieldValue2(): " and the error, and give Empty.
QVariant prmGetf_Mailbox_FieldValue2(qint32 mailboxId, const QString &field);
// A field of the current mailbox (gnMailboxID), reported as "Get_ParamMB(): " and the error.
QVariant Get_ParamMB(const QString &field);

// The mail-store fields of a mailbox through the program's reader (common/ProgramRules.h), empty
// when missing.
QString prmGetf_MailboxName(qint32 mailboxId);
QString prmGetf_OutlookPSTFile(qint32 mailboxId);
// The store name of a mailbox: its EmailStore. emGetf_EmailStore logs "Getting Folder Store.. "
// first in the agent.
QString emGetf_EmailStore(qint32 mailboxId);
QString Getf_EmailStoreName(qint32 mailboxId);
// The password the mail-store log-on sends. MailboxPassword is stored sealed by the secrets layer
// and opened here; a value from before sealing was introduced is taken as it stands. A password
// that cannot be opened (no key, a changed key) is reported without its value and gives an empty
// text. The password is never shown, logged or put into a message.
QString prmGetf_MailboxPassword(qint32 mailboxId);

// The standard folder names.
QString Getx_FolderName_Inbox();      // "Inbox"
QString Getx_FolderName_SentItems();  // "Sent Items"
QString Getx_FolderName_Internal();   // "Internal"

// "Folders" keys of the program's INI file, as read (empty when missing); nothing is written.
QString prmGetf_Folder_InboxHold();   // FolderLorn_Inbox_Hold
QString prmGetf_Folder_Inbox();       // FolderLorn_Inbox
QString prmGetf_Folder_SentItems();   // FolderLorn_SentItems

// The folder inbound mail waits in for the import and filing: FolderLorn_Inbox_Hold, or the Inbox
// itself ("Inbox") when the key is empty. The import, the filing's moves and message lookups and
// the integrity check all name the folder through this one rule.
QString Getx_FolderName_InboxHold();
// Whether the hold folder is the Inbox itself (any letter case).
bool Getx_InboxIsHoldFolderYN();

// Folders named by a Param first: when the Param is empty, the INI key (empty when missing) is
// taken and stored in the Param (also when empty), so from then on the table decides. The
// sub-folder of the same Param name with "_Sub" (Null read as empty) is handed back through sub.
QString prmGetf_Folder_InboxJunk(QString &sub);      // OutlookFolder_Inbox_Junk, FolderLorn_JunkMail
QString prmGetf_Folder_SentItemsJunk(QString &sub);  // OutlookFolder_SentItems_Junk, FolderLorn_JunkMail_SentItems
// OutlookFolder_Inbox_Personal, FolderLorn_Personal; a folder still empty at the end writes the
// key FolderLorn_Personal with an empty value, so an administrator finds it in the INI file.
QString prmGetf_Folder_InboxPersonal(QString &sub);
// OutlookFolder_Inbox_Internal, FolderLorn_Internal, "Internal" when both are empty; the result is
// stored in the Param.
QString prmGetf_Folder_InboxInternal();
// OutlookFolder_SentItems_Personal with OutlookFolder_SentItems_Personal_Sub; when the folder Param
// is empty, "Sent Items" with the sub-folder "Archive", both stored.
QString prmGetf_Folder_SentItemsPersonal(QString &sub);
