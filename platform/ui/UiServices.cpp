// UiServices: settling titles and keeping the process-wide current services.
#include "platform/ui/UiServices.h"

#include "platform/ui/SilentUiServices.h"

#include <QCoreApplication>

#include <atomic>

namespace zym {

namespace {

// Settles the title of each box and hands the call to the protected virtual method that an
// implementation supplies. One atomic pointer names the services in use; it owns nothing, and null
// stands for the silent fallback, so current() has services to return even before a program sets
// any.
std::atomic<UiServices *> g_current{nullptr};

UiServices &fallbackServices()
{
    // Until a program chooses, nothing may block: an unattended run or a test that forgot to set
    // its services must not wait on a box nobody sees.
    static SilentUiServices silent;
    return silent;
}

QString settledTitle(const QString &title)
{
    // Looked up at each call, so a change of the application's name shows in the next untitled
    // box.
    return title.isEmpty() ? UiServices::programTitle() : title;
}

} // namespace

void UiServices::error(const QString &text, const QString &title)
{
    showBox(UiCallKind::Error, text, settledTitle(title));
}

void UiServices::warning(const QString &text, const QString &title)
{
    showBox(UiCallKind::Warning, text, settledTitle(title));
}

void UiServices::message(const QString &text, const QString &title)
{
    showBox(UiCallKind::Message, text, settledTitle(title));
}

void UiServices::information(const QString &text, const QString &title)
{
    showBox(UiCallKind::Information, text, settledTitle(title));
}

bool UiServices::confirm(const QString &question, const QString &title)
{
    return askConfirm(question, settledTitle(title));
}

std::optional<QString> UiServices::input(const QString &prompt, const QString &title, const QString &defaultText,
                                         InputEcho echo)
{
    return askInput(prompt, settledTitle(title), defaultText, echo);
}

std::optional<QString> UiServices::selectFolder(const QString &title, const QString &startFolder)
{
    return askFolder(settledTitle(title), startFolder);
}

void UiServices::showStatus(const QString &text)
{
    setStatusLine(text);
}

void UiServices::hideStatus()
{
    closeStatusLine();
}

void UiServices::beep()
{
    soundBeep();
}

UiServices &UiServices::current()
{
    UiServices *services = g_current.load();
    // The pointer is loaded once, so the test and the use see the same value even if another
    // thread calls setCurrent() in between.
    return services ? *services : fallbackServices();
}

UiServices *UiServices::setCurrent(UiServices *services)
{
    // A null result means the fallback was in use; passing it back later restores that state.
    return g_current.exchange(services);
}

QString UiServices::programTitle()
{
    return QCoreApplication::applicationName();
}

} // namespace zym
