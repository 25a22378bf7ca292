// AgentRunContext: beginning and ending a run, the current run, and putting a run's state back to the program start.
#include "agent/core/AgentRunContext.h"

#include "agent/core/RunStop.h"

#include "common/DataFiles.h"
#include "common/SettingsGetters.h"

namespace zym {

namespace {

// Not owned: the context sets it to itself when made and puts the earlier value back when it ends.
AgentRunContext *g_currentRun = nullptr;

} // namespace

AgentRunContext::AgentRunContext(const AgentCommandLine &command) : m_command(command)
{
    // This is the global g_agentRun, not a copy, so the flags outlive the context. Only these
    // keyword flags are set here; other state left by an earlier run stays until reset().
    AgentRunState &run = state();
    run.cmdAutoYN = command.autoYN();
    run.cmdImportYN = command.importYN();
    run.cmdFileAllYN = command.fileAllYN();
    run.cmdFileOneYN = command.fileOneYN();
    run.cmdOutlookCheckYN = command.outlookCheckYN();
    run.cmdFilingNeededYN = command.filingNeededYN();
    run.cmdImportNeededYN = command.importNeededYN();
    m_previousSettings = SettingsSnapshot::setCurrent(&m_settings);
    // Keeping the earlier run lets contexts nest, provided they end in reverse order; otherwise a
    // destructor would restore a pointer to a context already gone.
    m_previousRun = g_currentRun;
    g_currentRun = this;
}

AgentRunContext::~AgentRunContext()
{
    SettingsSnapshot::setCurrent(m_previousSettings);
    g_currentRun = m_previousRun;
}

DataFileRegistry &AgentRunContext::dataFiles() { return zym::dataFiles(); }

AgentRunContext *AgentRunContext::current() { return g_currentRun; }

void AgentRunContext::reset()
{
    closeDataFiles();
    clearAgentGlobals();
    clearRunStop();
    clearMailObjects();
    clearSettingsCaches();
    // Between runs there is no snapshot to clear. During a run it is emptied but stays in force,
    // as the run itself is not ended.
    if (g_currentRun)
        g_currentRun->m_settings.clear();
}

} // namespace zym
