// RunStop: the stop request in the run's state, its reason logged once.
#include "agent/core/RunStop.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"

void Run_RequestStop(const QString &reason)
{
    zym::AgentRunState &run = zym::g_agentRun;
    if (run.stopRequested)
        return;
    run.stopRequested = true;
    run.stopReason = reason;
    LogIt_Report(QStringLiteral("Run stopping: ") + reason);
}

bool Run_StopRequested() { return zym::g_agentRun.stopRequested; }

QString Run_StopReason() { return zym::g_agentRun.stopReason; }

namespace zym {

void clearRunStop()
{
    g_agentRun.stopRequested = false;
    g_agentRun.stopReason.clear();
}

} // namespace zym
