// AgentWindows: the windows of an interactive agent run (boxes, status window, progress list), put in place together.
#pragma once

#include "platform/base/Result.h"

#include <memory>

namespace zym {

class MessageListWindow;
class QtUiServices;
class UiServices;

// While it lives, the agent's boxes and status window are the current UI services and the
// progress list shows in frmMessageList; destroying it puts back what was there before. Only for
// a run that is not AUTO: an unattended run shows no window and needs no QApplication.
class AgentWindows {
public:
    // An error when the program has no QApplication.
    static Result<std::unique_ptr<AgentWindows>> install();
    ~AgentWindows();

    AgentWindows(const AgentWindows &) = delete;
    AgentWindows &operator=(const AgentWindows &) = delete;

    QtUiServices &services() const { return *m_services; }
    MessageListWindow &messageList() const { return *m_list; }

private:
    AgentWindows() = default;

    std::unique_ptr<QtUiServices> m_services;
    std::unique_ptr<MessageListWindow> m_list;
    UiServices *m_previous = nullptr;
};

} // namespace zym
