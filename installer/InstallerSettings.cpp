// InstallerSettings: "Installer.ini": the FTP site and log-on, the install and source folders, the release's file list.
#include "installer/InstallerSettings.h"

#include "common/FileHelpers.h"
#include "common/StringHelpers.h"
#include "installer/InstallerHelpers.h"
#include "common/ParamIni.h"
#include "platform/ini/IniFile.h"
#include "platform/secrets/SecretStore.h"

namespace zym::installer {

namespace {

// Reads and writes one ini file through a new IniFile for each access; no value is kept between
// calls. The named getters all go through Get_ParamINI, and those for the password and the
// data-analysis names may also write to the file while reading. The install path has a second use:
// it decides which key file opens the password.
const QString kParams = QStringLiteral("Params");
const QString kFileList = QStringLiteral("FileList");

} // namespace

InstallerSettings::InstallerSettings(QString iniPath, QString keyFilePath)
    : m_iniPath(std::move(iniPath)), m_keyFilePath(std::move(keyFilePath))
{
}

QString InstallerSettings::defaultIniPath()
{
    return Get_AppPathSlash() + QString::fromLatin1(kFileName);
}

QString InstallerSettings::Get_ParamINI(const QString &section, const QString &key) const
{
    // A missing key and a refused file both come back as empty text, so callers test only for
    // empty. m_refusalsShown goes along on every call so that a refusal already shown is not
    // repeated for the next key.
    return readSettingOrShowRefusal(IniFile(m_iniPath), section, key, m_refusalsShown, ShowMsg).value_or(QString()).trimmed();
}

bool InstallerSettings::Set_ParamINI(const QString &section, const QString &key, const QString &value) const
{
    const Status written = IniFile(m_iniPath).write(section, key, value);
    if (!written)
        ShowMsg(written.errorText());
    return written.ok();
}

QString InstallerSettings::Get_FTPSite() const
{
    return Get_ParamINI(kParams, QStringLiteral("FTPSite"));
}

QString InstallerSettings::Get_FTPUserName() const
{
    const QString user = Get_ParamINI(kParams, QStringLiteral("FTPUserName"));
    return user.isEmpty() ? QString::fromLatin1(kDefaultUserName) : user;
}

QString InstallerSettings::keyFilePath() const
{
    // A key file given to the constructor wins, then the office key in the install folder; the
    // default key file serves only when no install path is set.
    if (!m_keyFilePath.isEmpty())
        return m_keyFilePath;
    const QString installPath = Get_InstallPath();
    return installPath.isEmpty() ? SecretStore::defaultKeyFilePath()
                                 : installPath + QString::fromLatin1(SecretStore::kOfficeKeyFileName);
}

Result<QString> InstallerSettings::Get_FTPPassword() const
{
    const QString key = QStringLiteral("FTPPassword");
    const QString stored = Get_ParamINI(kParams, key);
    // Having no password is a valid result, not an error, and there is nothing to seal.
    if (stored.isEmpty())
        return QString();
    // The file is read by every account that runs the installer (the launcher's users, root
    // through pkexec): the password is sealed under the office key, which all of them can read.
    const bool office = m_keyFilePath.isEmpty() && !Get_InstallPath().isEmpty();
    const SecretStore secrets = office ? SecretStore::office(keyFilePath()) : SecretStore(keyFilePath());
    if (SecretStore::isEncrypted(stored)) {
        Result<QString> plain = secrets.decrypt(stored);
        if (!plain)
            return makeError(QStringLiteral("The FTP password in %1 cannot be read: %2").arg(m_iniPath, plain.errorText()));
        return plain.value();
    }
    // Sealing is best done at once; when the file cannot take the sealed form the password still
    // serves this run, and the next run tries again.
    const Result<QString> sealed = secrets.encrypt(stored);
    // Values are cut to a fixed length when read, and a cut sealed text could not be opened again,
    // so one that does not fit is not written. The write's result is dropped because the password
    // is returned either way.
    if (sealed && sealed.value().size() < IniFile::kBufferLength)
        (void)IniFile(m_iniPath).write(kParams, key, sealed.value());
    return stored;
}

QString InstallerSettings::Get_ReleasePublicKey() const
{
    return Get_ParamINI(kParams, QStringLiteral("ReleasePublicKey"));
}

QString InstallerSettings::Get_InstallPath() const
{
    // An empty setting has to stay empty here, since the choice of key file tests for that.
    return withSlash(Get_ParamINI(kParams, QStringLiteral("InstallPath")));
}

QString InstallerSettings::Get_SourcePath() const
{
    // No slash is added: "rel" followed by the remote name "a.txt" would ask the server for
    // "rela.txt".
    return Get_ParamINI(kParams, QStringLiteral("SourcePath"));
}

QString InstallerSettings::nameWithDefault(const QString &key, const QString &defaultName) const
{
    const QString name = Get_ParamINI(kParams, key);
    if (!name.isEmpty())
        return name;
    // A failed write shows its box, yet the default name is still returned.
    Set_ParamINI(kParams, key, defaultName);
    return defaultName;
}

QString InstallerSettings::Get_DataAnalysisFilename_Excel() const
{
    return nameWithDefault(QStringLiteral("WendDataAnalysisFilename_Excel"), QString::fromLatin1(kDefaultExcelFile));
}

QString InstallerSettings::Get_DataAnalysisFilename_Access() const
{
    return nameWithDefault(QStringLiteral("WendDataAnalysisFilename_Access"),
                           QString::fromLatin1(kDefaultAccessFile));
}

QString InstallerSettings::Get_FileListEntry(int n) const
{
    // The number is not checked: 1 reads "File1", and a number without an entry reads as empty.
    return Get_ParamINI(kFileList, QStringLiteral("File") + QString::number(n));
}

} // namespace zym::installer
