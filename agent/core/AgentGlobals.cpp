// AgentGlobals: putting the agent's run-wide state back to its program-start values.
#include "agent/core/AgentGlobals.h"

namespace zym {

void clearAgentGlobals()
{
    clearProgramState();
    gfAutoYN = false;
    gfLoggingYN = false;
    gfCmdAutoYN = false;
    gfCmdImportYN = false;
    gfCmdFileAllYN = false;
    gfCmdFileOneYN = false;
    gfCmdOutlookCheckYN = false;
    gfCmdFilingNeededYN = false;
    gfCmdImportNeededYN = false;
    gfAutoFileYN = false;
    gnErrorCount = 0;
    gsLogFile.clear();
    gsLogFileName.clear();
}

} // namespace zym
