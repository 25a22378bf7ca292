// Downloader: the installer's fetches: the hold flag, the version file, one named file and a whole release.
#include "installer/Downloader.h"

#include "common/CodeFileBackup.h"
#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/PathChecks.h"
#include "common/StringHelpers.h"
#include "common/VersionNumbers.h"
#include "installer/ChecksumList.h"
#include "installer/InstallerHelpers.h"
#include "installer/InstallerSettings.h"
#include "installer/MessageList.h"
#include "installer/ftp/ASPFTP.h"
#include "platform/files/FileOps.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zym::installer {

namespace {

const QString kHeader = QStringLiteral("Velto Downloader");
const QString kDownloading = QStringLiteral("Downloading...");

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The modes of a file the release brings in for the first time: a program's, and any other's.
constexpr std::filesystem::perms kNewProgramMode = std::filesystem::perms(0755);
constexpr std::filesystem::perms kNewFileMode = std::filesystem::perms(0644);

// A program file: an ELF executable, or a script that names its interpreter.
bool isProgramFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(4);
    return start == QByteArray("\x7f" "ELF", 4) || start.startsWith("#!");
}

// The read, write and execute bits of an existing file; nullopt when it is not there.
std::optional<std::filesystem::perms> modeOf(const QString &path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fsPath(path), error);
    if (error || !std::filesystem::is_regular_file(status))
        return std::nullopt;
    return status.permissions() & std::filesystem::perms::all;
}

// A descriptor that closes with its scope; a kernel lock taken on it ends with it.
class FolderHandle {
public:
    explicit FolderHandle(const QString &path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    ~FolderHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderHandle(const FolderHandle &) = delete;
    FolderHandle &operator=(const FolderHandle &) = delete;

    bool lock(bool wait) const { return m_fd >= 0 && ::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0; }

private:
    int m_fd;
};

const QString kStagingPrefix = QStringLiteral(".installer-staging-");

// Takes away the staging folders that runs which ended without clearing them (killed, the PC
// switched off) left in the install folder, with what they had fetched. Each run holds a lock on
// its own staging folder for as long as it works in it, and makes and locks it while it holds the
// install folder's lock, as this sweep does: a staging folder that can be locked here is no run's.
void removeLeftStagingFolders(const QString &installPath)
{
    const QStringList names = QDir(installPath).entryList({kStagingPrefix + QLatin1Char('*')},
                                                          QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString path = installPath + name;
        const FolderHandle left(path);
        if (left.lock(false))
            (void)files::removeFolder(path, files::Force::Yes);
    }
}

} // namespace

struct Downloader::Placement {
    QString localName;
    QString staged;
    QString target;
    QString backup;
    QString digest;  // the SHA-256 the checksum list gives for the fetched file
    bool hadTarget = false;
    bool unchanged = false;  // the installed file holds the fetched bytes already
    bool backedUp = false;
    bool replaced = false;
};

Downloader::Downloader(InstallerSettings &settings, MessageList &messages) : m_settings(settings), m_messages(messages)
{
}

QString Downloader::backupName(const QString &localName, const QDateTime &when, int sequence)
{
    const QString extension = strGet_AfterDot(localName);
    return strGet_BeforeDot(localName) + QLatin1Char('_') + when.toString(QStringLiteral("ddMMyy_HHmm"))
           + (sequence > 1 ? QLatin1Char('_') + QString::number(sequence) : QString())
           + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
}

void Downloader::removeOlderBackups(const QString &folder, const QString &localName, const QString &kept)
{
    // Only names of the backup form for this file (a name without an extension once kept a
    // closing "."): what an earlier download kept, never a file that merely lies beside it.
    const QString extension = strGet_AfterDot(localName);
    const QRegularExpression form(QLatin1Char('^') + QRegularExpression::escape(strGet_BeforeDot(localName)) +
                                  QStringLiteral("_\\d{6}_\\d{4}(?:_\\d+)?") +
                                  (extension.isEmpty() ? QStringLiteral("\\.?")
                                                       : QStringLiteral("\\.") + QRegularExpression::escape(extension)) +
                                  QLatin1Char('$'));
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == kept || !form.match(entry.fileName()).hasMatch())
            continue;
        if (const Status deleted = files::deleteFile(entry.filePath(), files::Force::Yes); !deleted)
            m_messages.ShowMessageList(true,
                                       QStringLiteral("The old backup %1 could not be removed: %2")
                                           .arg(entry.filePath(), deleted.errorText()),
                                       MessageList::AppendLine);
    }
}

