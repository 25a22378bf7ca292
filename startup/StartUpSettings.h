// StartUpSettings: "StartUp.Ini", "CopyDown.Ini" and the application's system INI, one getter per setting.
#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace zym {

class LauncherFiles;
class LauncherMessages;

// The launcher's whole configuration. Every getter reads the file again, so a default that one
// getter writes back is what the next call sees. Section and key names are matched without case
// ("CopyDown" and "Copydown" are one section). A key that is missing and a key whose value is
// empty or blank are the same to every getter: its default applies. Settings that name folders
// give them with a trailing "/".
class StartUpSettings {
public:
    // Finds the database runner's program file when no ExeFile key names an existing one; empty
    // when it cannot tell. The program has none: no installed runner announces itself.
    using RunnerLocator = std::function<QString()>;

    static constexpr const char *kStartUpIni = "StartUp.Ini";
    static constexpr const char *kCopyDownIni = "CopyDown.Ini";
    static constexpr const char *kSetToMdeMarker = "SetToMDE.txt";
    // The default of AccessRTURL: the page from which the runner is downloaded.
    static constexpr const char *kDefaultAccessRTURL = "https://www.velto.example/runtime";
    static constexpr int kCopyDownFileKeys = 30;
    static constexpr int kCopyDownFolderKeys = 15;
    // The most a text file of a line or two (a version file, a trigger file) that the launcher
    // reads may hold: one larger is not such a file, and is not read.
    static constexpr qint64 kMostTextFileBytes = 64 * 1024;

    StartUpSettings(const LauncherMessages &messages, const LauncherFiles &files,
                    RunnerLocator runnerLocator = {});

    // INI access. An empty folder is the program folder, an empty file "StartUp.Ini"; the path is
    // the folder and the file joined as they stand. The value is trimmed and at most 254 characters.
    QString Get_ParamINI(const QString &folder, const QString &file, const QString &section, const QString &key) const;
    // Writes into "StartUp.Ini" / "CopyDown.Ini" in the program folder. A failed write changes
    // nothing and is not reported: the defaults are written back only for the reader's convenience.
    void Set_ParamINI(const QString &section, const QString &key, const QString &value) const;
    void Set_ParamINI_CopyDown(const QString &section, const QString &key, const QString &value) const;
    static QString Get_ParamINIFileName();
    QString Get_ParamINIFilePath(const QString &file) const;
    QString Get_ParamINI_Params(const QString &key) const;
    // A value of "StartUp.Ini".
    QString startUpValue(const QString &section, const QString &key) const;
    // The first line of a text file. A file that cannot be opened gives a beep, the box
    // "File Open Failure on " + path + "!" and an empty text; one larger than kMostTextFileBytes
    // is not read, and the box says so.
    QString Get_ParamTXT(const QString &filePath) const;

    // [Paths]
    // ServerSystemPath, else the folder above the program folder; with a trailing "/".
    QString Get_ServerSystemPath() const;
    QString Get_ServerSystemPathRaw() const;
    // ServerSystemPath, else the fallback, with a trailing "/" when not empty.
    QString Get_ServerPathSlash(const QString &fallback) const;
    // LocalPath with a trailing "/" when not empty.
    QString Get_LocalPath() const;
    QString Get_CodePath() const;

    // [Params]
    bool Get_DebugModeYN() const;         // exactly "YES"
    bool Get_SuppressErrorMsgs() const;   // "YES" in any case
    QString Get_Codefile() const;
    QString Get_Tempfile() const;         // default "WendTemp.db"
    bool Get_fUseAccessExeYN() const;     // default "YES"
    bool Get_SetCodeFileToMDEYN() const;  // exactly "True", or the marker file (which is deleted)
    void Set_CodeFileToMDE() const;
    QString Get_InstallFile() const;
    QString Get_AccessRTURL() const;      // default written back
    // The runner's program file: ExeFile, then ExeFile1 to ExeFile15, then the locator's find.
    QString Getf_MSAccessExeFileRef() const;
    QString Getf_MSAccessExeFileRef_2() const;
    // The runner found by the locator, or empty.
    QString Getf_AccessExeFolder() const;

