// RunStop: the stop request in the run's state, its reason logged once.
#include "agent/core/RunStop.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"

#include "platform/mail/MailServerLimits.h"

#include <QDeadlineTimer>

namespace {

struct RunClock {
    QDeadlineTimer end{QDeadlineTimer::Forever};
    qint64 limitSecs = 0;
};

RunClock &runClock()
{
    static RunClock clock;
    return clock;
}

} // namespace

void Run_RequestStop(const QString &reason)
{
    zym::AgentRunState &run = zym::g_agentRun;
    if (run.stopRequested)
        return;
    run.stopRequested = true;
    run.stopReason = reason;
    LogIt_Report(QStringLiteral("Run stopping: ") + reason);
}

bool Run_StopRequested()
{
    if (!zym::g_agentRun.stopRequested && runClock().end.hasExpired())
        Run_RequestStop(QStringLiteral("the run's time limit of %1 seconds (RunTimeLimitSecs) has passed").arg(runClock().limitSecs));
    return zym::g_agentRun.stopRequested;
}

QString Run_StopReason() { return zym::g_agentRun.stopReason; }

namespace zym {

void startRunClock(std::chrono::seconds limit, std::chrono::seconds answerTimeout)
{
    runClock().end = QDeadlineTimer(limit);
    runClock().limitSecs = limit.count();
    mail::MailServerLimits limits;
    limits.answerMsecs = static_cast<int>(std::chrono::milliseconds(answerTimeout).count());
    limits.runEnd = runClock().end;
    mail::MailServerLimits::setCurrent(limits);
}

void clearRunStop()
{
    g_agentRun.stopRequested = false;
    g_agentRun.stopReason.clear();
    runClock() = RunClock();
    mail::MailServerLimits::setCurrent(mail::MailServerLimits());
}

} // namespace zym
