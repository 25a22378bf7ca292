// AdminActions: what the administration window does, without the window.
#pragma once

#include "platform/base/Result.h"

#include <QString>

namespace zym {

class LauncherContext;

// The actions behind the buttons of the Admin window: release a held version to all users, copy
// the newest version down to this PC ahead of the release, compact or check the data file, and
// start the set-up menu program.
class AdminActions {
public:
    static constexpr const char *kSetUpMenuKey = "SetUpMenuProgram";
    static constexpr const char *kSetUpMenuDefault = "Install/Trellmenu";

    explicit AdminActions(LauncherContext &context);

    // "Version " and the launcher's version.
    QString caption() const;
    // The Release box is ticked exactly when [CopyDown] ReleaseYN is "Yes".
    bool releaseTicked() const;
    // Admin.zSave: ReleaseYN "Yes" or "No" from the box.
    void zSave(bool releaseTicked) const;

    // Asks, then copies the newest version from the server down to this PC, also while the release
    // is held. False when declined or when the copy-down failed.
    bool copyDownPreRelease();
    // Asks, then deletes the hold file so that every user gets the new version on the next start.
    // True when the hold file is gone afterwards.
    bool releaseNewVersion();
    bool compactData();
    bool repairData();
    // The set-up menu program, below the server folder.
    QString setUpMenuProgram() const;
    // Starts it minimized with the focus, without waiting; failures are shown.
    Result<qint64> startSetUpMenu();

private:
    LauncherContext &m_context;
};

} // namespace zym