    // [Security]
    QString Get_User() const;
    QString Get_Pwd() const; // as stored
    QString Get_UserForVersionCheck() const; // default "Admin", written back
    QString Get_PwdForVersionCheck() const;  // default empty, written back
    QString Get_SystemMDPath() const;
    QString Get_SystemMD() const;
    // The runner's own built-in user, for whom no user switch is written; default "Admin".
    QString Get_BuiltInUser() const;

    // [StartUp]
    bool Get_AppCheckYN() const; // default empty (off), written back
    QString Get_AppName() const;
    void Set_AppName(const QString &name) const;
    QString Get_SystemIniFile() const; // default "pexa.ini", written back
    bool Get_ExclusiveModeYN() const;

    // [CopyDown]
    QString Get_OnLineYN() const; // as stored
    void Set_OnLineYN(const QString &value) const;
    bool Get_ActivateCopyDownYN() const;
    bool Get_AutoReleaseYN() const;         // default "NO", written back
    bool Get_DisplayCopyDownMsgYN() const;  // default "YES", written back; on only for exactly "YES"
    int Get_CopyDownMethod() const;         // numeric value; 0 (also for no number) means 1
    QString Get_TriggerFile() const;
    QString Get_IsUpToDateMethod() const;   // default "2"
    int Get_WaitSecs() const;               // whole number; 0 when empty or no number
    // How long a file on the server must have stood unchanged before it is copied down, in
    // seconds: a whole number, 0 or more; kDefaultSettleSecs when empty or no number (not written
    // back). A start that finds a release it has not seen stand so long watches it for the rest of
    // that time, so this is what the first start after a release may take longer.
    static constexpr int kDefaultSettleSecs = 5;
    int Get_SettleSecs() const;
    // How long a set of files on the server that is not whole (cut short, a part of it not yet
    // written) must have stood unchanged, as this computer has seen it, before it is taken for
    // damaged rather than for a copy still being written, in seconds: a whole number, 0 or more;
    // kDefaultDamagedAfterSecs when empty or no number (not written back). Until then each start
    // holds it back with a line in the log; after it, each start says it cannot be copied down.
    static constexpr int kDefaultDamagedAfterSecs = 3600;
    int Get_DamagedAfterSecs() const;
    // How long a call on the server folder is waited for while it shows no progress, in seconds: a
    // whole number above 0; 30 when empty, 0 or no number (not written back). Past it the share
    // counts as not answering, and the local program starts as it is.
    int Get_ShareWaitSecs() const;
    bool Get_PromptForOnLineUpdateYN() const; // exactly "YES"
    QString Get_ReleaseYN() const;
    void Set_ReleaseYN(const QString &value) const;

    // [Messages]
    QString Get_Message(const QString &key) const;

    // [SetUp]: the set-up programs of the admin and set-up windows, relative to the server folder.
    QString Get_SetUpProgram(const QString &key, const QString &defaultValue) const;

    // "CopyDown.Ini": [FileList] FileN and [FolderList] FolderN.
    QString Get_CopyDownFile(int n) const;
    QString Get_CopyDownFolder(int n) const;

    // The application's system INI in the server folder.
    QString Get_DataFileName() const;
    QString Get_DataFilePath() const; // with a trailing "/" when not empty
    QString Get_DataFileFull() const;

private:
    QString programFolder() const;
    // The value, or the default written back when the value is empty.
    QString valueOrWrittenDefault(const QString &section, const QString &key, const QString &defaultValue) const;
    QString systemIniValue(const QString &key) const;

    const LauncherMessages &m_messages;
    const LauncherFiles &m_files;
    RunnerLocator m_runnerLocator;
    // The settings files whose refusal (IniFile::check) has been shown.
    mutable QSet<QString> m_refusalsShown;
};

} // namespace zym
