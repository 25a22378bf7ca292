// AgentServices: puts the agent's message, log and file-helper rules in place, and applies the run's flags to them.
#pragma once

#include <QString>

namespace zym {

// The agent's ShowErr ends a run after this many errors.
inline constexpr int kAgentErrorLimit = 50;

// Makes the agent's rules current. ShowErr: a beep and a box titled Agent_ErrorTitle unless the run
// is AUTO; "Error Text:" and the text to the standard error output (Log_NoteError) and to the log
// (under AUTO always, otherwise when the logging or debug flag is on); counted in gnErrorCount, and once the count passes kAgentErrorLimit the run is
// asked to stop (Run_RequestStop) at its next safe point. ShowWarning and ShowMessage show nothing
// under AUTO. LogIt writes through the agent's log writer (AgentLog.h). The file helpers report the
// agent's way and date a missing file at the current time of day. The shared routines follow the
// agent's rules (common/ProgramRules.h), a data file that cannot be opened asking the run to stop.
// Called once at start, before
// anything is reported; calling it again is harmless.
void installAgentServices();

// Gives the run's flags (gfAutoYN, gfDebugModeYN, gfLoggingYN) their values and applies them: under
// AUTO debug mode is off, the message routines fall silent and every box or question that still
// comes is logged instead of shown (platform/ui/LoggingUiServices.h); leaving AUTO puts the previous UI services
// back.
void Agent_SetRunFlags(bool autoYN, bool debugModeYN, bool loggingYN);

// "Zym Import and File (" + Get_VersionText() + ")": the title of the agent's error box.
QString Agent_ErrorTitle();

// Makes the default services current again (tests end each case with it).
void uninstallAgentServices();

} // namespace zym
