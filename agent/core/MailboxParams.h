// MailboxParams: the agent's mailbox, mail-store folder-name and filing parameters, with their defaults and write-backs.
#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// Sources: the Param table (Get_Param, Set_Param), the agent's own "ZymAgent.Ini" and the mailbox's
// zmtMailbox row in the e-mail data file. Every getter reports its own failure through ShowErr and
// returns its neutral value (false, an empty text, 0, the zero date).

// Both FileToClientJobYN and FileToJobYN: a job's document folder lies inside its company's.
bool prmGetf_FileToJobAndClientJobYN();
// "Params" PersonalYN, any letter case of "YES" being on; when missing it is settled by
// prmGet_ParamINI_Value with the default "Yes" (asked in an interactive run).
bool prmGetf_PersonalYN();
// The import cut-off of the run's mailbox (gnMailboxID): its EmailActionLink_StartDate, or today
// less 15 days at midnight when the field is Null or the mailbox has no row. Nothing is written.
QDateTime prmGetf_ImportStartDate();
bool prmGetf_HostedExchangeYN();   // Param HostedExchangeYN, off
bool prmGetf_ExchangeServerYN();   // Param ExchangeServerYN, off
// Param ExchangeServerName; when it is empty, "Login" ExchangeServerName of the INI file, which is
// then stored in the Param (even when empty).
QString prmGetf_ExchangeServerName();

// Fields of a mailbox's zmtMailbox row through the second e-mail handle; an empty text (0) when
// the field is Null or no row has the id.
QString emGetf_EmailStore(qint32 mailboxId);      // logs "Getting Folder Store.. " first
QString Getf_EmailStoreName(qint32 mailboxId);
QString prmGetf_MailboxName(qint32 mailboxId);
QString prmGetf_OutlookPSTFile(qint32 mailboxId);
QVariant prmGetf_Mailbox_FieldValue(qint32 mailboxId, const QString &field);
// The mailbox's mail-store password in clear, for the log-on only: MailboxPassword is kept
// encrypted (platform/secrets/SecretStore.h); a value kept in clear from before is given as it is.
// A value that cannot be decrypted is reported without the value and gives an empty text.
QString prmGetf_MailboxPassword(qint32 mailboxId);
// A value that is not a whole number is reported as "prmGetf_MailboxNo(): ..." and gives 0.
qint32 prmGetf_MailboxNo(qint32 mailboxId);

// The standard folder names.
QString Getx_FolderName_Inbox();      // "Inbox"
QString Getx_FolderName_SentItems();  // "Sent Items"
QString Getx_FolderName_Internal();   // "Internal"

// "Folders" keys of the INI file, empty when missing; nothing is written.
QString prmGetf_Folder_InboxHold();   // FolderLorn_Inbox_Hold
QString prmGetf_Folder_Inbox();       // FolderLorn_Inbox
QString prmGetf_Folder_SentItems();   // FolderLorn_SentItems

// Folders named by a Param first: when the Param is empty, the INI key (empty when missing) is
// taken and stored in the Param, so from then on the table decides. The sub-folder of the same
// Param name with "_Sub" is handed back through subFolder.
QString prmGetf_Folder_InboxJunk(QString &subFolder);      // OutlookFolder_Inbox_Junk, FolderLorn_JunkMail
QString prmGetf_Folder_SentItemsJunk(QString &subFolder);  // OutlookFolder_SentItems_Junk, FolderLorn_JunkMail_SentItems
// OutlookFolder_Inbox_Personal, FolderLorn_Personal; a folder still empty at the end writes the
// key FolderLorn_Personal with an empty value, so an administrator finds it in the INI file.
QString prmGetf_Folder_InboxPersonal(QString &subFolder);
// OutlookFolder_Inbox_Internal, FolderLorn_Internal, "Internal" when both are empty; the result is
// stored in the Param.
QString prmGetf_Folder_InboxInternal();
// OutlookFolder_SentItems_Personal with OutlookFolder_SentItems_Personal_Sub; when the folder Param
// is empty, "Sent Items" with the sub-folder "Archive", both stored.
QString prmGetf_Folder_SentItemsPersonal(QString &subFolder);

// "Params" RowNoMax, the row limit of the engine's message scans: 150 written back when the key is
// missing or 0; kept for the run once it is not 0. A value that is not a number is reported and
// gives 0.
qint32 prmGetf_RowNoMax();

// A key of an INI file in the program folder (an empty section is "Params"). A missing or empty
// value is returned as it is unless ask is set; then it is settled: the default, without asking,
// in debug mode or under AUTO; otherwise the user is asked ("No value set up for parameter <key>
// in the <file> INI file. Please enter a value", the default offered; an empty answer or a cancel
// takes the default). What was settled is written to the key, so that the next run reads the
// same value, and returned.
QVariant prmGet_ParamINI_Value(const QString &key, const QString &defaultValue, const QString &iniFileName,
                               const QString &section, bool ask);

namespace zym {

// Forgets the kept row limit (tests start each case from the program-start state).
void clearMailboxParamCaches();

} // namespace zym
