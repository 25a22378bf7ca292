// ImportTurn: the work database's lock file for imports, waited for and given way to with a line in the log.
#include "agent/engine/ImportTurn.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"

#include "common/DataFiles.h"
#include "common/Messages.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace zym {

namespace {

std::chrono::milliseconds &turnWait()
{
    static std::chrono::milliseconds wait = std::chrono::minutes(5);
    return wait;
}

QString named(const QString &holder) { return holder.isEmpty() ? QString() : QStringLiteral(" (") + holder + QLatin1Char(')'); }

} // namespace

std::chrono::milliseconds importTurnWait() { return turnWait(); }

void setImportTurnWait(std::chrono::milliseconds wait) { turnWait() = wait; }

ImportTurn::ImportTurn(std::unique_ptr<AgentRunLock> lock)
    : m_lock(std::move(lock)), m_held([lock = m_lock.get()] { return lock->lostReason(); })
{
}

std::unique_ptr<ImportTurn> ImportTurn::take(qint32 mailboxId)
{
    const QString work = prmGetf_TempDataFileRef();
    if (work.isEmpty()) {
        ShowErr(QStringLiteral("The import of mailbox %1 cannot begin: no work database is set (TempFileName)").arg(mailboxId));
        return nullptr;
    }
    auto lock = std::make_unique<AgentRunLock>(AgentRunLock::workFilePathFor(work));
    AgentRunLock::Outcome outcome = lock->tryLock();
    if (outcome == AgentRunLock::Outcome::Busy) {
        const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(importTurnWait()).count();
        // Told where the run was started as well as in the log: whoever waits for it (a person at
        // a command line, the scheduled task's mail) sees why it is slow while it waits.
        Log_Notice(QStringLiteral("Another run of the agent%1 is importing through the work database %2; the import of "
                                  "mailbox %3 waits for it to end, at most %4 seconds. (Lock file: %5)")
                       .arg(named(lock->holder()), work)
                       .arg(mailboxId)
                       .arg(seconds)
                       .arg(lock->path()));
        const QDeadlineTimer deadline(importTurnWait());
        QElapsedTimer waited;
        waited.start();
        while (outcome == AgentRunLock::Outcome::Busy && !deadline.hasExpired() && !Run_StopRequested()) {
            QThread::msleep(100);
            outcome = lock->tryLock();
        }
        if (outcome == AgentRunLock::Outcome::Locked)
            Log_Notice(QStringLiteral("The work database is free: the import of mailbox %1 goes on after waiting %2 seconds.")
                           .arg(mailboxId)
                           .arg(waited.elapsed() / 1000));
    }
    switch (outcome) {
    case AgentRunLock::Outcome::Locked:
        return std::unique_ptr<ImportTurn>(new ImportTurn(std::move(lock)));
    case AgentRunLock::Outcome::Failed:
        ShowErr(QStringLiteral("The import of mailbox %1 cannot begin: %2").arg(mailboxId).arg(lock->errorText()));
        return nullptr;
    case AgentRunLock::Outcome::Busy:
        break;
    }
    // A run asked to stop meanwhile has said why already.
    if (Run_StopRequested())
        return nullptr;
    const QString text = QStringLiteral("Another run of the agent%1 is still importing through the work database %2; this "
                                        "run leaves the import of mailbox %3 to the next run, and its new mail waits in the "
                                        "mail store. (Lock file: %4)")
                             .arg(named(lock->holder()), work)
                             .arg(mailboxId)
                             .arg(lock->path());
    g_agentRun.gaveWay = text;
    LogIt_Always(text);
    // Told on the error output as well: whoever started the run (cron, a person) learns why it imported nothing.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    ShowWarning(text);
    return nullptr;
}

} // namespace zym
