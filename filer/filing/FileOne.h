// FileOne: handing one allocated e-mail to the agent for filing, and the Quick-File menu's items with the states they take for the status shown.
#pragma once

#include "filer/mailstore/AgentControl.h"

#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace zym {

// The filing request of an e-mail as its work-list row holds it (a Null field as 0, false or
// empty text), with the filing switches FileToExploreYN and FileToCRMYN, the logged-on mailbox,
// the job's number (only with a job) and the discipline's code (only with a discipline); nullopt
// when the e-mail is not in the work list.
std::optional<FilingRequest> listedFilingRequest(qint32 emailId);

// One entry of the Quick-File menu, in menu order; the two dividers have no action.
struct QuickFileItem {
    const char *name;
    const char *caption;
};
inline constexpr QuickFileItem kQuickFileMenu[] = {
    {"mnuoptQuickFile_Junk", "Junk"},
    {"mnuoptQuickFile_Personal", "Personal"},
    {"mnuoptBlank1", "-------"},
    {"mnuoptQuickFile_File", "File-It"},
    {"mnuoptQuickFile_EditEmail", "Edit-Email-Record"},
    {"mnuoptQuickFile_LoadEmail", "Load-Email-Message"},
    {"mnuoptQuickFile_UnAllocate", "UnAllocate"},
    {"mnuoptQuickFile_Delete", "Delete"},
    {"mnuoptQuickFile_UnFile", "UnFile"},
    {"mnuoptBlank2", "-------"},
    {"mnuoptQuickFile_Close", "Close"},
};

// The Quick-File items switched off for the filing status the list shows: Not Allocated (3) offers
// no UnAllocate, UnFile or File-It; Allocated Not Filed (1, also when no status is selected) no
// Junk, Personal or UnFile; Filed (2) no Junk, Personal, UnAllocate or File-It; any other status
// switches none off. Every other item whose name begins "mnuoptQuickFile" is on.
QStringList quickFileItemsOff(qint32 filedStatusId);

} // namespace zym

// Hands one e-mail to the agent: only an e-mail of the work list that is Ready To File (status 1
// in Email once the pending allocations are saved); any other is reported and not handed over, one
// whose Email row another user deleted since the list was loaded as such.
// Makes sure the company and job document folders exist, saves the pending allocations, then hands
// the e-mail's request to ZymAgent_FileOne, and closes the status line once the agent's run has
// ended. True when the agent was started for it; whether the agent filed it is in its Email row.
bool zFileOne(qint32 nEmailID);
