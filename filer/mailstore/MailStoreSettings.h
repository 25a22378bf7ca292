// MailStoreSettings: the filer's default-profile display and mailbox pre-fill, and the file copier start.
#pragma once

#include "filer/core/FilerMailStoreChecks.h"

#include "common/DocumentFolders.h"
#include "common/MailboxSettings.h"
#include "common/SettingsGetters.h"

#include <QString>
#include <QtGlobal>

// The mail-store folder names (prmGetf_Folder_Inbox, _SentItems, _InboxJunk, _InboxPersonal,
// _SentItemsPersonal, Getx_FolderName_Inbox, _SentItems) and prmGetf_RowNoMax are the shared ones
// (common/MailboxSettings.h, common/SettingsGetters.h), under the filer's rules.

// The holding-area folder names (prmGetf_ExploreFolderName_Mail, _Inbox, _SentItems) and paths
// (emGetf_DocPathHoldingArea, emGetf_HoldingFolder, Getf_ExploreMailSubFolder,
// Getf_ExploreMailPath) are the shared ones (common/DocumentFolders.h), so the filer clears old
// holding files in the folders the agent imports into.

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
