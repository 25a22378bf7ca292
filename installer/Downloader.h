// Downloader: the installer's fetches: the hold flag, the version file, one named file and a whole release.
#pragma once

#include "installer/ChecksumList.h"
#include "installer/InstallerCommands.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zym::installer {

class InstallerSettings;
class MessageList;

// Every file that is put into the install folder comes through a staging folder made inside the
// install folder: all files of one command are fetched there, each is checked against the
// release's checksum list (ChecksumList, signed by the maker), and only when every one has
// arrived and matches are they put in place, each replaced file first copied to a backup name.
// A file keeps the mode of the file it replaces, or, when the launcher has moved that file aside
// for the download (codeFileBackupName), the mode of that backup, so a program stays runnable; a
// file new to the folder is rwxr-xr-x when it is a program (an ELF file or a script), else
// rw-r--r--. No download may bring more than a bound of bytes. A command that fails at any point
// leaves the install folder as it found it, and says so ("Nothing was installed: ...").
class Downloader : public InstallerCommands {
public:
    static constexpr const char *kHoldFile = "HoldReleaseYN.txt";
    static constexpr const char *kServerVersionFile = "VersionNo.txt";
    static constexpr const char *kLocalVersionFile = "VersionNo_FTP.txt";
    // The most a release file may bring, and the most the checksum list, its signature or the
    // hold flag may: more is no file of a release, and would only fill the disk.
    static constexpr qint64 kMaxFileBytes = qint64(1) << 30;
    static constexpr qint64 kMaxListBytes = ChecksumList::kMostBytes;

    Downloader(InstallerSettings &settings, MessageList &messages);

    InstallerSettings &settings() override { return m_settings; }
    void setDebugMode(bool on) override { m_debug = on; }
    bool debugMode() const { return m_debug; }
    // The clock that dates backup names; the system clock unless a test sets another.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Files counted over the whole run, shown in the message list's footer.
    qint32 fileCounter() const { return m_fileCounter; }
    // The bound on a release file's size; kMaxFileBytes unless a test sets another.
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }

    // One FTP session that fetches one remote file, byte for byte, into a local file; true on
    // success. A failed connection is always shown; a failed fetch only with showErrors. A file
    // larger than maxBytes (the release file bound when not given) is not fetched.
    bool FTP_GetFile(const QString &server, const QString &user, const QString &password, const QString &remoteFile,
                     const QString &localFile, bool showErrors);
    bool FTP_GetFile(const QString &server, const QString &user, const QString &password, const QString &remoteFile,
                     const QString &localFile, bool showErrors, qint64 maxBytes);

    // Fetches sourcePath + remoteName, checked against the checksum list, into installPath +
    // localName, backing up the file it replaces; true when the new file is in place. installPath
    // comes back with its closing "/".
    bool Download_OneFile(const QString &server, const QString &user, const QString &password,
                          const QString &remoteName, QString &installPath, const QString &sourcePath,
                          const QString &localName);
    // Fetches every entry of the release's file list, all or none; true when all are in place.
    bool Download_FileList(const QString &server, const QString &user, const QString &password,
                           const QString &installPath, const QString &sourcePath);

    bool Download_Install() override;
    bool Wend_Download_VersionFile() override;
    bool Download_NamedFile(const QString &remoteName, const QString &localName) override;

    // The name a replaced file is kept under: its name up to the first ".", "_", the time as
    // "ddmmyy_hhnn", "_" and the sequence when it is above 1, and "." with the rest of its name
    // after the first "." when there is a rest. A backup never takes the name of an earlier one:
    // the first sequence whose name is free is used. A file whose bytes the release does not
    // change is neither replaced nor backed up. A download keeps one backup of each file it
    // replaces, the one it made: older backups of that file's name form are removed once the new
    // files are in place.
    static QString backupName(const QString &localName, const QDateTime &when, int sequence = 1);
    // The most backups of one file that one minute can name.
    static constexpr int kMaxBackupsPerMinute = 999;

private:
    void removeOlderBackups(const QString &folder, const QString &localName, const QString &kept);

    struct LogOn {
        QString server;
        QString user;
        QString password;
    };
    struct Placement;
    // What the one-file commands fetch with: the log-on, the install folder (with its closing
    // "/") and the release folder on the server.
    struct SingleFileRun {
        LogOn logOn;
        QString installPath;
        QString sourcePath;
    };

    // The log-on from the settings; nullopt (after a box) when the password cannot be read.
    std::optional<LogOn> readLogOn();
    // The install folder from the settings, made when missing; empty (after a box) when the
    // setting is empty.
    QString prepareInstallFolder();
    // Opens the message list under the downloader's header with the text as its footer and line.
    void showDownloading(const QString &text);
    void countFile();
    // The start of the one-file commands: the message list with the text, the log-on and the
    // install folder, made when missing; nullopt (after a box) when no install folder is set.
    std::optional<SingleFileRun> startSingleFile(const QString &text);
    // Download_OneFile for a run, telling of its success in debug mode.
    bool fetchSingleFile(SingleFileRun &run, const QString &remoteName, const QString &localName);
    // The release's checksum list with its signature, fetched into the staging folder and checked.
    std::optional<ChecksumList> fetchSignedList(const LogOn &logOn, const QString &sourcePath, const QString &staging);
    // Fetches each remote name into the install folder under its local name; see the class.
    bool downloadChecked(const LogOn &logOn, const QString &installPath, const QString &sourcePath,
                         const QStringList &remoteNames, const QStringList &localNames);
    bool putInPlace(QList<Placement> &placements);
    // A release older than the installed one (its VersionNo.txt against the install folder's) only with
    // the user's Yes in the installer's window; refused, and said so, otherwise. Refused too, naming
    // the file, when the release's version file, or the installed one, gives no version number.
    bool olderReleaseAccepted(const QList<Placement> &placements, const QString &installPath,
                              const QString &sourcePath);
    void refuse(const QString &reason);
    void debugMessage(const QString &text);

    InstallerSettings &m_settings;
    MessageList &m_messages;
    bool m_debug = false;
    qint32 m_fileCounter = 0;
    qint64 m_maxFileBytes = kMaxFileBytes;
    std::function<QDateTime()> m_clock;
};

} // namespace zym::installer