void Downloader::debugMessage(const QString &text)
{
    if (m_debug)
        ShowMsg(text);
}

void Downloader::refuse(const QString &reason)
{
    ShowMsg(QStringLiteral("Nothing was installed: ") + reason);
}

bool Downloader::FTP_GetFile(const QString &server, const QString &user, const QString &password,
                             const QString &remoteFile, const QString &localFile, bool showErrors)
{
    return FTP_GetFile(server, user, password, remoteFile, localFile, showErrors, m_maxFileBytes);
}

bool Downloader::FTP_GetFile(const QString &server, const QString &user, const QString &password,
                             const QString &remoteFile, const QString &localFile, bool showErrors, qint64 maxBytes)
{
    // One object per file: its session ends with it, so no connection outlives one fetch.
    ASPFTP ftp;
    ftp.sServerName(server);
    ftp.sUserID(user);
    ftp.sPassword(password);
    ftp.maxDownloadBytes(maxBytes);
    if (!ftp.bConnect()) {
        ShowMsg(QStringLiteral("Connection Failed: ") + ftp.sError());
        return false;
    }
    ftp.bOverWrite(true);
    // Program, database and text files alike are put in place as fetched, so they travel as bytes.
    ftp.lTransferType(ASPFTP::TransferTypeBinary);
    if (ftp.bGetFile(remoteFile, localFile)) {
        debugMessage(QStringLiteral("Get Successful! from ") + remoteFile + QStringLiteral(" to ") + localFile);
        return true;
    }
    if (showErrors) {
        ShowMsg(QStringLiteral("Get Failed on ") + remoteFile + QStringLiteral(": ") + ftp.sError());
        ShowMsg(QStringLiteral("Copy failed: Source - ") + remoteFile + QStringLiteral("  Destination: ") + localFile);
    }
    return false;
}

std::optional<Downloader::LogOn> Downloader::readLogOn()
{
    const Result<QString> password = m_settings.Get_FTPPassword();
    if (!password) {
        refuse(password.errorText());
        return std::nullopt;
    }
    return LogOn{m_settings.Get_FTPSite(), m_settings.Get_FTPUserName(), password.value()};
}

QString Downloader::prepareInstallFolder()
{
    const QString installPath = m_settings.Get_InstallPath();
    if (installPath.isEmpty()) {
        ShowMsg(QStringLiteral("InstallPath is not set in %1: nothing was downloaded.").arg(m_settings.iniPath()));
        return QString();
    }
    // The installer's own: common's of the same name makes a missing parent whatever lies above it.
    installer::Folder_CreatePath(installPath);
    return installPath;
}

void Downloader::showDownloading(const QString &text)
{
    m_messages.ShowMessageList(true, kHeader, MessageList::SetHeader);
    m_messages.ShowMessageList(true, text, MessageList::SetFooter);
    m_messages.ShowMessageList(true, text, MessageList::AppendLine);
}

void Downloader::countFile()
{
    ++m_fileCounter;
    m_messages.ShowMessageList(true, QStringLiteral("Downloading... File ") + QString::number(m_fileCounter),
                               MessageList::SetFooter);
}

