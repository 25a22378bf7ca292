// DeferredUiServices: UI services that make the program's QApplication only when a window must show.
#include "startup/ui/DeferredUiServices.h"

#include "platform/ui/QtUiServices.h"

#include <QApplication>

namespace zym {

namespace {

// The protected entry points of another services object, reached through its public ones.
void forwardBox(UiServices &services, UiCallKind kind, const QString &text, const QString &title)
{
    // A kind without a case of its own is shown as a plain message, so no text is dropped.
    switch (kind) {
    case UiCallKind::Error:
        services.error(text, title);
        break;
    case UiCallKind::Warning:
        services.warning(text, title);
        break;
    case UiCallKind::Information:
        services.information(text, title);
        break;
    default:
        services.message(text, title);
        break;
    }
}

} // namespace

// argc is kept as a reference because QApplication itself takes one and may change it. The logging
// services are made at once, so target() has something to fall back on.
DeferredUiServices::DeferredUiServices(int &argc, char **argv, const LauncherLog &log)
    : m_argc(argc), m_argv(argv), m_logging(log.lineSink())
{
}

// The Qt services go before the application object, since widgets must not outlive their
// QApplication.
DeferredUiServices::~DeferredUiServices()
{
    m_qt.reset();
    m_application.reset();
}

bool DeferredUiServices::displayAvailable()
{
    // Looks only at the environment and tries no connection. A variable that is set but empty
    // counts as missing.
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

UiServices &DeferredUiServices::target()
{
    // The choice is made once, on the first call, and holds for the object's life. The flag is set
    // before the attempt, so a failed one is not repeated for each later box.
    if (!m_decided) {
        m_decided = true;
        // Qt allows one application object per process, so an existing one rules out making
        // another.
        if (!QCoreApplication::instance() && displayAvailable())
            m_application = std::make_unique<QApplication>(m_argc, m_argv);
        // Tried even when no application was made here; without a value m_qt stays null and calls
        // go to the log.
        Result<std::unique_ptr<QtUiServices>> made = QtUiServices::create();
        if (made)
            m_qt = std::move(made.value());
    }
    if (m_qt)
        return *m_qt;
    return m_logging;
}

void DeferredUiServices::showBox(UiCallKind kind, const QString &text, const QString &title)
{
    forwardBox(target(), kind, text, title);
}

bool DeferredUiServices::askConfirm(const QString &question, const QString &title)
{
    return target().confirm(question, title);
}

std::optional<QString> DeferredUiServices::askInput(const QString &prompt, const QString &title,
                                                    const QString &defaultText, InputEcho echo)
{
    return target().input(prompt, title, defaultText, echo);
}

std::optional<QString> DeferredUiServices::askFolder(const QString &title, const QString &startFolder)
{
    return target().selectFolder(title, startFolder);
}

void DeferredUiServices::setStatusLine(const QString &text)
{
    target().showStatus(text);
}

void DeferredUiServices::closeStatusLine()
{
    // Closing a status window that never opened needs no window system.
    if (m_decided)
        target().hideStatus();
}

// A beep goes through target() like a box, so as the first call it can create the QApplication.
void DeferredUiServices::soundBeep()
{
    target().beep();
}

} // namespace zym
