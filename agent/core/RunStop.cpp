// RunStop: the stop request in the run's state, its reason logged once.
#include "agent/core/RunStop.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"

#include "platform/mail/MailServerLimits.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <map>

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

// What the run holds, by id, and whether one was found lost.
struct RunHolds {
    std::map<int, std::function<QString()>> checks;
    int nextId = 0;
    bool lost = false;
    QElapsedTimer sinceCheck;
};

RunHolds &runHolds()
{
    static RunHolds holds;
    return holds;
}

// Each hold looked at once; the first found lost stops the run.
bool checkHolds()
{
    RunHolds &holds = runHolds();
    holds.sinceCheck.start();
    if (holds.lost)
        return false;
    for (const auto &[id, check] : holds.checks) {
        const QString lost = check();
        if (lost.isEmpty())
            continue;
        holds.lost = true;
        const QString reason = lost + QStringLiteral(": another run may be working on it now, so this run stores, files "
                                                     "and cleans up nothing more; what it leaves is completed by the next run");
        Run_RequestStop(reason);
        // The end of the run names it, on the error output too: whoever started the run learns why.
        Log_NoteError(QStringLiteral("Run stopping: ") + reason);
        return false;
    }
    return true;
}

// The walk of an import asks for every message: the holds are looked at a few times a second.
constexpr qint64 kHoldCheckIntervalMs = 200;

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
    const RunHolds &holds = runHolds();
    if (!zym::g_agentRun.stopRequested && !holds.checks.empty() &&
        (!holds.sinceCheck.isValid() || holds.sinceCheck.hasExpired(kHoldCheckIntervalMs)))
        (void)checkHolds();
    return zym::g_agentRun.stopRequested;
}

QString Run_StopReason() { return zym::g_agentRun.stopReason; }

bool Run_StillHolds() { return checkHolds(); }

bool Run_HoldLost() { return runHolds().lost; }

namespace zym {

RunHold::RunHold(std::function<QString()> check) : m_id(runHolds().nextId++)
{
    runHolds().checks.emplace(m_id, std::move(check));
}

RunHold::~RunHold() { runHolds().checks.erase(m_id); }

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
    runHolds().lost = false;
    runHolds().sinceCheck.invalidate();
    mail::MailServerLimits::setCurrent(mail::MailServerLimits());
}

} // namespace zym
