// AgentGlobals: putting the agent's run-wide state back to its program-start values.
#include "agent/core/AgentGlobals.h"

#include "common/LogWriter.h"

namespace zym {

void clearAgentGlobals()
{
    clearProgramState();
    if (g_agentRun.holdingLines)
        LogWriter::current().hold(nullptr);
    // The stop request has a reset of its own (clearRunStop, RunStop.h).
    const bool stopRequested = g_agentRun.stopRequested;
    const QString stopReason = g_agentRun.stopReason;
    g_agentRun = AgentRunState();
    g_agentRun.stopRequested = stopRequested;
    g_agentRun.stopReason = stopReason;
}

} // namespace zym
