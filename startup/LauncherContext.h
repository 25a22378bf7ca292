// LauncherContext: what every part of the launcher shares in one run: messages, helpers, settings, waits.
#pragma once

#include "startup/LauncherFiles.h"
#include "startup/LauncherMessages.h"
#include "startup/ShareAccess.h"
#include "startup/StartUpSettings.h"
#include "startup/Waiter.h"

#include <QString>

#include <memory>

namespace zym {

struct LauncherOptions {
    // The launcher's own folder: its settings files lie there, and the server folder defaults to
    // the folder above it.
    QString programFolder;
    // Where the already-running locks are kept; empty: AppInstanceLock::defaultFolder().
    QString lockFolder;
    // The waits; null: real ones.
    Waiter *waiter = nullptr;
    StartUpSettings::RunnerLocator runnerLocator;
};

class LauncherContext {
public:
    explicit LauncherContext(const LauncherOptions &options);
    LauncherContext(const LauncherContext &) = delete;
    LauncherContext &operator=(const LauncherContext &) = delete;

    LauncherMessages &messages() { return m_messages; }
    const LauncherMessages &messages() const { return m_messages; }
    const LauncherFiles &files() const { return m_files; }
    const StartUpSettings &settings() const { return m_settings; }
    Waiter &waiter() { return *m_waiter; }
    // Every call on the server folder in this run goes through this, which gives up on a share that
    // does not answer within [CopyDown] ShareWaitSecs, logging why once.
    ShareAccess &share();
    QString lockFolder() const { return m_lockFolder; }

private:
    LauncherMessages m_messages;
    LauncherFiles m_files;
    StartUpSettings m_settings;
    RealWaiter m_realWaiter;
    Waiter *m_waiter;
    QString m_lockFolder;
    std::unique_ptr<ShareAccess> m_share;
};

} // namespace zym
