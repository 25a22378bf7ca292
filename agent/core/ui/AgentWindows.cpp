// AgentWindows: making the agent's windows current and putting the previous services back.
#include "agent/core/ui/AgentWindows.h"

#include "agent/core/MessageList.h"
#include "agent/core/ui/AgentUiServices.h"
#include "agent/core/ui/MessageListWindow.h"

namespace zym {

// Builds the services and the list window first and only then makes them current, so a failed
// creation returns its error with nothing replaced. The destructor takes both out of use in its
// body, before the members that own them are destroyed.
Result<std::unique_ptr<AgentWindows>> AgentWindows::install()
{
    Result<std::unique_ptr<QtUiServices>> services = createAgentUiServices();
    if (!services)
        return services.error();
    std::unique_ptr<AgentWindows> windows(new AgentWindows());
    windows->m_services = std::move(services).value();
    windows->m_list = std::make_unique<MessageListWindow>();
    windows->m_previous = UiServices::setCurrent(windows->m_services.get());
    MessageList::current().setView(windows->m_list.get());
    return windows;
}

AgentWindows::~AgentWindows()
{
    MessageList::current().setView(nullptr);
    UiServices::setCurrent(m_previous);
}

} // namespace zym
