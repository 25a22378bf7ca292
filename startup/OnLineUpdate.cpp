// OnLineUpdate: the launcher's side of the on-line update through the installer program.
#include "startup/OnLineUpdate.h"

#include "common/CodeFileBackup.h"
#include "common/FileHelpers.h"
#include "common/StringHelpers.h"
#include "platform/process/DesktopOpener.h"
#include "platform/process/ProcessRunner.h"
#include "startup/LaunchCommand.h"
#include "startup/LauncherContext.h"
#include "common/VersionNumbers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QStorageInfo>

#include <array>
#include <optional>

namespace zym {

namespace {

// A version step smaller than this is a small update, about which the user may be asked.
constexpr double kSmallUpdate = 0.01;
// Decimal version texts are compared with this much room for the binary fractions.
constexpr double kVersionEpsilon = 1e-9;

} // namespace

OnLineUpdate::OnLineUpdate(LauncherContext &context) : m_context(context) {}

bool OnLineUpdate::isNetworkFileSystem(const QByteArray &type)
{
    static const std::array<const char *, 14> kNetworkTypes{
        "nfs", "nfs4", "cifs", "smb", "smb2", "smb3", "smbfs", "ncpfs", "afs", "9p", "fuse.sshfs", "davfs",
        "fuse.davfs2", "ceph"};
    const QByteArray lower = type.toLower();
    for (const char *network : kNetworkTypes) {
        if (lower == network)
            return true;
    }
    return lower.startsWith("fuse.gluster") || lower.startsWith("glusterfs");
}

bool OnLineUpdate::IsOnLine() const
{
    const QStorageInfo storage(m_context.files().Get_AppPathSlash());
    return storage.isValid() && !isNetworkFileSystem(storage.fileSystemType()) &&
           QFileInfo(installerProgram()).isExecutable();
}

QString OnLineUpdate::Get_VersionNo(const QString &fileName) const
{
    const QString path = m_context.settings().Get_ServerSystemPath() + fileName;
    return m_context.files().File_Exists(path) ? m_context.settings().Get_ParamTXT(path) : QString();
}

QString OnLineUpdate::installerProgram() const
{
    return m_context.settings().Get_ServerSystemPath() + QLatin1String(kInstallerProgram);
}

QString OnLineUpdate::backupName(const QString &codeFilePath)
{
    return codeFileBackupName(codeFilePath);
}

Result<qint64> OnLineUpdate::startInstaller(const QString &parameter)
{
    m_installerPid = 0;
    const QString program = installerProgram();
    const QString server = m_context.settings().Get_ServerSystemPath();
    // Run unattended, the installer writes its boxes to its error output: kept for the launcher's
    // message when the update does not arrive.
    ProcessOptions options;
    m_installerErrors = std::make_unique<QTemporaryFile>();
    if (m_installerErrors->open())
        options.errorFile = m_installerErrors->fileName();
    // The installer writes into the server folder; it needs administrator rights only when the
    // user may not write there, and an unattended run can give none.
    Result<qint64> started = QFileInfo(server).isWritable()
                                 ? ProcessRunner::startDetached(program, {parameter}, options)
                                 : ProcessRunner::startElevated(program, {parameter}, options);
    if (!started) {
        m_context.messages().ShowWarning(started.errorText());
        return started;
    }
    m_installerPid = started.value();
    return started;
}

bool OnLineUpdate::installerRunning() const
{
    return processIsRunning(m_installerPid);
}

QByteArray OnLineUpdate::installerOutput() const
{
    if (!m_installerErrors)
        return QByteArray();
    QFile said(m_installerErrors->fileName());
    return said.open(QIODevice::ReadOnly) ? said.readAll() : QByteArray();
}

QString OnLineUpdate::installerSaid() const
{
    // Only the installer's boxes, "<kind> (installer): <text>", and pkexec's refusal to raise
    // rights for it: not what a library may have added.
    const QByteArray output = installerOutput();
    QStringList boxes = ProcessRunner::elevationRefusals(output);
    for (const QString &line : QString::fromLocal8Bit(output).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral(" (installer): ")))
            boxes << line.trimmed();
    }
    return boxes.join(QLatin1Char('\n'));
}

QString OnLineUpdate::Installer_GetVersionFile()
{
    const LauncherFiles &files = m_context.files();
    const QString server = m_context.settings().Get_ServerSystemPath();
    const QString versionFile = server + QLatin1String(kFtpVersionFile);
    if (files.File_Exists(versionFile))
        files.File_DeleteYN(versionFile);

    if (!startInstaller(QStringLiteral("AUTO_GETVERSIONFILE")))
        return QString();
    // A hold flag from before the start says nothing yet: the installer mirrors the server's and
    // then ends, which is what the wait looks for.
    const auto settled = [&] { return files.File_Exists(versionFile) || !installerRunning(); };
    m_context.waiter().waitUntil(kVersionFileWaitSeconds, settled);
    if (files.File_Exists(versionFile))
        return Get_VersionNo(QLatin1String(kFtpVersionFile));
    if (installerRunning())
        m_context.messages().ShowWarning(QStringLiteral("The installer did not fetch %1 within %2 seconds.")
                                             .arg(QLatin1String(kFtpVersionFile))
                                             .arg(kVersionFileWaitSeconds));
    else if (const QStringList refused = ProcessRunner::elevationRefusals(installerOutput()); !refused.isEmpty())
        m_context.messages().ShowWarning(QStringLiteral("The update check did not run: administrator rights were not "
                                                        "given to the installer.\n") +
                                         refused.join(QLatin1Char('\n')));
    return QString();
}

