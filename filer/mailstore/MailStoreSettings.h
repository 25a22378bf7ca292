// MailStoreSettings: the filer's mail-store folder names, the holding-area paths, RowNoMax, the default-profile display and the file copier start.
#pragma once

#include "filer/core/FilerEntryPoints.h"

#include <QString>
#include <QtGlobal>

// Mail-store folder names (below the top of the user's store).
QString prmGetf_Folder_Inbox();     // "Folders" FolderLorn_Inbox of the INI, as read
QString prmGetf_Folder_SentItems(); // "Folders" FolderLorn_SentItems, as read
// Param OutlookFolder_Inbox_Junk, else (and then stored as that Param) INI FolderLorn_JunkMail;
// sub receives OutlookFolder_Inbox_Junk_Sub.
QString prmGetf_Folder_InboxJunk(QString &sub);
// Param OutlookFolder_Inbox_Personal, else INI FolderLorn_Personal (stored as the Param); sub
// receives OutlookFolder_Inbox_Personal_Sub. Still empty: the INI key is written empty, so that
// it is there to be filled in.
QString prmGetf_Folder_InboxPersonal(QString &sub);
// Param OutlookFolder_SentItems_Personal with its _Sub; when empty, "Sent Items" and "Archive",
// both then stored as those Params.
QString prmGetf_Folder_SentItemsPersonal(QString &sub);
QString Getx_FolderName_SentItems(); // "Sent Items"
QString Getx_FolderName_Inbox();     // "Inbox"

// Holding-area folder names on disk, from the Param table with their defaults (not stored).
QString prmGetf_ExploreFolderName_Mail();           // "Mail"
QString prmGetf_ExploreFolderName_Mail_Inbox();     // "Inbox"
QString prmGetf_ExploreFolderName_Mail_SentItems(); // "Sent Items"

// The holding-area root, ending in "/": Param DocPathHoldingArea, else the server system folder
// + "Doc_HoldingArea/", which is then created (the default is not stored).
QString emGetf_DocPathHoldingArea();
// root + Mail folder + direction folder + "MB" and the id with at least two digits, ending in "/".
// The folder is not created. A folder-name setting that is not one plain name (it holds "/" or
// is "..") would lead outside the holding area: it is reported and the result is empty.
QString emGetf_HoldingFolder(bool inbound, qint32 mailboxId);
// path + the direction folder, ending in "/".
QString Getf_ExploreMailSubFolder(const QString &path, bool inbound);
// path + the Mail folder + "/" + sub + "/"; an empty path or a lone "/" comes back unchanged.
QString Getf_ExploreMailPath(const QString &path, const QString &sub);

// "Params" RowNoMax of the filer's INI; 0 or missing writes 550 and reads again. The first
// non-zero value is kept for the run.
qint32 prmGetf_RowNoMax();

// Shows the default mail profile (user, store, personal-folder path, server) in a plain box.
void emOutlookSettings_Show();
// Asks "Auto-set my mailbox settings from the Outlook Settings"; on Yes reads the default profile
// into settings (the mailbox dialog puts them into its boxes) and gives true.
bool emMailbox_SetFromOutlook(zym::OutlookSettings &settings);
// The profile text emOutlookSettings_Show shows.
QString emOutlookSettings_Text(const zym::OutlookSettings &settings);

// Starts the file copier (program folder + "Install/Ferrycopy") as the user, without waiting; a
// failure to start is reported.
void zRun_Ferrycopy();

namespace zym {

// Forgets the kept RowNoMax (tests start each case from the program-start state).
void clearMailStoreSettingsCache();

} // namespace zym
