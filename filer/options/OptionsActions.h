// OptionsActions: the utility actions of the options dialogs and the main window: the mail program's add-in and filing folders, allocations, favourites, help, video help and the installer.
#pragma once

#include <QString>

// Each asks first where stated (ShowConfirm; No changes nothing), does its work through the
// routines it names, and reports completion and failure through ShowErr.

// Asks twice ("Set Up Outlook Add-In ...", "Please unload Outlook ..."), starts the file copier
// (zRun_Ferrycopy) and tells how the mail program must be set for the add-in.
void zSetUp_OutlookAddIn();

// Asks "Set up Zym folders in Outlook ..."; when the current mailbox's store can be logged on to,
// creates its filing folders and reports "Set Up Completed".
void zSetUp_OutlookFolders();

// With confirm, asks first; then fills the missing contact and company of the e-mails not yet
// filed from the contacts with their address (emContacts_Match) and reports
// "*** Check and Set Completed ***   Records Updated: " with the rows changed.
void zCheckAndSetAllocations(bool confirm);

// Asks "Refresh Email folder List for Favourites box"; adds the contact and job folders of the
// e-mails of the last 200 days to the favourites, reloads the workstation's list and reports
// "*** Refresh Completed ***".
void zRefresh_EmailFolderList();

// Opens the maker's video help page with the desktop's browser.
void zShow_VideoHelp();

// Shows the help overview without waiting (one window; showing it again brings it forward).
void zShow_HelpOverview();

// Asks "donwload install an Update ..."; when the installer ("Install/installer" under the
// program folder) is there, starts it with no arguments (its menu) and quits the filer without the
// quit question; when it could not be started the filer keeps running. It is started with
// administrator rights only when the user may not write its install folder (InstallPath of the
// "Installer.ini" beside it). A missing installer is reported with the path looked for.
void zInstallUpdate();

// The log viewers of the options dialogs: the log file opened with the desktop's program for it.
// The filer's log: prmGetf_LogFilePath + prmGetf_LogFileName. The agent's: its log folder
// (prmGetf_ZymAgentLogFilePath) + "LogFileName" of the agent's "ZymAgent.Ini" ("Log2.txt" when
// empty). A log not written yet is reported with its path.
void zViewLogFileZymFiler();
void zViewLogFileZymAgent();
QString zymFilerLogFile();
QString zymAgentLogFile();
