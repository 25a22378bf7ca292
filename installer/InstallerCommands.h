// InstallerCommands: the download commands that the command line and the menu start.
#pragma once

#include <QString>

namespace zym::installer {

class InstallerSettings;

// The downloads of a run, seen from the command line and the menu. Each command reports its own
// failures and answers whether it did its work; the command line goes on with the next command
// either way and ends the program with a failure when any failed.
class InstallerCommands {
public:
    virtual ~InstallerCommands() = default;

    virtual InstallerSettings &settings() = 0;
    // Debug mode adds message boxes that tell each stage; set before any command runs.
    virtual void setDebugMode(bool on) = 0;

    // The hold flag, or when there is none the version file (GETVERSIONFILE). True when either
    // is now in the install folder.
    virtual bool Wend_Download_VersionFile() = 0;
    // One file of the FTP source folder into the install folder (the data-analysis commands).
    virtual bool Download_NamedFile(const QString &remoteName, const QString &localName) = 0;
    // Every file of the release (DOWNLOAD and the menu's "Install Update").
    virtual bool Download_Install() = 0;
};

} // namespace zym::installer
