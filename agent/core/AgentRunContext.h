// AgentRunContext: one run of the agent as one object: its command line, state, shared state, mail objects, data files and the settings it reads once.
#pragma once

#include "agent/core/AgentCommandLine.h"
#include "agent/core/AgentGlobals.h"

#include "common/DataFileRegistry.h"
#include "common/ProgramState.h"
#include "common/SettingsSnapshot.h"
#include "common/mail/MailObjects.h"

namespace zym {

// The run driver makes one for the start and hands it down to the run routine; the engine reaches
// it as the current run. The agent's run-wide globals (gfAutoYN, gfCmd..., gnMailboxID,
// gnUserIDNo, g_rdoSession, ...) are views of the state it shows, so a run's state is seen, reset
// and tested as one thing.
//
// While it lives, the run reads its settings once: each Param value from its first reading
// (Get_Param, and every getter over it) and each field of a mailbox's row from its first reading
// (prmGetf_Mailbox_FieldValue) are kept until the run ends; a value the run writes itself
// (Set_Param) is read from the table again. A setting changed by another program in the middle of
// a run (in the filer's options dialog, say) takes effect at the next run.
class AgentRunContext {
public:
    // Begins the run for the command line: its keyword flags are set and its settings snapshot
    // is in force. The state is taken as the program start (or the last reset) left it.
    explicit AgentRunContext(const AgentCommandLine &command);
    // Ends the settings snapshot. The state stays as the run left it, for the program's end and for
    // a test to look at.
    ~AgentRunContext();

    AgentRunContext(const AgentRunContext &) = delete;
    AgentRunContext &operator=(const AgentRunContext &) = delete;

    const AgentCommandLine &command() const { return m_command; }
    AgentRunState &state() { return g_agentRun; }
    ProgramState &shared() { return g_programState; }
    MailObjects &mail() { return g_mailObjects; }
    DataFileRegistry &dataFiles();
    SettingsSnapshot &settings() { return m_settings; }
    const SettingsSnapshot &settings() const { return m_settings; }

    // The run under way; nullptr between runs.
    static AgentRunContext *current();

    // Everything a run holds back to the program start: the data files closed, the run's state,
    // the state it shares and its stop request cleared, its mail objects released and the kept
    // settings forgotten.
    static void reset();

private:
    AgentCommandLine m_command;
    SettingsSnapshot m_settings;
    SettingsSnapshot *m_previousSettings = nullptr;
    AgentRunContext *m_previousRun = nullptr;
};

} // namespace zym
