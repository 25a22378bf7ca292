// InstallerCommands: the download commands that the command line and the menu start.
#pragma once

#include <QString>

namespace zym::installer {

class InstallerSettings;

// The downloads of a run, seen from the command line and the menu. Their results are not
// returned: each command reports its own failures and the caller goes on.
class InstallerCommands {
public:
    virtual ~InstallerCommands() = default;

    virtual InstallerSettings &settings() = 0;
    // Debug mode adds message boxes that tell each stage; set before any command runs.
    virtual void setDebugMode(bool on) = 0;

    // The hold flag, or when there is none the version file (GETVERSIONFILE).
    virtual void Wend_Download_VersionFile() = 0;
    // One file of the FTP source folder into the install folder (the data-analysis commands).
    virtual void Download_NamedFile(const QString &remoteName, const QString &localName) = 0;
    // Every file of the release (DOWNLOAD and the menu's "Install Update").
    virtual void Download_Install() = 0;
};

} // namespace zym::installer
