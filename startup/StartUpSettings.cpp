// StartUpSettings: "StartUp.Ini", "CopyDown.Ini" and the application's system INI, one getter per setting.
#include "startup/StartUpSettings.h"

#include "common/ParamIni.h"
#include "common/StringHelpers.h"
#include "platform/ini/IniFile.h"
#include "startup/LauncherFiles.h"
#include "startup/LauncherMessages.h"
#include "common/VersionNumbers.h"
#include "platform/files/FileOps.h"

#include <QFile>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace zym {

namespace {

// Reads the launcher's configuration from its INI files at the moment of each call and keeps no
// setting value itself, so a value just written is what the next getter goes to fetch. INI reads
// end in Get_ParamINI, which returns trimmed text and makes a missing key look like an empty one;
// the getters built on it decide what empty means. Writes go through Set_ParamINI or
// Set_ParamINI_CopyDown. The methods are const, yet several change the disk: some store a default,
// and one uses up a marker file. Callers must therefore keep their order, with Set_CodeFileToMDE
// before Get_Codefile, as aaStartUp does.
const QString kParams = QStringLiteral("Params");
const QString kPaths = QStringLiteral("Paths");
const QString kSecurity = QStringLiteral("Security");
const QString kStartUp = QStringLiteral("StartUp");
const QString kCopyDown = QStringLiteral("CopyDown");
const QString kMessages = QStringLiteral("Messages");
const QString kSetUp = QStringLiteral("SetUp");
// Serves both as the default that is written and as the text compared with. Getters that compare
// with == accept only this upper-case spelling; those using isYesAnyCase also take "yes" or "Yes".
const QString kYes = QStringLiteral("YES");

// Does no trimming of its own and relies on Get_ParamINI for that. Empty text is not a yes.
bool isYesAnyCase(const QString &value)
{
    return value.compare(kYes, Qt::CaseInsensitive) == 0;
}

// Rounds to the nearest whole number, with halves going away from zero: a value of 2.5 gives 3,
// and 0.4 gives 0.
int wholeNumber(const QString &text)
{
    return static_cast<int>(std::lround(versionNumberValue(text)));
}

// A whole number of seconds, 0 or more, from the key of [CopyDown]; fallback when it is empty or no number.
int secondsOr(const QString &value, int fallback)
{
    bool number = false;
    const int seconds = value.trimmed().toInt(&number);
    // Empty text, "1.5" and a number too large for an int all fail the conversion and give the
    // fallback. A negative number converts, so "-5" gives 0 and not the fallback.
    if (!number)
        return fallback;
    return std::max(0, seconds);
}

} // namespace

StartUpSettings::StartUpSettings(const LauncherMessages &messages, const LauncherFiles &files,
                                 RunnerLocator runnerLocator)
    : m_messages(messages), m_files(files), m_runnerLocator(std::move(runnerLocator))
{
}

QString StartUpSettings::programFolder() const
{
    return m_files.Get_AppPathSlash();
}

// An empty folder stands for the program folder and an empty file for the name from
// Get_ParamINIFileName. Folder and file name are joined as they are, so a folder passed in must
// already end in a slash.
QString StartUpSettings::Get_ParamINI(const QString &folder, const QString &file, const QString &section,
                                      const QString &key) const
{
    const QString name = file.isEmpty() ? Get_ParamINIFileName() : file;
    const QString base = folder.isEmpty() ? programFolder() : folder;
    // A setting that yields no value becomes empty text here, so callers cannot tell a missing key
    // from a blank one. The lambda shows the text of a refused read; m_refusalsShown is handed to
    // each read made through this object.
    return readSettingOrShowRefusal(IniFile(base + name), section, key, m_refusalsShown,
                                    [this](const QString &text) { m_messages.ShowBox(text, true); })
        .value_or(QString())
        .trimmed();
}

// The result of the write is dropped: a caller is not told when the value could not be stored, and
// a later getter then still finds the old one.
void StartUpSettings::Set_ParamINI(const QString &section, const QString &key, const QString &value) const
{
    (void)IniFile(Get_ParamINIFilePath(QString())).write(section, key, value);
}

void StartUpSettings::Set_ParamINI_CopyDown(const QString &section, const QString &key, const QString &value) const
{
    (void)IniFile(programFolder() + QLatin1String(kCopyDownIni)).write(section, key, value);
}

