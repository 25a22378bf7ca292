// AgentGlobals: the run-wide state of ZymAgent that its messages, log, settings and data helpers read.
#pragma once

#include "common/ProgramState.h"

#include <QString>
#include <QtGlobal>

// Every variable starts at its type's empty value when the program starts; one start is one run,
// so nothing is carried over. Only the program's one thread touches them.

// Run flags, set by the run routine at its start (Agent_SetRunFlags); all false until then.
// gfDebugModeYN ("Params" DebugModeYN is yes and the run is not AUTO), gnMailboxID and
// gsTempDBFile are shared with the filer's routines (common/ProgramState.h).
inline bool gfAutoYN = false;       // "AUTO" on the command line: nothing is shown, nothing waits
inline bool gfLoggingYN = false;    // logging is switched on (prmGetf_LoggingOnYN)

// The keywords of the command line (AgentCommandLine.h), set by the run routine at its start.
inline bool gfCmdAutoYN = false;          // "AUTO"
inline bool gfCmdImportYN = false;        // "IMPORT" (also inside "ImportNeeded")
inline bool gfCmdFileAllYN = false;       // "FILEALL"
inline bool gfCmdFileOneYN = false;       // "FILEONE"
inline bool gfCmdOutlookCheckYN = false;  // "OutlookCheck"
inline bool gfCmdFilingNeededYN = false;  // "FilingNeeded": filing counts as needed whatever the status key says
inline bool gfCmdImportNeededYN = false;  // "ImportNeeded": new mail counts as found whatever the check finds

// Param AutoFileYN, read once at the start of the run for the import's ready-to-file rules.
inline bool gfAutoFileYN = false;

// The current user: the owner of the run's mailbox once zUser_Load has run; 0 until a user is known.
inline qint32 &gnUserIDNo = zym::g_programState.currentUserIdNo;

// Set when the main or the action data file could not be opened: the run cannot go on.
inline bool &gfDBOpenFailedYN = zym::g_programState.dataFileOpenFailed;
// Errors reported through ShowErr in this run.
inline qint32 gnErrorCount = 0;

// The log file of the run (log folder + name) and its name alone, fixed by Log_InitForRun.
inline QString gsLogFile;
inline QString gsLogFileName;

namespace zym {

// Puts every variable above back to its program-start value (tests start each case from it).
void clearAgentGlobals();

} // namespace zym
