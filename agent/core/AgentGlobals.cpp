// AgentGlobals: putting the agent's run-wide state back to its program-start values.
#include "agent/core/AgentGlobals.h"

namespace zym {

void clearAgentGlobals()
{
    gfAutoYN = false;
    gfDebugModeYN = false;
    gfLoggingYN = false;
    gfCmdAutoYN = false;
    gfCmdImportYN = false;
    gfCmdFileAllYN = false;
    gfCmdFileOneYN = false;
    gfCmdOutlookCheckYN = false;
    gfCmdFilingNeededYN = false;
    gfCmdImportNeededYN = false;
    gfAutoFileYN = false;
    gnMailboxID = 0;
    gnUserIDNo = 0;
    gfDBOpenFailedYN = false;
    gnErrorCount = 0;
    gsLogFile.clear();
    gsLogFileName.clear();
    gsTempDBFile.clear();
}

} // namespace zym
