// QtUiServices: the UI services shown with Qt Widgets message boxes, input dialogs and a status window.
#pragma once

#include "platform/base/Result.h"
#include "platform/ui/StatusWindow.h"
#include "platform/ui/UiServices.h"

#include <QPointer>

#include <memory>

namespace zym {

// Real windows. Boxes are modal and wait for the user; they open over the active window. The
// boxes are the same in every program; the status window takes the look the program gives.
// Made only through create(), which refuses when the process has no QApplication: a program that
// runs unattended has none, and there a box would have nowhere to appear.
class QtUiServices : public UiServices {
public:
    static Result<std::unique_ptr<QtUiServices>> create(const StatusWindowLook &statusLook = StatusWindowLook());
    ~QtUiServices() override;

    QtUiServices(const QtUiServices &) = delete;
    QtUiServices &operator=(const QtUiServices &) = delete;

    // The status window while it is open; nullptr otherwise.
    StatusWindow *statusWindow() const { return m_status.data(); }

protected:
    void showBox(UiCallKind kind, const QString &text, const QString &title) override;
    bool askConfirm(const QString &question, const QString &title) override;
    std::optional<QString> askInput(const QString &prompt, const QString &title, const QString &defaultText,
                                    InputEcho echo) override;
    std::optional<QString> askFolder(const QString &title, const QString &startFolder) override;
    void setStatusLine(const QString &text) override;
    void closeStatusLine() override;
    void soundBeep() override;

private:
    explicit QtUiServices(const StatusWindowLook &statusLook);

    StatusWindowLook m_statusLook;
    QPointer<StatusWindow> m_status;
};

} // namespace zym
