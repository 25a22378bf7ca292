// DesktopOpener: the process-wide current opener.
#include "platform/process/DesktopOpener.h"

#include "platform/process/XdgDesktopOpener.h"

#include <QTextStream>

#include <atomic>
#include <utility>

namespace zym {

namespace {

// Holds the opener in use and the handler for late failures. Null here stands for the desktop's
// own opener, which current() builds when first needed; a replacement is borrowed and never
// deleted.
std::atomic<DesktopOpener *> g_current{nullptr};

std::function<void(const QString &)> &failureReport()
{
    static std::function<void(const QString &)> report;
    return report;
}

} // namespace

DesktopOpener &DesktopOpener::current()
{
    DesktopOpener *opener = g_current.load();
    if (opener)
        return *opener;
    static XdgDesktopOpener desktop;
    return desktop;
}

DesktopOpener *DesktopOpener::setCurrent(DesktopOpener *opener)
{
    // One atomic step, so the opener returned is exactly the one replaced and the caller can put
    // it back later.
    return g_current.exchange(opener);
}

void DesktopOpener::setFailureReport(std::function<void(const QString &)> report)
{
    failureReport() = std::move(report);
}

void DesktopOpener::reportFailure(const QString &text)
{
    if (failureReport())
        failureReport()(text);
    else
        QTextStream(stderr) << text << "\n";
}

} // namespace zym
