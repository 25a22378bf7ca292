// DesktopOpener: the process-wide current opener.
#include "platform/process/DesktopOpener.h"

#include "platform/process/XdgDesktopOpener.h"

#include <atomic>

namespace zym {

namespace {

std::atomic<DesktopOpener *> g_current{nullptr};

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
    return g_current.exchange(opener);
}

} // namespace zym
