// RunStop: keeping the stop request of the run and logging its reason once.
#include "agent/core/RunStop.h"

#include "agent/core/AgentLog.h"

namespace {

struct StopState {
    bool requested = false;
    QString reason;
};

StopState &state()
{
    static StopState s;
    return s;
}

} // namespace

void Run_RequestStop(const QString &reason)
{
    StopState &s = state();
    if (s.requested)
        return;
    s.requested = true;
    s.reason = reason;
    LogIt_Report(QStringLiteral("Run stopping: ") + reason);
}

bool Run_StopRequested() { return state().requested; }

QString Run_StopReason() { return state().reason; }

namespace zym {

void clearRunStop() { state() = StopState(); }

} // namespace zym
