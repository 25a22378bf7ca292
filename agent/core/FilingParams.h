// FilingParams: the filing switches, document folder names and the mailbox cut-off date that the agent's path builders read.
#pragma once

#include <QDateTime>
#include <QString>

// Param switches: a whole number stored as text, "0" off and any other number on ("True" and
// "False" also count); Null takes the default. A text that is not a number (an empty one too) is
// reported through ShowErr and reads as off. Nothing is cached: each call reads the table again.
bool prmGetf_FileToJobYN();              // FileToJobYN, off (the filer's getter takes on)
bool prmGetf_FileToClientJobYN();        // FileToClientJobYN, off
bool prmGetf_Explore_File_InternalYN();  // Explore_File_InternalYN, on

// Names of the folders inside a document folder, as stored (an empty text stays empty); Null or
// no value at all takes the default.
QString prmGetf_ExploreFolderName_Mail();            // ExploreFolderName_Mail, "Mail"
QString prmGetf_ExploreFolderName_Mail_Inbox();      // ExploreFolderName_Mail_Inbox, "Inbox"
QString prmGetf_ExploreFolderName_Mail_SentItems();  // ExploreFolderName_Mail_SentItems, "Sent Items"
QString prmGetf_ExploreFolderName_Mail_Internal();   // ExploreFolderName_Mail_Internal, ""

// zmtMailbox.EmailActionLink_StartDate of the mailbox (e-mail data file): today less 15 days, at
// midnight, when the field is Null; the zero date when no row has that id or on a reported failure.
QDateTime prmGetf_EmailActionLink_StartDate(qint32 mailboxId);

namespace zym {

// The reading of a Param switch described above.
bool agentParamFlag(const QString &name, bool defaultValue);

} // namespace zym
