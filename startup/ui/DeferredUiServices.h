// DeferredUiServices: UI services that make the program's QApplication only when a window must show.
#pragma once

#include "platform/ui/LoggingUiServices.h"
#include "platform/ui/UiServices.h"
#include "startup/LauncherLog.h"

#include <memory>

class QApplication;

namespace zym {

class QtUiServices;

// The launcher usually starts its application without showing anything, and then needs no window
// system at all. The first box or status line makes the QApplication and real windows; when the
// process has no display to show them on (or already has a QCoreApplication), the boxes go to the
// log instead, as in an unattended run.
class DeferredUiServices : public UiServices {
public:
    // argc and argv must outlive the object, as QApplication requires.
    DeferredUiServices(int &argc, char **argv, const LauncherLog &log);
    ~DeferredUiServices() override;

    // True when a window system is there to connect to.
    static bool displayAvailable();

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
    UiServices &target();

    int &m_argc;
    char **m_argv;
    // Declared before the services, so the windows go before the application object.
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<QtUiServices> m_qt;
    LoggingUiServices m_logging;
    bool m_decided = false;
};

} // namespace zym
