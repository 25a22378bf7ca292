// Tests of the launcher's settings: every default, what is written back, the MDE switch, the runner search.
#include "tests/startup/LauncherTestSupport.h"

#include "platform/ini/IniFile.h"
#include "startup/StartUpSettings.h"

#include <QFile>

#include <functional>

namespace zym {
namespace {

using test::LauncherFixture;

// Checks the launcher's settings object against real ini files in the test's launcher and server
// folders. A test writes keys with setStartUp or setCopyDown, or leaves them out, then reads them
// through settings() and compares the result. Keys are often rewritten between two reads, so a
// getter has to see the latest text in the file and not a value it remembered. Some calls also
// change things, by storing a default, switching the code file or recording a found runner, and
// the tests then look at the files again. The fixture collects message boxes, so boxTexts() shows
// both that a failure was reported and that a success stayed silent.
class StartUpSettingsTest : public LauncherFixture {
protected:
    // The reference is const, so calls that change files, such as Set_CodeFileToMDE and the runner
    // search, must stay const methods to be usable here.
    const StartUpSettings &settings() { return context().settings(); }
};

// Turns a flag into text so that it fits the one QString column of expected values in DefaultCase.
// The lower case belongs to the test alone; the stored defaults are written "YES" and "NO".
QString yesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

// One row of the defaults table: where the key lives, how to read it, what an empty key reads as,
// and whether the default ends up in the file.
struct DefaultCase {
    const char *section;
    const char *key;
    // A callable rather than a method pointer, because the getters return bool, int or QString and
    // the row has to turn each result into text.
    std::function<QString(const StartUpSettings &)> get;
    QString expected;
    // No value means the getter must leave the file alone. That differs from an empty string,
    // which means the key must be created with nothing in it.
    std::optional<QString> writtenBack; // the value stored when the key was empty
};

TEST_F(StartUpSettingsTest, DefaultsOfEmptyAndMissingKeys)
{
    // What is read and what is stored can differ: AppCheck reads as "no" but stores an empty
    // string, while AutoReleaseYN reads as "no" and stores "NO". OnLineYN and ReleaseYN are read
    // as text, so their default is an empty string and not "no".
    const QList<DefaultCase> cases{
        {"Params", "DebugModeYN", [](const StartUpSettings &s) { return yesNo(s.Get_DebugModeYN()); }, "no", {}},
        {"Params", "SuppressErrorMsgs", [](const StartUpSettings &s) { return yesNo(s.Get_SuppressErrorMsgs()); }, "no", {}},
        {"Params", "Codefile", [](const StartUpSettings &s) { return s.Get_Codefile(); }, "", {}},
        {"Params", "Tempfile", [](const StartUpSettings &s) { return s.Get_Tempfile(); }, "WendTemp.db", {}},
        {"Params", "fUseAccessExeYN", [](const StartUpSettings &s) { return yesNo(s.Get_fUseAccessExeYN()); }, "yes", {}},
        {"Params", "SetCodeFileToMDEYN", [](const StartUpSettings &s) { return yesNo(s.Get_SetCodeFileToMDEYN()); }, "no", {}},
        {"Params", "InstallFile", [](const StartUpSettings &s) { return s.Get_InstallFile(); }, "", {}},
        {"Params", "AccessRTURL", [](const StartUpSettings &s) { return s.Get_AccessRTURL(); },
         QString::fromLatin1(StartUpSettings::kDefaultAccessRTURL), QString::fromLatin1(StartUpSettings::kDefaultAccessRTURL)},
        {"Paths", "LocalPath", [](const StartUpSettings &s) { return s.Get_LocalPath(); }, "", {}},
        {"Paths", "CodePath", [](const StartUpSettings &s) { return s.Get_CodePath(); }, "", {}},
        {"Security", "User", [](const StartUpSettings &s) { return s.Get_User(); }, "", {}},
        {"Security", "Pwd", [](const StartUpSettings &s) { return s.Get_Pwd(); }, "", {}},
        {"Security", "UserForVersionCheck", [](const StartUpSettings &s) { return s.Get_UserForVersionCheck(); }, "Admin", "Admin"},
        {"Security", "PwdForVersionCheck", [](const StartUpSettings &s) { return s.Get_PwdForVersionCheck(); }, "", ""},
        {"Security", "SystemMDPath", [](const StartUpSettings &s) { return s.Get_SystemMDPath(); }, "", {}},
        {"Security", "SystemMD", [](const StartUpSettings &s) { return s.Get_SystemMD(); }, "", {}},
        {"Security", "BuiltInUser", [](const StartUpSettings &s) { return s.Get_BuiltInUser(); }, "Admin", {}},
        {"StartUp", "AppCheck", [](const StartUpSettings &s) { return yesNo(s.Get_AppCheckYN()); }, "no", ""},
        {"StartUp", "AppName", [](const StartUpSettings &s) { return s.Get_AppName(); }, "", {}},
        {"StartUp", "SystemIniFile", [](const StartUpSettings &s) { return s.Get_SystemIniFile(); }, "pexa.ini", "pexa.ini"},
        {"StartUp", "ExclusiveModeYN", [](const StartUpSettings &s) { return yesNo(s.Get_ExclusiveModeYN()); }, "no", {}},
        {"CopyDown", "OnLineYN", [](const StartUpSettings &s) { return s.Get_OnLineYN(); }, "", {}},
        {"CopyDown", "ActivateCopyDown", [](const StartUpSettings &s) { return yesNo(s.Get_ActivateCopyDownYN()); }, "no", {}},
        {"CopyDown", "AutoReleaseYN", [](const StartUpSettings &s) { return yesNo(s.Get_AutoReleaseYN()); }, "no", "NO"},
        {"CopyDown", "DisplayCopyDownMsgYN", [](const StartUpSettings &s) { return yesNo(s.Get_DisplayCopyDownMsgYN()); }, "yes", "YES"},
        {"CopyDown", "CopyDownMethod", [](const StartUpSettings &s) { return QString::number(s.Get_CopyDownMethod()); }, "1", {}},
        {"CopyDown", "TriggerFile", [](const StartUpSettings &s) { return s.Get_TriggerFile(); }, "", {}},
        {"CopyDown", "IsUpToDateMethod", [](const StartUpSettings &s) { return s.Get_IsUpToDateMethod(); }, "2", {}},
        {"CopyDown", "WaitSecs", [](const StartUpSettings &s) { return QString::number(s.Get_WaitSecs()); }, "0", {}},
        {"CopyDown", "SettleSecs", [](const StartUpSettings &s) { return QString::number(s.Get_SettleSecs()); }, "5", {}},
        {"CopyDown", "DamagedAfterSecs", [](const StartUpSettings &s) { return QString::number(s.Get_DamagedAfterSecs()); }, "3600", {}},
        {"CopyDown", "PromptForOnLineUpdateYN", [](const StartUpSettings &s) { return yesNo(s.Get_PromptForOnLineUpdateYN()); }, "no", {}},
        {"CopyDown", "ReleaseYN", [](const StartUpSettings &s) { return s.Get_ReleaseYN(); }, "", {}},
        {"Messages", "msgCodeFileToBeCopiedDown", [](const StartUpSettings &s) { return s.Get_Message(QStringLiteral("msgCodeFileToBeCopiedDown")); }, "", {}},
        {"Messages", "msgInstallationComplete", [](const StartUpSettings &s) { return s.Get_Message(QStringLiteral("msgInstallationComplete")); }, "", {}},
        {"Messages", "msgInstallationFailed", [](const StartUpSettings &s) { return s.Get_Message(QStringLiteral("msgInstallationFailed")); }, "", {}},
    };
    // Missing file, then a key written with blanks only: both give the default.
    for (const bool blankKey : {false, true}) {
        for (const DefaultCase &c : cases) {
            const QString section = QString::fromLatin1(c.section);
            const QString key = QString::fromLatin1(c.key);
            // Deleted before every row, since an earlier row may have stored its default and so
            // created the file. The blank key, when wanted, must therefore be written after this
            // line.
            QFile::remove(launcherFolder() + QStringLiteral("StartUp.Ini"));
            if (blankKey)
                setStartUp(section, key, QStringLiteral("   "));
            EXPECT_EQ(c.get(settings()), c.expected) << c.section << "/" << c.key << " blank=" << blankKey;
            if (c.writtenBack) {
                // Presence is checked apart from the value because some rows, such as
                // PwdForVersionCheck, store an empty string.
                EXPECT_TRUE(startUpHasKey(section, key)) << c.key;
                EXPECT_EQ(startUpValue(section, key), *c.writtenBack) << c.key;
            } else {
                // The key may exist only if the test itself wrote it: absent in the first pass,
                // still there in the blank one.
                EXPECT_EQ(startUpHasKey(section, key), blankKey) << c.key << " must not be written";
            }
        }
    }
}

// A settings file beyond the bounds of one is refused: its settings read as missing, and the
// refusal, naming the file, is shown once however many settings are read.
TEST_F(StartUpSettingsTest, ASettingsFileBeyondTheBoundsIsRefusedOnceNamingIt)
{
    const QString path = launcherFolder() + QStringLiteral("StartUp.Ini");
    // A well-formed key goes in first. When it later reads as empty, that shows the whole file was
    // refused and not just the long line skipped.
    setStartUp(QStringLiteral("Params"), QStringLiteral("AppName"), QStringLiteral("Velto"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // With the leading "; " the line is two characters longer than kMaxLineLength. It has the form
    // of a comment, so its length counts even though it holds no setting.
    file.write("; " + QByteArray(IniFile::kMaxLineLength, 'x') + "\n");
    // Closing flushes the buffered line to disk; before that the settings could still read the
    // file without it.
    file.close();
    EXPECT_EQ(settings().Get_ParamINI_Params(QStringLiteral("AppName")), QString());
    // A second read of the refused file, which would add a second box if the refusal were reported
    // on each read.
    EXPECT_EQ(settings().Get_ParamINI_Params(QStringLiteral("ExeFile")), QString());
    // An ASSERT, because front() below must not be called on an empty list.
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(boxTexts().front().startsWith(QStringLiteral("The settings file \"") + path + QStringLiteral("\" is refused: line ")))
        << boxTexts().front().toStdString();
}

TEST_F(StartUpSettingsTest, YesFlagsAndTheirLetterCase)
{
    struct FlagCase {
        const char *section;
        const char *key;
        std::function<bool(const StartUpSettings &)> get;
        // True where "Yes" counts as well as "YES"; false where the flag is on only in capitals.
        bool anyCase;
    };
    const QList<FlagCase> cases{
        {"Params", "fUseAccessExeYN", [](const StartUpSettings &s) { return s.Get_fUseAccessExeYN(); }, true},
        {"StartUp", "AppCheck", [](const StartUpSettings &s) { return s.Get_AppCheckYN(); }, true},
        {"CopyDown", "AutoReleaseYN", [](const StartUpSettings &s) { return s.Get_AutoReleaseYN(); }, true},
        {"StartUp", "ExclusiveModeYN", [](const StartUpSettings &s) { return s.Get_ExclusiveModeYN(); }, true},
        {"Copydown", "ActivateCopyDown", [](const StartUpSettings &s) { return s.Get_ActivateCopyDownYN(); }, true},
        {"Params", "SuppressErrorMsgs", [](const StartUpSettings &s) { return s.Get_SuppressErrorMsgs(); }, true},
        {"Params", "DebugModeYN", [](const StartUpSettings &s) { return s.Get_DebugModeYN(); }, false},
        {"CopyDown", "DisplayCopyDownMsgYN", [](const StartUpSettings &s) { return s.Get_DisplayCopyDownMsgYN(); }, false},
        {"CopyDown", "PromptForOnLineUpdateYN", [](const StartUpSettings &s) { return s.Get_PromptForOnLineUpdateYN(); }, false},
    };
    for (const FlagCase &c : cases) {
        const QString section = QString::fromLatin1(c.section);
        const QString key = QString::fromLatin1(c.key);
        setStartUp(section, key, QStringLiteral("YES"));
        EXPECT_TRUE(c.get(settings())) << c.key;
        setStartUp(section, key, QStringLiteral("Yes"));
        EXPECT_EQ(c.get(settings()), c.anyCase) << c.key;
        // "NO" matters most for flags that default to yes, such as fUseAccessExeYN: it shows that
        // a filled key overrides the default. Likewise "Yes" in DisplayCopyDownMsgYN gives false,
        // although an empty key there gives true.
        setStartUp(section, key, QStringLiteral("NO"));
        EXPECT_FALSE(c.get(settings())) << c.key;
    }
}

TEST_F(StartUpSettingsTest, NumbersOfTheCopyDownSection)
{
    // Blanks around the number are ignored, and both "0" and "two" fall back to method 1.
    const QList<std::pair<QString, int>> methods{{"2", 2}, {"3", 3}, {"4", 4}, {"0", 1}, {"two", 1}, {" 2 ", 2}};
    for (const auto &[text, method] : methods) {
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), text);
        EXPECT_EQ(settings().Get_CopyDownMethod(), method) << text.toStdString();
    }
    // WaitSecs takes the leading digits, so "12 seconds" gives 12, and text without any gives 0.
    const QList<std::pair<QString, int>> waits{{"5", 5}, {"x", 0}, {"12 seconds", 12}};
    for (const auto &[text, seconds] : waits) {
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("WaitSecs"), text);
        EXPECT_EQ(settings().Get_WaitSecs(), seconds) << text.toStdString();
    }
    // SettleSecs is stricter than WaitSecs: the whole text must be a number, so "12 seconds" gives
    // the default 5 and not 12. A negative number is a number, but is raised to 0. A written 0
    // stays 0 and is not taken for a missing value.
    const QList<std::pair<QString, int>> settles{{"0", 0}, {"300", 300}, {" 7 ", 7}, {"-3", 0}, {"x", 5}, {"12 seconds", 5}};
    for (const auto &[text, seconds] : settles) {
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), text);
        EXPECT_EQ(settings().Get_SettleSecs(), seconds) << text.toStdString();
    }
    // The same treatment as SettleSecs with another default: "-3" becomes 0, while "x" becomes
    // 3600.
    const QList<std::pair<QString, int>> damaged{{"0", 0}, {"120", 120}, {"-3", 0}, {"x", 3600}};
    for (const auto &[text, seconds] : damaged) {
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("DamagedAfterSecs"), text);
        EXPECT_EQ(settings().Get_DamagedAfterSecs(), seconds) << text.toStdString();
    }
}

