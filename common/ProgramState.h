// ProgramState: the run-wide values that the filer and the agent both have and the shared routines read and write.
#pragma once

#include <QString>
#include <QtGlobal>

namespace zym {

// One per program; everything starts at its empty value. Only the program's one thread touches it.
struct ProgramState {
    qint32 mailboxId = 0;         // gnMailboxID: the mailbox the program works on; 0: none
    bool debugModeYN = false;     // gfDebugModeYN: "Params" DebugModeYN (in the agent not under AUTO)
    QString tempDBFile;           // gsTempDBFile: full path of the work database once it is known
    qint32 currentUserIdNo = 0;   // the user Get_UserIDNo gives and the audit fields carry; 0: not known yet
    bool lookingUpUser = false;   // set while Get_UserIDNo looks the login name up
    bool dataFileOpenFailed = false; // a main or action data file could not be opened and ends the run
};

inline ProgramState g_programState;

// Puts the state back to its program-start values (tests start each case from it).
void clearProgramState();

} // namespace zym

// The system's globals over it. The filer's log-on user (gnUserIDNo) is its own; the agent's
// current user is currentUserIdNo (agent/core/AgentGlobals.h).
inline qint32 &gnMailboxID = zym::g_programState.mailboxId;
inline bool &gfDebugModeYN = zym::g_programState.debugModeYN;
inline QString &gsTempDBFile = zym::g_programState.tempDBFile;
