// FilingParams: the filing switches, document folder names, mailbox-group choices and the mailbox cut-off date that filing reads.
#pragma once

#include <QDateTime>
#include <QString>

// Param switches: a whole number stored as text, "0" off and any other number on ("True" and
// "False" also count); Null takes the default. A text that is not a number (an empty one too) is
// reported through ShowErr and reads as off. Nothing is cached: each call reads the table again.
bool prmGetf_FileToJobYN();              // FileToJobYN, off (the filer's getter takes on)
bool prmGetf_FileToClientJobYN();        // FileToClientJobYN, off
bool prmGetf_Explore_File_InternalYN();  // Explore_File_InternalYN, on
bool prmGetf_FileToCRMYN();                   // FileToCRMYN, off
bool prmGetf_FileToExploreYN();               // FileToExploreYN, off
bool prmGetf_FileToOutlookYN();               // FileToOutlookYN, off
bool prmGetf_FileToOutlookPublicFolderYN();   // FileToOutlookPublicFolderYN, off
bool prmGetf_FileToOutlookPrivateFolderYN();  // FileToOutlookPrivateFolderYN, off
bool prmGetf_Explore_FileAttachments_Inbox();      // Explore_FileAttachments_Inbox, on
bool prmGetf_Explore_FileAttachments_SentItems();  // Explore_FileAttachments_SentItems, on

// Names of the folders inside a document folder, as stored (an empty text stays empty); Null or
// no value at all takes the default.
QString prmGetf_ExploreFolderName_Mail();            // ExploreFolderName_Mail, "Mail"
QString prmGetf_ExploreFolderName_Mail_Inbox();      // ExploreFolderName_Mail_Inbox, "Inbox"
QString prmGetf_ExploreFolderName_Mail_SentItems();  // ExploreFolderName_Mail_SentItems, "Sent Items"
QString prmGetf_ExploreFolderName_Mail_Internal();   // ExploreFolderName_Mail_Internal, ""
// The attachment sub-folders of the two directions: an empty name files attachments beside the message.
QString prmGetf_ExploreFolderName_Mail_Inbox_Attach();      // ExploreFolderName_Mail_Inbox_Attach, ""
QString prmGetf_ExploreFolderName_Mail_SentItems_Attach();  // ExploreFolderName_Mail_SentItems_Attach, ""

// zmtMailbox.EmailActionLink_StartDate of the mailbox (e-mail data file): today less 15 days, at
// midnight, when the field is Null; the zero date when no row has that id or on a reported failure.
QDateTime prmGetf_EmailActionLink_StartDate(qint32 mailboxId);

// A mailbox's own choice for one group (zmtMailboxGroup of the e-mail data file, read afresh):
//   mailbox 0 or no row for the mailbox and group   off
//   a row whose field is Null                       FileToOutlookYN on, FileToGroupLevelYN off
//   a row with a value                              on unless it is 0
// A failure is reported and reads as off.
bool prmGetf_MailboxGroup_FileToOutlookYN(qint32 mailboxId, qint32 groupId);
bool prmGetf_MailboxGroup_FileToGroupLevelYN(qint32 mailboxId, qint32 groupId);

namespace zym {

// The reading of a Param switch described above.
bool agentParamFlag(const QString &name, bool defaultValue);

} // namespace zym