TEST_F(StartUpSettingsTest, ServerFolderDefaultsToTheFolderAboveTheLauncher)
{
    EXPECT_EQ(settings().Get_ServerSystemPath(), root());
    // With no server path set, this getter uses the caller's fallback and not the folder above the
    // launcher, and adds the closing slash to it.
    EXPECT_EQ(settings().Get_ServerPathSlash(QStringLiteral("/fallback")), QStringLiteral("/fallback/"));
    setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), QStringLiteral("/srv/app"));
    EXPECT_EQ(settings().Get_ServerSystemPath(), QStringLiteral("/srv/app/"));
    // The raw getter returns the text as stored, without the slash that the other two add.
    EXPECT_EQ(settings().Get_ServerSystemPathRaw(), QStringLiteral("/srv/app"));
    EXPECT_EQ(settings().Get_ServerPathSlash(QStringLiteral("/fallback")), QStringLiteral("/srv/app/"));
    setStartUp(QStringLiteral("Paths"), QStringLiteral("LocalPath"), QStringLiteral("/home/u/app"));
    // A filled LocalPath gains a slash, but an empty one stays empty, as the defaults table
    // expects, so that "not set" never turns into the root folder "/".
    EXPECT_EQ(settings().Get_LocalPath(), QStringLiteral("/home/u/app/"));
}

