// WindowsModule: the agent's window module, which the program carries in its own file and loads
// only for a run that shows windows.
#pragma once

#include "agent/windows/AgentWindowsEntry.h"

#include "platform/base/Result.h"

namespace zym {

// The module's entry points; an error that says why the module cannot be loaded.
Result<const AgentWindowsEntry *> loadAgentWindows();

} // namespace zym
