// OnLineUpdate: the launcher's side of the on-line update through the installer program.
#pragma once

#include "platform/base/Result.h"

#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace zym {

class LauncherContext;

// On a PC without a server share the installer fetches the release from the FTP folder into the
// launcher's server folder. The launcher starts it with a command word, then watches for the files
// it writes there. Every wait ends as soon as the file arrives or the installer has ended, and has
// an upper bound besides.
class OnLineUpdate {
public:
    static constexpr const char *kVersionFile = "VersionNo.txt";
    static constexpr const char *kFtpVersionFile = "VersionNo_FTP.txt";
    static constexpr const char *kHoldFile = "HoldReleaseYN.txt";
    // The installer program, below the server folder.
    static constexpr const char *kInstallerProgram = "Install/installer";
    // How long the launcher waits for the installer to fetch the version file.
    static constexpr int kVersionFileWaitSeconds = 120;
    // The download waits: up to 30 times 3 seconds for the code file, 20 times 1 second for the
    // work file, then 2 seconds more.
    static constexpr int kCodeFileTries = 30;
    static constexpr int kCodeFileTrySeconds = 3;
    static constexpr int kWorkFileTries = 20;
    static constexpr int kWorkFileTrySeconds = 1;
    static constexpr int kSettleSeconds = 2;

    explicit OnLineUpdate(LauncherContext &context);

    // True when the launcher's folder lies on a disk of this PC rather than on a network share,
    // and the installer is there to update it: such a PC has no share to copy from and updates
    // on-line. Without an installer a local folder is a copy kept some other way.
    bool IsOnLine() const;
    static bool isNetworkFileSystem(const QByteArray &type);

    // The first line of a file in the server folder, or empty when it is missing.
    QString Get_VersionNo(const QString &fileName) const;
    // Has the installer fetch "VersionNo_FTP.txt" and returns its first line; empty when the release
    // is held, the installer ended without it or the wait ran out. The hold flag is the installer's
    // to replace: on a PC whose server folder is the office's share it is the administrator's
    // release hold, which the launcher never removes.
    QString Installer_GetVersionFile();
    QString Get_VersionNoFTP();
    // Compares the installed and the FTP version and downloads a newer release.
    void OnLine_UpdateCheck();
    // Moves the code file aside, has the installer download the release, and waits for the code and
    // work files. When no new code file arrives the old one is put back.
    void Installer_Download();
    // Opens the page from which the runner is downloaded.
    void Open_AccessRTURL();

    QString installerProgram() const;
    // The code file's backup: "_BAK" before the first dot of its file name ("Sales.db" gives
    // "Sales_BAK.db"; a name without a dot gets "_BAK" at its end).
    static QString backupName(const QString &codeFilePath);

    // The installer started last, for tests: its process id, 0 when none.
    qint64 lastInstallerPid() const { return m_installerPid; }

private:
    Result<qint64> startInstaller(const QString &parameter);
    bool installerRunning() const;
    // What the installer started last (and pkexec, when it raised its rights) wrote to its error output.
    QByteArray installerOutput() const;
    // The boxes the installer started last wrote to its error output (one line each), and pkexec's
    // refusal to raise its rights, for the launcher's own message; empty when there was none.
    QString installerSaid() const;

    LauncherContext &m_context;
    qint64 m_installerPid = 0;
    // Where the installer started last writes its error output.
    std::unique_ptr<QTemporaryFile> m_installerErrors;
};

} // namespace zym
