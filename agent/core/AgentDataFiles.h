// AgentDataFiles: the agent's names for the shared data-file handles and their registry.
#pragma once

#include "common/DataFiles.h"

// The handles (CurrentDB, CurrentDB_NewHandle, CurrentDB_Lookup, ActionDB, EmailDB, MailboxDB,
// TempDB) and the paths are the shared ones (common/DataFiles.h), under the agent's rules: a main
// or action data file that cannot be opened ends the run, and MailboxDB is a second handle.

namespace zym {

inline DataFileRegistry &agentDataFiles() { return dataFiles(); }

// Closes every handle (the program's end; tests end each case with it).
inline void closeAgentDataFiles() { closeDataFiles(); }

// The pause after the work database was copied from its template, 7 seconds unless a test sets
// another.
inline void setAgentWorkTemplatePause(double seconds) { setWorkTemplatePause(seconds); }

} // namespace zym