bool Downloader::downloadChecked(const LogOn &logOn, const QString &installPath, const QString &sourcePath,
                                 const QStringList &remoteNames, const QStringList &localNames)
{
    for (const QString &localName : localNames) {
        if (!isPlainFileName(localName)) {
            refuse(QStringLiteral("\"%1\" is not the name of a file in the install folder.").arg(localName));
            return false;
        }
    }
    if (!Folder_Exists(installPath)) {
        refuse(QStringLiteral("the install folder %1 does not exist.").arg(installPath));
        return false;
    }

    // Inside the install folder, so that each file later takes its place by a rename on the same
    // file system; the folder goes again with everything left in it when this call ends.
    std::optional<FolderHandle> installFolder(std::in_place, installPath);
    const bool sweep = installFolder->lock(true);
    if (sweep)
        removeLeftStagingFolders(installPath);
    QTemporaryDir staging(installPath + kStagingPrefix + QStringLiteral("XXXXXX"));
    const FolderHandle stagingHandle(staging.path());
    if (sweep)
        (void)stagingHandle.lock(false);
    installFolder.reset();
    if (!staging.isValid()) {
        refuse(QStringLiteral("no staging folder could be made in %1: %2").arg(installPath, staging.errorString()));
        return false;
    }
    const QString stagedFiles = staging.filePath(QStringLiteral("files"));
    if (!files::createFolder(stagedFiles)) {
        refuse(QStringLiteral("no staging folder could be made in %1.").arg(installPath));
        return false;
    }

    const std::optional<ChecksumList> list = fetchSignedList(logOn, sourcePath, staging.path());
    if (!list)
        return false;
    for (const QString &remoteName : remoteNames) {
        if (!list->expected(remoteName)) {
            refuse(QStringLiteral("%1 is not in the checksum list %2.")
                       .arg(remoteName, sourcePath + QString::fromLatin1(ChecksumList::kFileName)));
            return false;
        }
    }

    QList<Placement> placements;
    QSet<QString> seen;
    for (qsizetype i = 0; i < remoteNames.size(); ++i) {
        const QString &remoteName = remoteNames.at(i);
        const QString &localName = localNames.at(i);
        if (seen.contains(localName))
            continue;
        seen.insert(localName);
        countFile();
        Placement placement;
        placement.localName = localName;
        placement.staged = stagedFiles + QLatin1Char('/') + localName;
        placement.target = installPath + localName;
        if (!FTP_GetFile(logOn.server, logOn.user, logOn.password, sourcePath + remoteName, placement.staged, true)) {
            refuse(QStringLiteral("%1 could not be fetched.").arg(sourcePath + remoteName));
            return false;
        }
        const Status matches = list->verify(remoteName, placement.staged);
        if (!matches) {
            refuse(matches.errorText());
            return false;
        }
        placement.digest = list->expected(remoteName).value_or(QString());
        placements.append(placement);
    }
    if (!olderReleaseAccepted(placements, installPath, sourcePath))
        return false;
    return putInPlace(placements);
}

bool Downloader::olderReleaseAccepted(const QList<Placement> &placements, const QString &installPath,
                                      const QString &sourcePath)
{
    const QString versionName = QString::fromLatin1(kServerVersionFile);
    const auto versionFile = std::find_if(placements.begin(), placements.end(), [&versionName](const Placement &placement) {
        return placement.localName == versionName;
    });
    if (versionFile == placements.end())
        return true;
    // A version text that cannot be read is neither older nor newer: the guard cannot decide, and
    // installing would put a release in place that no one chose, or one that no later install could
    // be weighed against.
    const Result<QString> offered =
        readVersionFile(versionFile->staged, sourcePath + versionName + QStringLiteral(" on the server"));
    if (!offered) {
        refuse(offered.errorText() + QLatin1Char('.'));
        return false;
    }
    // A first install has no version to weigh the release against.
    if (!File_Exists(installPath + versionName))
        return true;
    const Result<QString> installed = readVersionFile(installPath + versionName);
    if (!installed) {
        refuse(installed.errorText() + QStringLiteral("; the release is installed only over a version that can be read."));
        return false;
    }
    if (compareDottedVersions(offered.value(), installed.value()) >= 0)
        return true;
    // Going back to an older release is a person's decision, taken in the installer's window; an
    // unattended run (whose questions are answered No) never does it.
    if (ShowConfirm(QStringLiteral("The release on the server is version %1, older than the installed version %2.\n"
                                   "Install the older version?")
                        .arg(offered.value(), installed.value())))
        return true;
    refuse(QStringLiteral("the release on the server, version %1, is older than the installed version %2; an older "
                          "release is installed only when confirmed in the installer's window.")
               .arg(offered.value(), installed.value()));
    return false;
}

std::optional<ChecksumList> Downloader::fetchSignedList(const LogOn &logOn, const QString &sourcePath,
                                                        const QString &staging)
{
    const QString listName = QString::fromLatin1(ChecksumList::kFileName);
    const QString signatureName = QString::fromLatin1(ChecksumList::kSignatureFileName);
    const QString listPath = staging + QLatin1Char('/') + listName;
    const QString signaturePath = staging + QLatin1Char('/') + signatureName;
    if (!FTP_GetFile(logOn.server, logOn.user, logOn.password, sourcePath + listName, listPath, true, kMaxListBytes)) {
        refuse(QStringLiteral("the checksum list %1 could not be fetched.").arg(sourcePath + listName));
        return std::nullopt;
    }
    if (!FTP_GetFile(logOn.server, logOn.user, logOn.password, sourcePath + signatureName, signaturePath, true,
                     kMaxListBytes)) {
        refuse(QStringLiteral("the checksum list is not signed: its signature %1 could not be fetched.")
                   .arg(sourcePath + signatureName));
        return std::nullopt;
    }
    Result<ChecksumList> list = ChecksumList::readSigned(listPath, signaturePath, m_settings.Get_ReleasePublicKey());
    if (!list) {
        refuse(list.errorText());
        return std::nullopt;
    }
    return std::move(list).value();
}

