// AgentGlobals: the state of one run of ZymAgent, and the globals its messages, log, settings and data helpers read it through.
#pragma once

#include "common/ProgramState.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace zym {

// What only the agent's run holds. Together with the state it shares with the filer's routines
// (ProgramState: mailbox, current user, debug flag, work file, failed opening) and its mail
// objects (common/mail/MailObjects.h) it is one run's state (AgentRunContext.h). Everything starts
// at its empty value when the program starts; one start is one run, so nothing is carried over.
// Only the program's one thread touches it.
struct AgentRunState {
    // Run flags, set by the run routine at its start (Agent_SetRunFlags); all false until then.
    bool autoYN = false;     // gfAutoYN: "AUTO" on the command line: nothing is shown, nothing waits
    bool loggingYN = false;  // gfLoggingYN: logging is switched on (prmGetf_LoggingOnYN)

    // The keywords of the command line (AgentCommandLine.h), set when the run begins.
    bool cmdAutoYN = false;          // gfCmdAutoYN: "AUTO"
    bool cmdImportYN = false;        // gfCmdImportYN: "IMPORT" (also inside "ImportNeeded")
    bool cmdFileAllYN = false;       // gfCmdFileAllYN: "FILEALL"
    bool cmdFileOneYN = false;       // gfCmdFileOneYN: "FILEONE"
    bool cmdOutlookCheckYN = false;  // gfCmdOutlookCheckYN: "OutlookCheck"
    bool cmdFilingNeededYN = false;  // gfCmdFilingNeededYN: filing counts as needed whatever the status key says
    bool cmdImportNeededYN = false;  // gfCmdImportNeededYN: new mail counts as found whatever the check finds

    // gfAutoFileYN: Param AutoFileYN, read once at the start of the run for the ready-to-file rules.
    bool autoFileYN = false;

    // gnErrorCount: errors reported through ShowErr in this run.
    qint32 errorCount = 0;

    // gsLogFile, gsLogFileName: the log file of the run (log folder + name) and its name alone,
    // fixed by Log_InitForRun.
    QString logFile;
    QString logFileName;
    // Whether the log has been reset for this run (Log_ResetForRun), and the notices given before
    // that, written to the log once it has (Log_Notice).
    bool logReset = false;
    QStringList heldNotices;
    // The run's log lines from its start until the log is reset for it (Log_HoldUntilReset): the
    // log may still be another run's until this run holds the mailbox.
    bool holdingLines = false;
    QStringList heldLines;

    // The request to stop at the next safe point, and the first request's reason (RunStop.h).
    bool stopRequested = false;
    QString stopReason;

    // Why the run left work of its own to another run (the import it gave way to another run's);
    // empty when it did not. The run then ends with the busy status.
    QString gaveWay;
};

inline AgentRunState g_agentRun;

// Puts the run's state and the state it shares back to their program-start values (tests start
// each case from it).
void clearAgentGlobals();

} // namespace zym

// The system's globals: views of the run's state. gfDebugModeYN ("Params" DebugModeYN is yes and
// the run is not AUTO), gnMailboxID and gsTempDBFile are shared with the filer's routines
// (common/ProgramState.h).
inline bool &gfAutoYN = zym::g_agentRun.autoYN;
inline bool &gfLoggingYN = zym::g_agentRun.loggingYN;
inline bool &gfCmdAutoYN = zym::g_agentRun.cmdAutoYN;
inline bool &gfCmdImportYN = zym::g_agentRun.cmdImportYN;
inline bool &gfCmdFileAllYN = zym::g_agentRun.cmdFileAllYN;
inline bool &gfCmdFileOneYN = zym::g_agentRun.cmdFileOneYN;
inline bool &gfCmdOutlookCheckYN = zym::g_agentRun.cmdOutlookCheckYN;
inline bool &gfCmdFilingNeededYN = zym::g_agentRun.cmdFilingNeededYN;
inline bool &gfCmdImportNeededYN = zym::g_agentRun.cmdImportNeededYN;
inline bool &gfAutoFileYN = zym::g_agentRun.autoFileYN;
inline qint32 &gnErrorCount = zym::g_agentRun.errorCount;
inline QString &gsLogFile = zym::g_agentRun.logFile;
inline QString &gsLogFileName = zym::g_agentRun.logFileName;

// The current user: the owner of the run's mailbox once zUser_Load has run; 0 until a user is known.
inline qint32 &gnUserIDNo = zym::g_programState.currentUserIdNo;
// Set when the main or the action data file could not be opened: the run cannot go on.
inline bool &gfDBOpenFailedYN = zym::g_programState.dataFileOpenFailed;
