// AgentUiServices: the agent's real windows: the shared message boxes and the agent's own centred status window.
#pragma once

#include "agent/core/ui/AgentStatusWindow.h"
#include "platform/base/Result.h"
#include "platform/ui/UiServices.h"

#include <QPointer>

#include <memory>

namespace zym {

// Boxes and questions are the Qt ones every program shows; the status line is the agent's
// frmMessage. Made only through create(), which refuses when the process has no QApplication.
class AgentUiServices : public UiServices {
public:
    static Result<std::unique_ptr<AgentUiServices>> create();
    ~AgentUiServices() override;

    AgentUiServices(const AgentUiServices &) = delete;
    AgentUiServices &operator=(const AgentUiServices &) = delete;

    // The status window while it is open; nullptr otherwise.
    AgentStatusWindow *statusWindow() const { return m_status.data(); }

protected:
    void showBox(UiCallKind kind, const QString &text, const QString &title) override;
    bool askConfirm(const QString &question, const QString &title) override;
    std::optional<QString> askInput(const QString &prompt, const QString &title, const QString &defaultText,
                                    InputEcho echo) override;
    void setStatusLine(const QString &text) override;
    void closeStatusLine() override;
    void soundBeep() override;

private:
    explicit AgentUiServices(std::unique_ptr<UiServices> boxes);

    std::unique_ptr<UiServices> m_boxes;
    QPointer<AgentStatusWindow> m_status;
};

} // namespace zym
