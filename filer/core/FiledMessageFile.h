// FiledMessageFile: whether a file named as an e-mail's "Filed To" is the message file the system put there for it.
#pragma once

#include <QString>
#include <QtGlobal>

// Why the file folder + name is not the message file the system keeps for the e-mail; empty when
// it is. The import saves each message into the holding area and filing moves it into a mail
// folder of a document folder (".../Mail/Inbox/", ".../Mail/Sent Items/" or the internal mail
// folder, below which a discipline's folder may follow), always as a ".eml" file; no other e-mail
// names it, however its folder is spelt. Above all it holds the e-mail's message: the bytes the
// import recorded of it, or for an e-mail imported before that its whole message as the mail store
// holds it (zym::messageFileRefusal); a file of the right name in the right place proves nothing. The
// folder is taken with its links resolved, and the file itself may not be a link, so no name
// leads anywhere else; the clean spelling of the folder (emFiledFile_CleanFolder) must lead to the
// same place. A file that is not there is refused (nothing to check). Unfile and Delete move or
// delete only such a file; the e-mail dialog saves no other "Filed To".
// A folder on the way below its base folder (the holding area, a document folder root) that is a
// link is refused first, naming it: the system moves and deletes files only through the folders
// themselves (emFiledFile_RefusedForLink).
QString emFiledFile_Refusal(qint32 emailId, const QString &folder, const QString &name);
// Whether the refusal is for a link on the way to the file's folder: the "Filed To" may be right.
bool emFiledFile_RefusedForLink(const QString &refusal);
// The refusal for a file whose folder is reached through the link.
QString emFiledFile_LinkRefusal(const QString &link);

// The folder as "Filed To" stores it: without "." and ".." parts or doubled "/", ending in "/";
// empty for an empty folder.
QString emFiledFile_CleanFolder(const QString &folder);