TEST_F(StartUpSettingsTest, LongValuesAreCutTo254Characters)
{
    // 300 characters go in and 254 come back, so a longer path or name in the ini file reaches its
    // user shortened.
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QString(300, QLatin1Char('a')));
    EXPECT_EQ(settings().Get_Codefile().size(), 254);
}

TEST_F(StartUpSettingsTest, FirstLineOfATextFile)
{
    const QString file = test::writeText(serverFolder() + QStringLiteral("VersionNo.txt"), "2.10\r\nsecond\r\n");
    // Neither the carriage return of the Windows line ending nor the second line may end up in the
    // result.
    EXPECT_EQ(settings().Get_ParamTXT(file), QStringLiteral("2.10"));
    // Checked before the failing read, so that the single box counted below can only come from the
    // missing file.
    EXPECT_TRUE(boxTexts().isEmpty());
    // A missing file gives an empty string, which a caller can't tell from an empty first line;
    // the box and the beep carry the difference.
    EXPECT_EQ(settings().Get_ParamTXT(serverFolder() + QStringLiteral("missing.txt")), QString());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(boxTexts().front(), QStringLiteral("File Open Failure on ") + serverFolder() + QStringLiteral("missing.txt!"));
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Beep).size(), 1u);
}

TEST_F(StartUpSettingsTest, MdeSwitchByMarkerFileHappensOnce)
{
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QStringLiteral("Sales.mdb"));
    // The marker is empty: its presence alone asks for the switch.
    const QString marker = test::writeText(launcherFolder() + QStringLiteral("SetToMDE.txt"), "");
    settings().Set_CodeFileToMDE();
    EXPECT_EQ(settings().Get_Codefile(), QStringLiteral("Sales.MDE"));
    // The switch also puts the new name into File10 of the copy-down list, so the list and
    // Codefile name the same file.
    EXPECT_EQ(settings().Get_CopyDownFile(10), QStringLiteral("Sales.MDE"));
    EXPECT_FALSE(QFile::exists(marker));

    // The next start sees MDE already and changes nothing.
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File10"), QStringLiteral("kept"));
    // File10 now holds another text, so a repeated switch would show by overwriting "kept" with
    // "Sales.MDE".
    settings().Set_CodeFileToMDE();
    EXPECT_EQ(settings().Get_Codefile(), QStringLiteral("Sales.MDE"));
    EXPECT_EQ(settings().Get_CopyDownFile(10), QStringLiteral("kept"));
}

