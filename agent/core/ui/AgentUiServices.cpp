// AgentUiServices: boxes handed to the Qt UI services, the status line kept in the agent's window.
#include "agent/core/ui/AgentUiServices.h"

#include "agent/core/ui/AgentStatusWindow.h"

#include "platform/ui/QtUiServices.h"

#include <QCoreApplication>

namespace zym {

Result<std::unique_ptr<AgentUiServices>> AgentUiServices::create()
{
    Result<std::unique_ptr<QtUiServices>> boxes = QtUiServices::create();
    if (!boxes)
        return boxes.error();
    return std::unique_ptr<AgentUiServices>(new AgentUiServices(std::move(boxes).value()));
}

AgentUiServices::AgentUiServices(std::unique_ptr<UiServices> boxes) : m_boxes(std::move(boxes)) {}

AgentUiServices::~AgentUiServices() { delete m_status.data(); }

void AgentUiServices::showBox(UiCallKind kind, const QString &text, const QString &title)
{
    switch (kind) {
    case UiCallKind::Error:
        m_boxes->error(text, title);
        break;
    case UiCallKind::Warning:
        m_boxes->warning(text, title);
        break;
    default:
        m_boxes->message(text, title);
        break;
    }
}

bool AgentUiServices::askConfirm(const QString &question, const QString &title)
{
    return m_boxes->confirm(question, title);
}

std::optional<QString> AgentUiServices::askInput(const QString &prompt, const QString &title,
                                                 const QString &defaultText, InputEcho echo)
{
    return m_boxes->input(prompt, title, defaultText, echo);
}

void AgentUiServices::setStatusLine(const QString &text)
{
    if (!m_status)
        m_status = new AgentStatusWindow();
    m_status->setLine(text);
    if (!m_status->isVisible())
        m_status->show();
    // Paint the line now: the caller goes straight on with a long step.
    QCoreApplication::processEvents();
}

void AgentUiServices::closeStatusLine() { delete m_status.data(); }

void AgentUiServices::soundBeep() { m_boxes->beep(); }

} // namespace zym