QString StartUpSettings::Get_ParamINIFileName()
{
    return QLatin1String(kStartUpIni);
}

QString StartUpSettings::Get_ParamINIFilePath(const QString &file) const
{
    return programFolder() + (file.isEmpty() ? Get_ParamINIFileName() : file);
}

QString StartUpSettings::Get_ParamINI_Params(const QString &key) const
{
    return startUpValue(kParams, key);
}

QString StartUpSettings::startUpValue(const QString &section, const QString &key) const
{
    return Get_ParamINI(QString(), QString(), section, key);
}

// Gives the setting, or stores the default under its key and returns it. The default is returned
// whether or not the write worked. With an empty default the key still reads as empty, so the
// write is repeated at each call.
QString StartUpSettings::valueOrWrittenDefault(const QString &section, const QString &key,
                                               const QString &defaultValue) const
{
    const QString value = startUpValue(section, key);
    if (!value.isEmpty())
        return value;
    Set_ParamINI(section, key, defaultValue);
    return defaultValue;
}

// Returns the first line of a text file without its line end, or empty text after a message when
// the file cannot be opened or read. An empty first line also gives empty text, but without a
// message.
QString StartUpSettings::Get_ParamTXT(const QString &filePath) const
{
    // Not waiting on a pipe put in the file's place, and read only as far as a text of a few lines
    // can reach.
    const int fd = filePath.isEmpty() ? -1 : ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    // The type is asked of the open descriptor and not of the path, so the file checked is the
    // very one read below. A folder, pipe or device is turned away here, and its descriptor must
    // be closed on this way out.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        m_messages.ShowBox(QStringLiteral("File Open Failure on ") + filePath + QStringLiteral("!"), true);
        return QString();
    }
    const Result<QByteArray> bytes = files::readWithin(fd, kMostTextFileBytes);
    ::close(fd);
    if (!bytes) {
        m_messages.ShowBox(QStringLiteral("The file %1 is not read: %2").arg(filePath, bytes.errorText()), true);
        return QString();
    }
    // Without a line feed the whole content counts as the line. The loop below strips every
    // trailing CR and LF, so "abc\r\n" gives "abc".
    const qsizetype end = bytes.value().indexOf('\n');
    QByteArray line = end < 0 ? bytes.value() : bytes.value().left(end + 1);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when the result is converted to QString, so this must stay a
    // QString and come before hasError is asked. A line that is not valid UTF-8 is read again from
    // its bytes as Latin-1.
    const QString text = utf8.decode(line);
    return utf8.hasError() ? QString::fromLatin1(line) : text;
}