TEST_F(StartUpSettingsTest, MdeSwitchBySettingNeedsExactlyTrue)
{
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QStringLiteral("App.mdb"));
    // This key follows a rule of its own: it wants "True" in exactly this spelling, unlike the YES
    // flags, and "true" leaves App.mdb in place.
    setStartUp(QStringLiteral("Params"), QStringLiteral("SetCodeFileToMDEYN"), QStringLiteral("true"));
    settings().Set_CodeFileToMDE();
    EXPECT_EQ(settings().Get_Codefile(), QStringLiteral("App.mdb"));
    setStartUp(QStringLiteral("Params"), QStringLiteral("SetCodeFileToMDEYN"), QStringLiteral("True"));
    settings().Set_CodeFileToMDE();
    EXPECT_EQ(settings().Get_Codefile(), QStringLiteral("App.MDE"));
}

TEST_F(StartUpSettingsTest, MarkerIsUsedUpEvenWithNothingToSwitch)
{
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QStringLiteral("App.db"));
    const QString marker = test::writeText(launcherFolder() + QStringLiteral("SetToMDE.txt"), "");
    settings().Set_CodeFileToMDE();
    // The marker goes although App.db is not switched. Left behind, it would act on a later start,
    // once Codefile named an .mdb file.
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_EQ(settings().Get_Codefile(), QStringLiteral("App.db"));
}

