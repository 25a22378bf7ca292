// ImportTurn: one run at a time at the staging tables of a work database, taken before an import stages anything and held until its staged rows are stored and gone.
#pragma once

#include "agent/core/AgentRunLock.h"
#include "agent/core/RunStop.h"

#include <QtGlobal>

#include <chrono>
#include <memory>

namespace zym {

// The staging tables (yyEmail2, yyEmail2File, yyEmail2CoCo, and yyEmail for the group step) lie in
// the work database of the agent's program folder, which every run started from that folder
// shares, whatever its mailbox. An import empties them, fills them and stores what they hold, so
// two imports at once would take each other's rows: the turn at them goes to one run at a time,
// through a lock file beside the work database (AgentRunLock::workFilePathFor). A run that finds
// the turn taken waits for it, and says so in the log; one that has waited importTurnWait (or was
// asked to stop meanwhile) leaves the import of its mailbox to the next run, says so, and the run
// ends with the busy status (AgentRunState::gaveWay). The turn is a hold of the run (RunHold): its
// lock file removed or replaced meanwhile stops the run before it stores or cleans up anything.
class ImportTurn {
public:
    // Waits for the turn for the import of the mailbox; nullptr when the run did not get it, after
    // saying why (a lock file that cannot be made is reported as an error).
    static std::unique_ptr<ImportTurn> take(qint32 mailboxId);

    ImportTurn(const ImportTurn &) = delete;
    ImportTurn &operator=(const ImportTurn &) = delete;

private:
    explicit ImportTurn(std::unique_ptr<AgentRunLock> lock);

    std::unique_ptr<AgentRunLock> m_lock;
    RunHold m_held;
};

// How long an import waits for the turn another run's import holds: a few minutes; tests shorten it.
std::chrono::milliseconds importTurnWait();
void setImportTurnWait(std::chrono::milliseconds wait);

} // namespace zym
