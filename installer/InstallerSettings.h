// InstallerSettings: "Installer.ini": the FTP site and log-on, the install and source folders, the release's file list.
#pragma once

#include "platform/base/Result.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace zym::installer {

// Every key of "Installer.ini". Values are read trimmed and cut to 254 characters; a missing key
// reads as empty.
//
//   [Params] FTPSite                          server name or address, "host:port" for another port
//   [Params] FTPUserName                      "anonymous" when empty
//   [Params] FTPPassword                      kept sealed by the secrets layer (see Get_FTPPassword)
//   [Params] ReleasePublicKey                 the maker's Ed25519 public key (base64) that signs the
//                                             release's checksum list; without it nothing installs
//   [Params] InstallPath                      the local install folder
//   [Params] SourcePath                       put in front of every remote name, as it stands
//   [Params] WendDataAnalysisFilename_Excel   "WendDataAnalysis.xls", written back when empty
//   [Params] WendDataAnalysisFilename_Access  "WendDataAnalysis.mdb", written back when empty
//   [FileList] File1 ... File30               the files of a release; empty entries are skipped
class InstallerSettings {
public:
    static constexpr int kFileListSize = 30;
    static constexpr const char *kFileName = "Installer.ini";
    static constexpr const char *kDefaultUserName = "anonymous";
    static constexpr const char *kDefaultExcelFile = "WendDataAnalysis.xls";
    static constexpr const char *kDefaultAccessFile = "WendDataAnalysis.mdb";

    // keyFilePath: the user's own secrets key that seals the password; empty for the office key
    // (SecretStore::kOfficeKeyFileName in the install folder, which is the office's shared
    // folder), with the user's own key opening values sealed before it.
    explicit InstallerSettings(QString iniPath, QString keyFilePath = QString());

    // "Installer.ini" in the program's folder.
    static QString defaultIniPath();

    QString iniPath() const { return m_iniPath; }

    QString Get_ParamINI(const QString &section, const QString &key) const;
    // Writes one key, creating the file and the section when needed; a failure is shown in a box.
    bool Set_ParamINI(const QString &section, const QString &key, const QString &value) const;

    QString Get_FTPSite() const;
    QString Get_FTPUserName() const;
    // The password in the clear, for the FTP log-on only. The file keeps it sealed; a password
    // found there in the clear (as an administrator types it in) is sealed in its place on this
    // first read. A sealed value that no key here opens is an error that names the key files,
    // never the value: logging on without it would only be refused.
    Result<QString> Get_FTPPassword() const;
    // The key file that seals the FTP password.
    QString keyFilePath() const;
    QString Get_ReleasePublicKey() const;
    // The install folder with a closing "/"; empty when the setting is empty.
    QString Get_InstallPath() const;
    QString Get_SourcePath() const;

    // The data-analysis file names; the default is written back when the key is missing or empty.
    QString Get_DataAnalysisFilename_Excel() const;
    QString Get_DataAnalysisFilename_Access() const;

    // The value of FileList's "File" + n, for n from 1 to kFileListSize.
    QString Get_FileListEntry(int n) const;

private:
    QString nameWithDefault(const QString &key, const QString &defaultName) const;

    QString m_iniPath;
    QString m_keyFilePath;
    // The settings file, once its refusal (IniFile::check) has been shown.
    mutable QSet<QString> m_refusalsShown;
};

} // namespace zym::installer