TEST_F(StartUpSettingsTest, RunnerSearchTakesTheFirstExistingCandidate)
{
    const QString runner = test::writeText(root() + QStringLiteral("bin/runner"), "");
    setStartUp(QStringLiteral("Params"), QStringLiteral("ExeFile"), root() + QStringLiteral("missing"));
    setStartUp(QStringLiteral("Params"), QStringLiteral("ExeFile2"), root() + QStringLiteral("missing2"));
    // ExeFile and ExeFile2 name files that don't exist and keys 3 to 6 are unset, so the search
    // has to pass over both kinds of gap to reach ExeFile7.
    setStartUp(QStringLiteral("Params"), QStringLiteral("ExeFile7"), runner);
    EXPECT_EQ(settings().Getf_MSAccessExeFileRef(), runner);
    setStartUp(QStringLiteral("Params"), QStringLiteral("ExeFile"), runner);
    EXPECT_EQ(settings().Getf_MSAccessExeFileRef(), runner);
    // Candidates that are passed over raise no box as long as a later one is found.
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(StartUpSettingsTest, FoundRunnerIsStoredInTheFirstEmptyKeyFromExeFile2)
{
    const QString runner = test::writeText(root() + QStringLiteral("bin/runner"), "");
    // Supplies a runner that no key names, so the search can succeed only through the locator.
    m_runnerLocator = [runner] { return runner; };
    for (int n = 1; n <= 3; ++n)
        setStartUp(QStringLiteral("Params"), QStringLiteral("ExeFile%1").arg(n), root() + QStringLiteral("gone%1").arg(n));
    EXPECT_EQ(settings().Getf_MSAccessExeFileRef(), runner);
    // Keys 2 and 3 are filled, though their files are gone, so ExeFile4 is the first empty one.
    // Stale entries are kept and not overwritten.
    EXPECT_EQ(startUpValue(QStringLiteral("Params"), QStringLiteral("ExeFile4")), runner);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(StartUpSettingsTest, NoRunnerAnywhereWarnsAndGivesEmpty)
{
    EXPECT_EQ(settings().Getf_MSAccessExeFileRef(), QString());
    ASSERT_EQ(boxTexts().size(), 1);
    // Nothing stands between the two dashes because no candidate was left to name.
    EXPECT_EQ(boxTexts().front(), QStringLiteral("Access Exe File -  - does not exist! (Getf_MSAccessExeFileRef_2)"));
    // A failed search must not store an empty result as if it were a runner.
    EXPECT_FALSE(startUpHasKey(QStringLiteral("Params"), QStringLiteral("ExeFile2")));
}

TEST_F(StartUpSettingsTest, LastCandidateIsReturnedUncheckedWhenFilled)
{
    setStartUp(QStringLiteral("Params"), QStringLiteral("ExeFile15"), QStringLiteral("/nowhere/runner"));
    // The path comes back although no such file exists, and without a warning, so a filled result
    // from this search does not prove that the runner is there.
    EXPECT_EQ(settings().Getf_MSAccessExeFileRef(), QStringLiteral("/nowhere/runner"));
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(StartUpSettingsTest, DataFileFromTheSystemIni)
{
    // The system ini is looked up in the server folder, so this path and the file name below must
    // together match the file that systemIni writes.
    setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), serverFolder());
    setStartUp(QStringLiteral("StartUp"), QStringLiteral("SystemIniFile"), QStringLiteral("app.ini"));
    IniFile systemIni(serverFolder() + QStringLiteral("app.ini"));
    ASSERT_TRUE(systemIni.write(QStringLiteral("Params"), QStringLiteral("DataFileName"), QStringLiteral("old.db")).ok());
    ASSERT_TRUE(systemIni.write(QStringLiteral("Params"), QStringLiteral("DataFilePath"), QStringLiteral("/data/old")).ok());
    // The stored folder has no closing slash, so the getter has to add one when joining it to the
    // file name.
    EXPECT_EQ(settings().Get_DataFileFull(), QStringLiteral("/data/old/old.db"));
    ASSERT_TRUE(systemIni.write(QStringLiteral("Params"), QStringLiteral("Connect_Access_File"), QStringLiteral("App.db")).ok());
    ASSERT_TRUE(systemIni.write(QStringLiteral("Params"), QStringLiteral("Connect_Access_Path"), QStringLiteral("/data/app/")).ok());
    // Once filled, the Connect_Access pair wins over DataFileName and DataFilePath, which are
    // still in the file. Its folder already ends in a slash, which must not be doubled.
    EXPECT_EQ(settings().Get_DataFileFull(), QStringLiteral("/data/app/App.db"));
}

TEST_F(StartUpSettingsTest, CopyDownListsComeFromCopyDownIni)
{
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File30"), QStringLiteral("last.txt"));
    setCopyDown(QStringLiteral("FolderList"), QStringLiteral("Folder15"), QStringLiteral("Forms"));
    EXPECT_EQ(settings().Get_CopyDownFile(30), QStringLiteral("last.txt"));
    EXPECT_EQ(settings().Get_CopyDownFolder(15), QStringLiteral("Forms"));
    // The numbering may have gaps: File30 is filled while File1 is not, and an unset entry reads
    // as empty. Code that walks the list can't stop at the first empty one.
    EXPECT_EQ(settings().Get_CopyDownFile(1), QString());
}

} // namespace
} // namespace zym