QString OnLineUpdate::Get_VersionNoFTP()
{
    return IsOnLine() ? Installer_GetVersionFile() : QString();
}

void OnLineUpdate::OnLine_UpdateCheck()
{
    // A launcher that ended while the installer worked (killed, the PC switched off) left the code
    // file aside under its backup name: it is the program as it was before that update, so it is
    // put back before anything else, whether or not the update is taken this time.
    const LauncherFiles &files = m_context.files();
    const QString codeFile = m_context.settings().Get_ServerSystemPath() + m_context.settings().Get_Codefile();
    const QString backup = backupName(codeFile);
    if (!m_context.settings().Get_Codefile().isEmpty() && !files.File_Exists(codeFile) && files.File_Exists(backup) &&
        files.File_Rename(backup, codeFile))
        m_context.messages().LogWarning(codeFile + QStringLiteral(" has been put back from ") + backup +
                                        QStringLiteral(": the update before did not finish."));

    Get_VersionNoFTP(); // fetches the FTP side's version file into the server folder, when on-line
    const QString server = m_context.settings().Get_ServerSystemPath();
    if (!m_context.files().File_Exists(server + QLatin1String(kFtpVersionFile)))
        return;
    // A version text is read as its maker wrote it ("v2.5", a blank line first, UTF-16); one that
    // still gives no number stops the check with its name, for it is neither newer nor older.
    const auto versionOf = [&](const char *fileName) -> std::optional<double> {
        const Result<QString> version = readVersionFile(server + QLatin1String(fileName));
        if (!version) {
            m_context.messages().ShowWarning(QStringLiteral("The update check did not run: ") + version.errorText() +
                                             QLatin1Char('.'));
            return std::nullopt;
        }
        return versionNumberValue(version.value());
    };
    // No installed version file: nothing is installed yet, and any release is newer.
    std::optional<double> installed = 0.0;
    if (m_context.files().File_Exists(server + QLatin1String(kVersionFile)))
        installed = versionOf(kVersionFile);
    const std::optional<double> ftp = installed ? versionOf(kFtpVersionFile) : std::nullopt;
    if (!installed || !ftp || !(*installed < *ftp - kVersionEpsilon))
        return;
    const bool smallUpdate = *ftp - *installed < kSmallUpdate - kVersionEpsilon;
    if (m_context.settings().Get_PromptForOnLineUpdateYN() && smallUpdate &&
        !m_context.messages().ShowConfirm(QStringLiteral("An Update is available. Update your system")))
        return;
    Installer_Download();
}

void OnLineUpdate::Installer_Download()
{
    const LauncherFiles &files = m_context.files();
    const StartUpSettings &settings = m_context.settings();
    const QString parameter =
        m_context.messages().debugMode() ? QStringLiteral("AUTO_DOWNLOAD_DEBUG") : QStringLiteral("AUTO_DOWNLOAD");
    const QString server = settings.Get_ServerSystemPath();
    const QString codeFile = server + settings.Get_Codefile();
    const QString backup = backupName(codeFile);

    // The code file is moved aside, so that its reappearance tells that the installer has put the
    // new one in place (the installer fetches under a temporary name and renames it at the end).
    bool movedAside = false;
    if (files.File_Exists(codeFile)) {
        if (files.File_Exists(backup))
            files.File_Delete(backup);
        movedAside = files.File_Rename(codeFile, backup);
    }

    const bool started = startInstaller(parameter).ok();
    if (started) {
        Waiter &waiter = m_context.waiter();
        for (int attempt = 0; attempt < kCodeFileTries && !files.File_Exists(codeFile) && installerRunning(); ++attempt)
            waiter.waitUntil(kCodeFileTrySeconds, [&] { return files.File_Exists(codeFile) || !installerRunning(); });
        const QString workFile = server + settings.Get_Tempfile();
        for (int attempt = 0; attempt < kWorkFileTries && !files.File_Exists(workFile) && installerRunning(); ++attempt)
            waiter.waitUntil(kWorkFileTrySeconds, [&] { return files.File_Exists(workFile) || !installerRunning(); });
        waiter.zWait(kSettleSeconds);
    }

    if (movedAside && !files.File_Exists(codeFile)) {
        if (files.File_Rename(backup, codeFile)) {
            const QString said = installerSaid();
            m_context.messages().ShowWarning(QStringLiteral("The update did not arrive: ") + codeFile +
                                             QStringLiteral(" has been put back as it was.") +
                                             (said.isEmpty() ? QString() : QLatin1Char('\n') + said));
        }
    }
}

void OnLineUpdate::Open_AccessRTURL()
{
    const QString address = m_context.settings().Get_AccessRTURL();
    const Status opened = DesktopOpener::current().open(address);
    if (!opened)
        m_context.messages().ShowWarning(opened.errorText());
}

} // namespace zym
