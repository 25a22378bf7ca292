// Globals: the run-wide state of ZymFiler, read and written directly by every part of the filer.
#pragma once

#include "common/ProgramState.h"

#include <QString>
#include <QtGlobal>

// Every variable starts at its type's empty value when the program starts; nothing is kept
// between runs. The start-up and the log-on fill the user, path, switch and image-key values.
// Only the window thread touches them.

// Logged-on user and mailbox.
inline qint32 gnUserIDNo = 0;      // zmtUser.UserIDNo of the logged-on user
inline QString gsUserID;           // zmtUser.UserID (log-in text) of that user
inline qint32 gnUserLevelID = 0;   // zmtUser.UserLevelID; 1 is the administrator, who passes the settings lock
// gnMailboxID (the mailbox the filer works on; 0: none), gsTempDBFile (the work database) and
// gfDebugModeYN ("Params" DebugModeYN is "YES") are shared with the agent's routines
// (common/ProgramState.h); the number that the audit fields and log lines carry is Get_UserIDNo's.
inline qint32 gnCompanyID = 0;     // the installation's own account id (parameter "CompanyID")
inline bool gfSettingsPasswordGivenYN = false; // the settings password was given in this run

// Data-file paths.
inline QString gsDataFile;         // main (CRM) data file
inline QString gsEmailDataFile;    // e-mail data file

// Switches and counters.
inline bool gfLoggingYN = false;         // logging is switched on
inline QString gsLogFile;                // log folder + log file name, fixed when first needed
inline qint32 gnErrorCount = 0;          // errors reported through ShowErr in this run
inline bool gfFirstRunYN = false;        // a new-PC or new-site marker file was there at start-up
inline bool gfActivateStaffGroupYN = false;
inline bool gfUseDescriptorInFileNameYN = false;
inline bool gfOptionsChangedYN = false;  // a filing switch changed while the options dialog was open
inline bool gfFilingNeededYN = false;    // e-mails were allocated since the last filing run was handed to the agent

// Filing-screen list and tree state.
inline qint32 gnListMode = 0;            // ListTypeID of the main list: 1 e-mails, 2 mailbox groups, 3 favourites,
                                         // 4 companies, 5 contacts, 6 mailboxes, 7 groups, 8 jobs, 9 users,
                                         // 11 staff groups
inline bool gfRefreshListYN = false;     // rebuild the list at the next refresh
inline qint32 gnSelInOutID = 0;          // 0 both, 1 inbound, 2 outbound
inline qint32 gnSelFiledStatusID = 0;    // 3 not allocated, 1 allocated not filed, 2 filed
inline bool gfSortAscYN = false;
inline QString gsSortOrder;              // "ASC" or "DESC", set by the list loader
inline QString gsSortField;              // ORDER BY field of the current list
inline qint32 gnFilter_CompanyContactID = 0;
inline qint32 gnFilter_CompanyID = 0;
inline qint32 gnFilter_JobID = 0;
inline qint32 gnFilter_UserIDNo = 0;
inline qint32 gnFilter_MailboxID = 0;
inline qint32 gnFilter_AgeDays = 0;      // age window in days of the filed e-mails, kept beside the screen's age box
inline qint32 gnTreeMode = 0;            // 1 By Client/Job, 2 By Job, 3 By Supplier, 5 By Prospect/Contact,
                                         // 6 By Job/Discipline, 7 By Company/Contact, 0 none
inline bool gfFolderEditModeYN = false;
inline qint32 gnGroupID_Client = 0;
inline qint32 gnGroupID_Supplier = 0;
inline qint32 gnGroupID_Prospect = 0;
inline qint32 gnPendingAllocations = 0;  // allocations in the work list not yet saved to Email

// Current record of the filing screen.
inline qint32 gnCurEmailID = 0;
inline qint32 gnCurCompanyID = 0;
inline qint32 gnCurCompanyContactID = 0;
inline qint32 gnCurJobID = 0;

// Record-dialog hand-over: the caller sets the id and the mode, the dialog answers through the rest.
inline qint32 gnEditMode = 0;            // 1 a record the caller has just inserted, 2 edit
inline qint32 gnEditMailboxID = 0;
inline qint32 gnEditMailboxGroupID = 0;
inline qint32 gnEditUserIDNo = 0;
inline qint32 gnEditGroupID = 0;
inline qint32 gnEditStaffGroupID = 0;
inline bool gfCancelledYN = false;
inline bool gfNewRecordDiscardedYN = false;
inline QString gsEditCompanyName;
inline QString gsEditJobNo;
inline QString gsEditJobName;
inline QString gsNewContactEmail;
inline QString gsNewContactLastName;
inline QString gsNewContactFirstName;
inline QString gsEmailSubjectForFilename;
inline QString gsHelpOverviewText;

// Image keys of the trees and the list, set once by the start-up.
inline QString gsImgFolder;              // "Folder"
inline QString gsImgSelected;            // "selimg"
inline QString gsImgDrag;                // Getx_DragImageKey()
inline QString gsImgNode;                // gsImgFolder

namespace zym {

// Puts every variable above back to its program-start value (tests start each case from it).
void clearFilerGlobals();

} // namespace zym
