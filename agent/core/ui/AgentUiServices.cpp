// AgentUiServices: the look of the agent's status window, given to the Qt UI services.
#include "agent/core/ui/AgentUiServices.h"

namespace zym {

StatusWindowLook agentStatusWindowLook()
{
    return StatusWindowLook{.size = QSize(616, 103),
                            .line = QRect(32, 40, 551, 17),
                            .background = QColor(192, 192, 192),
                            .text = QColor(0, 0, 0),
                            .placement = WindowPlacement::Centred};
}

Result<std::unique_ptr<QtUiServices>> createAgentUiServices()
{
    return QtUiServices::create(agentStatusWindowLook());
}

} // namespace zym