// Gives the configured server folder or, when none is set, the parent of the program folder. The
// result ends in a slash in either case, which storedPassword and systemIniValue need when they
// append a file name.
QString StartUpSettings::Get_ServerSystemPath() const
{
    QString path = Get_ServerSystemPathRaw();
    if (path.isEmpty()) {
        path = programFolder();
        // The closing slash goes first, or the search for the last slash would find that one and
        // not the parent: "/opt/app/" becomes "/opt/app", then "/opt", and leaves as "/opt/". For
        // "/app/" the cut leaves empty text, and the slash added below makes it the root.
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        path = slash < 0 ? QString() : path.left(slash);
    }
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QString StartUpSettings::Get_ServerSystemPathRaw() const
{
    return startUpValue(kPaths, QStringLiteral("ServerSystemPath"));
}

// Goes to the raw setting, so that the caller's fallback is used when nothing is configured and
// not the parent folder that Get_ServerSystemPath would work out.
QString StartUpSettings::Get_ServerPathSlash(const QString &fallback) const
{
    QString path = Get_ServerSystemPathRaw().trimmed();
    if (path.isEmpty())
        path = fallback.trimmed();
    return withSlash(path);
}

QString StartUpSettings::Get_LocalPath() const
{
    return withSlash(startUpValue(kPaths, QStringLiteral("LocalPath")));
}

QString StartUpSettings::Get_CodePath() const
{
    return startUpValue(kPaths, QStringLiteral("CodePath"));
}

bool StartUpSettings::Get_DebugModeYN() const
{
    return Get_ParamINI_Params(QStringLiteral("DebugModeYN")) == kYes;
}

bool StartUpSettings::Get_SuppressErrorMsgs() const
{
    return isYesAnyCase(Get_ParamINI_Params(QStringLiteral("SuppressErrorMsgs")));
}

QString StartUpSettings::Get_Codefile() const
{
    return Get_ParamINI_Params(QStringLiteral("Codefile"));
}

QString StartUpSettings::Get_Tempfile() const
{
    const QString value = Get_ParamINI_Params(QStringLiteral("Tempfile"));
    return value.isEmpty() ? QStringLiteral("WendTemp.db") : value;
}

// The runner is used unless the setting says otherwise: empty counts as yes, but any other text
// than "yes" switches it off.
bool StartUpSettings::Get_fUseAccessExeYN() const
{
    const QString value = Get_ParamINI_Params(QStringLiteral("fUseAccessExeYN"));
    return isYesAnyCase(value.isEmpty() ? kYes : value);
}

// True when the setting is exactly "True" or the marker file is present. Asking deletes the
// marker, so it counts for one call only and a second call falls back on the setting.
bool StartUpSettings::Get_SetCodeFileToMDEYN() const
{
    bool asked = Get_ParamINI_Params(QStringLiteral("SetCodeFileToMDEYN")) == QLatin1String("True");
    const QString marker = programFolder() + QLatin1String(kSetToMdeMarker);
    if (m_files.File_Exists(marker)) {
        asked = true;
        m_files.File_Delete(marker);
    }
    return asked;
}

void StartUpSettings::Set_CodeFileToMDE() const
{
    const QString codeFile = Get_Codefile();
    const QString extension = codeFile.right(3).toUpper();
    const QString stem = codeFile.left(codeFile.size() - 3);
    // Always asked, so that a marker file is used up even when there is nothing to switch.
    const bool asked = Get_SetCodeFileToMDEYN();
    // Only a code file ending in MDB, in any case, is switched: "App.mdb" splits into "App." and
    // "mdb" and becomes "App.MDE". The new name goes into StartUp.Ini as the code file to start
    // and into CopyDown.Ini as File10, so that both name the same file.
    if (extension == QLatin1String("MDB") && asked) {
        const QString compiled = stem + QStringLiteral("MDE");
        Set_ParamINI(kParams, QStringLiteral("Codefile"), compiled);
        Set_ParamINI_CopyDown(QStringLiteral("FileList"), QStringLiteral("File10"), compiled);
    }
}

QString StartUpSettings::Get_InstallFile() const
{
    return Get_ParamINI_Params(QStringLiteral("InstallFile"));
}

QString StartUpSettings::Get_AccessRTURL() const
{
    return valueOrWrittenDefault(kParams, QStringLiteral("AccessRTURL"), QLatin1String(kDefaultAccessRTURL));
}

QString StartUpSettings::Getf_MSAccessExeFileRef() const
{
    return Getf_MSAccessExeFileRef_2();
}

// Finds the runner program: ExeFile first, then ExeFile1 to ExeFile15, taking the first that
// exists. If none does, the locator is asked and its answer stored in a free key, where the next
// start finds it.
QString StartUpSettings::Getf_MSAccessExeFileRef_2() const
{
    const QString exeFile = Get_ParamINI_Params(QStringLiteral("ExeFile"));
    if (m_files.File_Exists(exeFile))
        return exeFile;
    constexpr int kCandidates = 15;
    auto keyOf = [](int n) { return QStringLiteral("ExeFile%1").arg(n); };
    for (int n = 1; n <= kCandidates; ++n) {
        const QString candidate = Get_ParamINI_Params(keyOf(n));
        if (m_files.File_Exists(candidate))
            return candidate;
    }
    // The loop has already found that this file does not exist. A filled last key is returned all
    // the same, without asking the locator or overwriting a key; aaStartUp checks the file again
    // and reports it missing.
    const QString last = Get_ParamINI_Params(keyOf(kCandidates));
    if (!last.isEmpty())
        return last;

    QString freeKey = keyOf(kCandidates);
    // The search starts at 2, so ExeFile1 is never filled from here. With ExeFile2 and ExeFile3 in
    // use and ExeFile4 empty, the path goes into ExeFile4. ExeFile15 is known to be empty at this
    // point, so a free key exists.
    for (int n = 2; n <= kCandidates; ++n) {
        if (Get_ParamINI_Params(keyOf(n)).isEmpty()) {
            freeKey = keyOf(n);
            break;
        }
    }
    const QString found = Getf_AccessExeFolder();
    if (!found.isEmpty())
        Set_ParamINI(kParams, freeKey, found);
    // The warning does not stop the return. Empty text makes aaStartUp end with RunnerMissing,
    // while a path to a file that is not there is caught by its later check.
    if (!m_files.File_Exists(found))
        m_messages.ShowWarning(QStringLiteral("Access Exe File - ") + found +
                               QStringLiteral(" - does not exist! (Getf_MSAccessExeFileRef_2)"));
    return found;
}

// Without a locator the answer is empty, the same as when no runner is found.
QString StartUpSettings::Getf_AccessExeFolder() const
{
    return m_runnerLocator ? m_runnerLocator() : QString();
}

QString StartUpSettings::Get_User() const
{
    return startUpValue(kSecurity, QStringLiteral("User"));
}

QString StartUpSettings::Get_Pwd() const
{
    return startUpValue(kSecurity, QStringLiteral("Pwd"));
}

// A missing name is written to StartUp.Ini as "Admin". Get_BuiltInUser falls back on the same name
// but leaves the file alone.
QString StartUpSettings::Get_UserForVersionCheck() const
{
    return valueOrWrittenDefault(kSecurity, QStringLiteral("UserForVersionCheck"), QStringLiteral("Admin"));
}

QString StartUpSettings::Get_PwdForVersionCheck() const
{
    return valueOrWrittenDefault(kSecurity, QStringLiteral("PwdForVersionCheck"), QString());
}

QString StartUpSettings::Get_SystemMDPath() const
{
    return startUpValue(kSecurity, QStringLiteral("SystemMDPath"));
}

QString StartUpSettings::Get_SystemMD() const
{
    return startUpValue(kSecurity, QStringLiteral("SystemMD"));
}

QString StartUpSettings::Get_BuiltInUser() const
{
    const QString value = startUpValue(kSecurity, QStringLiteral("BuiltInUser"));
    return value.isEmpty() ? QStringLiteral("Admin") : value;
}

// Empty means the check is off, and IsAppRunning then takes no lock. The key is written even so,
// with an empty value.
bool StartUpSettings::Get_AppCheckYN() const
{
    return isYesAnyCase(valueOrWrittenDefault(kStartUp, QStringLiteral("AppCheck"), QString()));
}

QString StartUpSettings::Get_AppName() const
{
    return startUpValue(kStartUp, QStringLiteral("AppName"));
}

void StartUpSettings::Set_AppName(const QString &name) const
{
    Set_ParamINI(kStartUp, QStringLiteral("AppName"), name);
}

QString StartUpSettings::Get_SystemIniFile() const
{
    return valueOrWrittenDefault(kStartUp, QStringLiteral("SystemIniFile"), QStringLiteral("pexa.ini"));
}

bool StartUpSettings::Get_ExclusiveModeYN() const
{
    return isYesAnyCase(startUpValue(kStartUp, QStringLiteral("ExclusiveModeYN")));
}

// Empty means not yet decided: aaStartUp then asks OnLineUpdate and stores YES or NO through
// Set_OnLineYN, so later starts use the stored answer until the key is cleared.
QString StartUpSettings::Get_OnLineYN() const
{
    return startUpValue(kCopyDown, QStringLiteral("OnLineYN"));
}

void StartUpSettings::Set_OnLineYN(const QString &value) const
{
    Set_ParamINI(kCopyDown, QStringLiteral("OnLineYN"), value);
}

bool StartUpSettings::Get_ActivateCopyDownYN() const
{
    return isYesAnyCase(startUpValue(kCopyDown, QStringLiteral("ActivateCopyDown")));
}

// With yes, aaStartUp does not look for the hold file on the share at all.
bool StartUpSettings::Get_AutoReleaseYN() const
{
    return isYesAnyCase(valueOrWrittenDefault(kCopyDown, QStringLiteral("AutoReleaseYN"), QStringLiteral("NO")));
}

bool StartUpSettings::Get_DisplayCopyDownMsgYN() const
{
    return valueOrWrittenDefault(kCopyDown, QStringLiteral("DisplayCopyDownMsgYN"), kYes) == kYes;
}

int StartUpSettings::Get_CopyDownMethod() const
{
    const int method = wholeNumber(startUpValue(kCopyDown, QStringLiteral("CopyDownMethod")));
    // 0 is not passed on as a method: a value that rounds to 0, such as 0.4, selects method 1.
    return method == 0 ? 1 : method;
}

QString StartUpSettings::Get_TriggerFile() const
{
    return startUpValue(kCopyDown, QStringLiteral("TriggerFile"));
}

QString StartUpSettings::Get_IsUpToDateMethod() const
{
    const QString value = startUpValue(kCopyDown, QStringLiteral("IsUpToDateMethod"));
    return value.isEmpty() ? QStringLiteral("2") : value;
}

int StartUpSettings::Get_WaitSecs() const
{
    return wholeNumber(startUpValue(kCopyDown, QStringLiteral("WaitSecs")));
}

// An explicit 0 is kept here and in Get_DamagedAfterSecs, unlike in Get_ShareWaitSecs; only empty
// or non-numeric text brings in the default.
int StartUpSettings::Get_SettleSecs() const
{
    return secondsOr(startUpValue(kCopyDown, QStringLiteral("SettleSecs")), kDefaultSettleSecs);
}

int StartUpSettings::Get_DamagedAfterSecs() const
{
    return secondsOr(startUpValue(kCopyDown, QStringLiteral("DamagedAfterSecs")), kDefaultDamagedAfterSecs);
}

int StartUpSettings::Get_ShareWaitSecs() const
{
    bool number = false;
    const int seconds = startUpValue(kCopyDown, QStringLiteral("ShareWaitSecs")).trimmed().toInt(&number);
    // The wait must be at least one second, so "0" and "-5" give 30 just as empty text does.
    return number && seconds > 0 ? seconds : 30;
}

bool StartUpSettings::Get_PromptForOnLineUpdateYN() const
{
    return startUpValue(kCopyDown, QStringLiteral("PromptForOnLineUpdateYN")) == kYes;
}

QString StartUpSettings::Get_ReleaseYN() const
{
    return startUpValue(kCopyDown, QStringLiteral("ReleaseYN"));
}

void StartUpSettings::Set_ReleaseYN(const QString &value) const
{
    Set_ParamINI(kCopyDown, QStringLiteral("ReleaseYN"), value);
}

QString StartUpSettings::Get_Message(const QString &key) const
{
    return startUpValue(kMessages, key);
}

QString StartUpSettings::Get_SetUpProgram(const QString &key, const QString &defaultValue) const
{
    const QString value = startUpValue(kSetUp, key);
    return value.isEmpty() ? defaultValue : value;
}

// The number is put straight after the word: 10 reads the key File10, the one Set_CodeFileToMDE
// writes.
QString StartUpSettings::Get_CopyDownFile(int n) const
{
    return Get_ParamINI(QString(), QLatin1String(kCopyDownIni), QStringLiteral("FileList"),
                        QStringLiteral("File%1").arg(n));
}

QString StartUpSettings::Get_CopyDownFolder(int n) const
{
    return Get_ParamINI(QString(), QLatin1String(kCopyDownIni), QStringLiteral("FolderList"),
                        QStringLiteral("Folder%1").arg(n));
}

// Reads from the server folder and not the program folder. Get_SystemIniFile may first write its
// default name into the local StartUp.Ini.
QString StartUpSettings::systemIniValue(const QString &key) const
{
    return Get_ParamINI(Get_ServerSystemPath(), Get_SystemIniFile(), kParams, key);
}

// The Connect_Access_ key wins over the plain one. Name and folder are chosen separately, so
// Get_DataFileFull can join a folder from Connect_Access_Path with a name from DataFileName.
QString StartUpSettings::Get_DataFileName() const
{
    const QString name = systemIniValue(QStringLiteral("Connect_Access_File"));
    return name.isEmpty() ? systemIniValue(QStringLiteral("DataFileName")) : name;
}

QString StartUpSettings::Get_DataFilePath() const
{
    const QString path = systemIniValue(QStringLiteral("Connect_Access_Path"));
    return withSlash(path.isEmpty() ? systemIniValue(QStringLiteral("DataFilePath")) : path);
}

// Needs no separator, since the folder has been through withSlash. With no name configured the
// result is the folder alone.
QString StartUpSettings::Get_DataFileFull() const
{
    return Get_DataFilePath() + Get_DataFileName();
}

} // namespace zym
