// LoggingUiServices: the UI services of an unattended launcher run, which log what a box would show.
#pragma once

#include "platform/ui/UiServices.h"
#include "startup/LauncherLog.h"

namespace zym {

// Shows nothing and never waits: every box becomes a line of the log, a question is logged and
// answered No (its default button), an input box takes the offered text.
class LoggingUiServices : public UiServices {
public:
    explicit LoggingUiServices(LauncherLog log);

protected:
    void showBox(UiCallKind kind, const QString &text, const QString &title) override;
    bool askConfirm(const QString &question, const QString &title) override;
    std::optional<QString> askInput(const QString &prompt, const QString &title, const QString &defaultText,
                                    InputEcho echo) override;
    void setStatusLine(const QString &text) override;
    void closeStatusLine() override;
    void soundBeep() override;

private:
    LauncherLog m_log;
};

} // namespace zym