bool Downloader::putInPlace(QList<Placement> &placements)
{
    // The version file takes its place last: an install cut short before its end leaves the old
    // version number, so the next start takes the update again instead of counting a half-replaced
    // install as the new version.
    std::stable_partition(placements.begin(), placements.end(), [](const Placement &placement) {
        return placement.localName != QLatin1String(kServerVersionFile);
    });
    // Every target is looked at, and every fetched file given its mode, before the first target
    // changes, so that a refusal changes nothing.
    for (Placement &placement : placements) {
        if (Folder_Exists(placement.target)) {
            refuse(QStringLiteral("a folder stands at %1.").arg(placement.target));
            return false;
        }
        placement.hadTarget = File_Exists(placement.target);
        // A file that already holds the release's bytes stays as it is, and so does its backup of
        // the release before: a backup of the same bytes again would push that one out.
        if (placement.hadTarget) {
            const Result<QString> installed = ChecksumList::sha256OfFile(placement.target);
            placement.unchanged = installed && installed.value() == placement.digest;
            if (placement.unchanged) {
                debugMessage(placement.target + QStringLiteral(" is unchanged in this release: kept as it is."));
                continue;
            }
        }
        if (placement.hadTarget && files::isReadOnly(placement.target)) {
            refuse(QStringLiteral("%1 is read-only.").arg(placement.target));
            return false;
        }
        // A fetched file arrives with the default mode. It takes the read, write and execute bits
        // of the file it replaces, so a program brought in by an update still starts and a private
        // file stays private; never the set-user or set-group bits of a file just downloaded. The
        // launcher moves its code file aside before the download, so that file is looked for
        // under its backup name too.
        namespace fs = std::filesystem;
        std::error_code error;
        std::optional<fs::perms> mode = modeOf(placement.target);
        if (!mode)
            mode = modeOf(codeFileBackupName(placement.target));
        if (!mode)
            mode = isProgramFile(placement.staged) ? kNewProgramMode : kNewFileMode;
        fs::permissions(fsPath(placement.staged), *mode, fs::perm_options::replace, error);
        if (error) {
            refuse(QStringLiteral("the mode of %1 could not be set (%2).")
                       .arg(placement.target, QString::fromStdString(error.message())));
            return false;
        }
    }

    auto undo = [&placements]() {
        for (qsizetype i = placements.size() - 1; i >= 0; --i) {
            const Placement &placement = placements.at(i);
            if (placement.replaced) {
                if (placement.hadTarget)
                    (void)files::copyFile(placement.backup, placement.target, files::Overwrite::Yes);
                else
                    (void)files::deleteFile(placement.target, files::Force::Yes);
            }
            if (placement.backedUp)
                (void)files::deleteFile(placement.backup, files::Force::Yes);
        }
    };

    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTime();
    for (Placement &placement : placements) {
        if (!placement.hadTarget || placement.unchanged)
            continue;
        // Never over an earlier backup: two installs within one minute would otherwise leave only
        // the later one, and an install put back after a failure none.
        Status copied = Err(QStringLiteral("no free backup name"));
        for (int sequence = 1; sequence <= kMaxBackupsPerMinute && !copied; ++sequence) {
            placement.backup = fleGet_Path(placement.target) + backupName(placement.localName, now, sequence);
            if (!File_Exists(placement.backup))
                copied = files::copyFile(placement.target, placement.backup, files::Overwrite::No);
        }
        if (!copied) {
            undo();
            refuse(QStringLiteral("%1 could not be backed up: %2").arg(placement.target, copied.errorText()));
            return false;
        }
        placement.backedUp = true;
        debugMessage(QStringLiteral("Original file backed up to ") + placement.backup);
    }

    for (Placement &placement : placements) {
        if (placement.unchanged)
            continue;
        // rename() puts the new file in place in one step, so the name never stands empty.
        std::error_code error;
        std::filesystem::rename(fsPath(placement.staged), fsPath(placement.target), error);
        if (error) {
            undo();
            refuse(QStringLiteral("%1 could not be replaced (%2); the files replaced before it were put back.")
                       .arg(placement.target, QString::fromStdString(error.message())));
            return false;
        }
        placement.replaced = true;
        debugMessage(QStringLiteral("New file renamed from ") + placement.staged + QStringLiteral(" to ")
                     + placement.target);
    }
    // Each replaced file keeps one backup: the one just made, which holds what the new file replaced
    // and so differs from it.
    for (const Placement &placement : placements) {
        if (placement.backedUp)
            removeOlderBackups(fleGet_Path(placement.target), placement.localName, fleGet_FileName(placement.backup));
    }
    return true;
}

