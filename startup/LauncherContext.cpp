// LauncherContext: what every part of the launcher shares in one run: messages, helpers, settings, waits.
#include "startup/LauncherContext.h"

#include "startup/AppInstanceLock.h"

namespace zym {

LauncherContext::LauncherContext(const LauncherOptions &options)
    : m_files(m_messages, options.programFolder),
      m_settings(m_messages, m_files, options.runnerLocator),
      m_waiter(options.waiter ? options.waiter : &m_realWaiter),
      m_lockFolder(options.lockFolder.isEmpty() ? AppInstanceLock::defaultFolder() : options.lockFolder)
{
}

ShareAccess &LauncherContext::share()
{
    // A share that stops answering is told of once, by the run, with what it starts instead.
    if (!m_share)
        m_share = std::make_unique<ShareAccess>(std::chrono::seconds(m_settings.Get_ShareWaitSecs()));
    return *m_share;
}

} // namespace zym
