// AgentUiServices: the agent's real windows: the Qt boxes every program shows, with the agent's own status window.
#pragma once

#include "platform/base/Result.h"
#include "platform/ui/QtUiServices.h"

#include <memory>

namespace zym {

// The agent's frmMessage: the caption, line and font of every program's status window on a
// silver ground, in a larger window centred on the screen.
StatusWindowLook agentStatusWindowLook();

// The Qt UI services with the agent's status window. An error when the program has no QApplication.
Result<std::unique_ptr<QtUiServices>> createAgentUiServices();

} // namespace zym