bool Downloader::Download_OneFile(const QString &server, const QString &user, const QString &password,
                                  const QString &remoteName, QString &installPath, const QString &sourcePath,
                                  const QString &localName)
{
    if (installPath.isEmpty()) {
        refuse(QStringLiteral("no install folder was given."));
        return false;
    }
    installPath = withSlash(installPath);
    return downloadChecked(LogOn{server, user, password}, installPath, sourcePath, {remoteName}, {localName});
}

bool Downloader::Download_FileList(const QString &server, const QString &user, const QString &password,
                                   const QString &installPath, const QString &sourcePath)
{
    QStringList names;
    for (int n = 1; n <= InstallerSettings::kFileListSize; ++n) {
        const QString name = m_settings.Get_FileListEntry(n);
        if (!name.isEmpty())
            names.append(name);
    }
    if (names.isEmpty())
        return true;
    return downloadChecked(LogOn{server, user, password}, withSlash(installPath), sourcePath, names, names);
}

bool Downloader::Download_Install()
{
    showDownloading(kDownloading);
    bool installed = false;
    const std::optional<LogOn> logOn = readLogOn();
    const QString sourcePath = m_settings.Get_SourcePath();
    const QString installPath = logOn ? prepareInstallFolder() : QString();
    if (!installPath.isEmpty())
        installed = Download_FileList(logOn->server, logOn->user, logOn->password, installPath, sourcePath);
    m_messages.hide();
    return installed;
}

std::optional<Downloader::SingleFileRun> Downloader::startSingleFile(const QString &text)
{
    showDownloading(text);
    const std::optional<LogOn> logOn = readLogOn();
    if (!logOn)
        return std::nullopt;
    SingleFileRun run;
    run.logOn = *logOn;
    debugMessage(QStringLiteral("Wend_Download_VersionFile Stage: 1"));
    run.installPath = prepareInstallFolder();
    if (run.installPath.isEmpty())
        return std::nullopt;
    run.sourcePath = m_settings.Get_SourcePath();
    return run;
}

bool Downloader::fetchSingleFile(SingleFileRun &run, const QString &remoteName, const QString &localName)
{
    if (!Download_OneFile(run.logOn.server, run.logOn.user, run.logOn.password, remoteName, run.installPath,
                          run.sourcePath, localName))
        return false;
    debugMessage(QStringLiteral("File ") + run.installPath + localName + QStringLiteral(" downloaded!"));
    return true;
}

bool Downloader::Wend_Download_VersionFile()
{
    std::optional<SingleFileRun> run = startSingleFile(kDownloading);
    if (!run)
        return false;

    // The hold flag in the install folder mirrors the server's: it is there afterwards only when
    // the server has one, and then no version file is fetched.
    const QString holdFile = QString::fromLatin1(kHoldFile);
    File_Delete(run->installPath + holdFile);
    if (FTP_GetFile(run->logOn.server, run->logOn.user, run->logOn.password, run->sourcePath + holdFile,
                    run->installPath + holdFile, false, kMaxListBytes))
        return true;

    // A version file left from an earlier fetch must not pass for this one.
    const QString localVersion = QString::fromLatin1(kLocalVersionFile);
    File_Delete(run->installPath + localVersion);
    return fetchSingleFile(*run, QString::fromLatin1(kServerVersionFile), localVersion);
}

bool Downloader::Download_NamedFile(const QString &remoteName, const QString &localName)
{
    const QString text = QStringLiteral("Downloading ") + remoteName + QStringLiteral("...");
    std::optional<SingleFileRun> run = startSingleFile(text);
    return run && fetchSingleFile(*run, remoteName, localName);
}

} // namespace zym::installer
