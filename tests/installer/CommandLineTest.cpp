// Tests of the installer's command line: its tokens, the order of the commands, the menu, and AUTO runs.
#include "installer/CommandLine.h"

#include "installer/Downloader.h"
#include "installer/InstallerCommands.h"
#include "installer/InstallerSettings.h"
#include "installer/MessageList.h"
#include "platform/ini/IniFile.h"
#include "tests/installer/InstallerTestKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QWidget>

using namespace zym::installer;
using zym::test::folderSnapshot;
using zym::test::InstallerTestKit;
using zym::test::ScopedScriptedUi;
using zym::test::str;
using zym::test::TempFolder;

namespace {

// Records the commands in the order they are started.
class RecordingCommands : public InstallerCommands {
public:
    // Each test passes an ini path inside its own temporary folder, so what one test writes there
    // cannot reach another.
    explicit RecordingCommands(const QString &iniPath) : m_settings(iniPath) {}

    InstallerSettings &settings() override { return m_settings; }
    // The flag is only stored. The order test later compares it with what parse() finds in the
    // same line, which proves that the dispatcher passes debug mode on.
    void setDebugMode(bool on) override { debug = on; }
    bool Wend_Download_VersionFile() override { return call(QStringLiteral("version")); }
    // Both arguments go into the recorded text as "named:remote>local", so a swapped or altered
    // name makes the comparison fail. A plain "named" entry would hide that.
    bool Download_NamedFile(const QString &remoteName, const QString &localName) override
    {
        return call(QStringLiteral("named:") + remoteName + QLatin1Char('>') + localName);
    }
    bool Download_Install() override { return call(QStringLiteral("install")); }

    bool debug = false;
    QStringList calls;
    // An entry has to equal the recorded text exactly. For a named file that includes the prefix
    // and both names, otherwise the call succeeds.
    QStringList failing; // the calls that report a failure

private:
    // The call is recorded before its result is looked up, so a command that is set to fail still
    // appears in calls. With an empty failing list each call reports success.
    bool call(const QString &name)
    {
        calls.append(name);
        return !failing.contains(name);
    }

    InstallerSettings m_settings;
};

// AUTO counts only at the start of the line, DEBUG also further on, and neither depends on upper
// or lower case. So "auto_download_debug" sets both flags, while "DOWNLOAD AUTO" and
// "xAUTO_DOWNLOAD" set none.
TEST(InstallerCommandLine, Flags)
{
    const struct {
        const char *line;
        bool debug;
        bool unattended;
    } cases[] = {
        {"", false, false},
        {"AUTO_GETVERSIONFILE", false, true},
        {"auto_download_debug", true, true},
        {"DOWNLOAD AUTO", false, false},
        {"xAUTO_DOWNLOAD", false, false},
        {"Debug", true, false},
    };
    for (const auto &c : cases) {
        const CommandLine parsed = CommandLine::parse(QString::fromLatin1(c.line));
        EXPECT_EQ(parsed.debug(), c.debug) << c.line;
        EXPECT_EQ(parsed.unattended(), c.unattended) << c.line;
    }
}

// The line selects commands but does not order them. The last case asks for Excel, download and
// version file, and the calls still come as version, named file, install. Without a leading AUTO
// the menu opens and no command runs. Where both data analysis files are asked for, only the Excel
// one is fetched.
TEST(InstallerCommandLine, CommandsRunInTheirFixedOrder)
{
    const struct {
        const char *line;
        DispatchOutcome outcome;
        QStringList calls;
        // The whole list of boxes is compared, so an empty list here also demands that nothing was
        // shown.
        QStringList boxes;
    } cases[] = {
        {"", DispatchOutcome::MenuShown, {"menu"}, {}},
        {"download", DispatchOutcome::MenuShown, {"menu"}, {}},
        {"GETVERSIONFILE", DispatchOutcome::MenuShown, {"menu"}, {}},
        {"DEBUG", DispatchOutcome::MenuShown, {"menu"}, {"DEBUG MODE!"}},
        {"auto_download", DispatchOutcome::Ended, {"install"}, {}},
        {"AUTO_DOWNLOAD_GETVERSIONFILE", DispatchOutcome::Ended, {"version", "install"}, {}},
        {"AUTO", DispatchOutcome::Ended, {}, {"Nothing to do!!"}},
        {"AUTO PLEASE UPDATE", DispatchOutcome::Ended, {}, {"Nothing to do!!"}},
        {"AUTO_GET_DATAANALYSISFILE_ACCESS_GET_DATAANALYSISFILE_EXCEL",
         DispatchOutcome::Ended,
         {"named:WendDataAnalysis.xls>WendDataAnalysis.xls"},
         {}},
        {"AUTO_GET_DATAANALYSISFILE_ACCESS",
         DispatchOutcome::Ended,
         {"named:WendDataAnalysis.mdb>WendDataAnalysis.mdb"},
         {}},
        {"AUTO_DOWNLOAD_DEBUG", DispatchOutcome::Ended, {"install"}, {"DEBUG MODE!"}},
        {"AUTO_GET_DATAANALYSISFILE_EXCEL_DOWNLOAD_GETVERSIONFILE",
         DispatchOutcome::Ended,
         {"version", "named:WendDataAnalysis.xls>WendDataAnalysis.xls", "install"},
         {}},
    };
    for (const auto &c : cases) {
        // Folder, scripted boxes and recorder are new for each case, since calls and messages
        // would otherwise add up from one case to the next.
        TempFolder temp;
        ScopedScriptedUi boxes;
        RecordingCommands commands(temp.filePath(QStringLiteral("Installer.ini")));
        // The menu callback writes into the same list as the commands. One comparison then shows
        // both that the menu opened and that no command ran before or after it.
        const DispatchOutcome outcome = Process_CommandLine(QString::fromLatin1(c.line), commands,
                                                            [&commands] { commands.calls.append(QStringLiteral("menu")); });
        EXPECT_EQ(outcome, c.outcome) << c.line;
        EXPECT_EQ(commands.calls, c.calls) << c.line << ": " << str(commands.calls.join(','));
        EXPECT_EQ(boxes.messages(), c.boxes) << c.line;
        EXPECT_EQ(commands.debug, CommandLine::parse(QString::fromLatin1(c.line)).debug()) << c.line;
    }
}

TEST(InstallerCommandLine, AFailedCommandFailsTheRunAndTheOthersStillRun)
{
    // The line used below asks for all three kinds of command. The first row has no failure and
    // shows that the same line otherwise ends well.
    const struct {
        QStringList failing;
        DispatchOutcome outcome;
    } cases[] = {
        {{}, DispatchOutcome::Ended},
        {{"version"}, DispatchOutcome::Failed},
        {{"install"}, DispatchOutcome::Failed},
        {{"named:WendDataAnalysis.xls>WendDataAnalysis.xls"}, DispatchOutcome::Failed},
        {{"version", "install"}, DispatchOutcome::Failed},
    };
    for (const auto &c : cases) {
        TempFolder temp;
        ScopedScriptedUi boxes;
        RecordingCommands commands(temp.filePath(QStringLiteral("Installer.ini")));
        commands.failing = c.failing;
        const DispatchOutcome outcome = Process_CommandLine(
            QStringLiteral("AUTO_GETVERSIONFILE_GET_DATAANALYSISFILE_EXCEL_DOWNLOAD"), commands, {});
        EXPECT_EQ(outcome, c.outcome) << str(c.failing.join(','));
        // With "version" failing, the first call returns false, yet the named file and the install
        // are still recorded. That makes three calls whichever of them fails, and only the outcome
        // tells the difference.
        EXPECT_EQ(commands.calls.size(), 3) << str(c.failing.join(','));
    }
}

TEST(InstallerCommandLine, DataAnalysisNameComesFromTheSettings)
{
    TempFolder temp;
    ScopedScriptedUi boxes;
    // The setting is written before the recorder is built on this path, so it is there however
    // early the settings read the ini.
    const QString ini = temp.filePath(QStringLiteral("Installer.ini"));
    ASSERT_TRUE(zym::IniFile(ini)
                    .write(QStringLiteral("params"), QStringLiteral("WendDataAnalysisFilename_Access"),
                           QStringLiteral("Figures.db"))
                    .ok());
    RecordingCommands commands(ini);
    Process_CommandLine(QStringLiteral("AUTO_GET_DATAANALYSISFILE_ACCESS"), commands, {});
    // The one setting supplies the remote and the local name alike, so Figures.db stands on both
    // sides of the arrow.
    EXPECT_EQ(commands.calls, QStringList{QStringLiteral("named:Figures.db>Figures.db")});
}

// The real downloads behind an AUTO line, against a real server, with no window anywhere.
TEST(InstallerCommandLine, AutoRunFetchesVersionFileAndReleaseWithoutAnyWindow)
{
    InstallerTestKit kit;
    QString error;
    ASSERT_TRUE(kit.start(&error)) << str(error);
    ScopedScriptedUi boxes;
    kit.writeIni({QStringLiteral("App.bin")});
    kit.publish(QStringLiteral("VersionNo.txt"), "3.1\r\n");
    kit.publish(QStringLiteral("App.bin"), zym::test::binaryContent(4, 0x7f));
    kit.publish(QStringLiteral("WendDataAnalysis.xls"), "sheet");
    // The checksums are taken from the files as they are published at this moment, so this call
    // has to follow the publish() calls above.
    kit.publishChecksums({QStringLiteral("VersionNo.txt"), QStringLiteral("App.bin"),
                          QStringLiteral("WendDataAnalysis.xls")});

    auto settings = kit.settings();
    MessageList messages;  // no view: an unattended run shows nothing
    Downloader downloader(*settings, messages);
    // The words stand in mixed case and not in the order they run in, so this line also takes the
    // parser and the fixed order through real downloads.
    const auto outcome = Process_CommandLine(
        QStringLiteral("auto_download_GET_DATAANALYSISFILE_EXCEL_getversionfile"), downloader,
        [] { ADD_FAILURE() << "the menu must not open under AUTO"; });

    EXPECT_EQ(outcome, DispatchOutcome::Ended);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    EXPECT_TRUE(boxes.ui().calls().empty()) << str(boxes.everything());
    // The version file arrives as VersionNo_FTP.txt and not under its server name, so fetching it
    // does not touch a VersionNo.txt in the install folder.
    QMap<QString, QByteArray> expected{{QStringLiteral("VersionNo_FTP.txt"), "3.1\r\n"},
                                       {QStringLiteral("App.bin"), zym::test::binaryContent(4, 0x7f)},
                                       {QStringLiteral("WendDataAnalysis.xls"), "sheet"}};
    EXPECT_EQ(folderSnapshot(kit.installFolder()), expected);
    EXPECT_EQ(zym::IniFile(kit.iniPath()).read(QStringLiteral("Params"), QStringLiteral("WendDataAnalysisFilename_Excel")),
              QStringLiteral("WendDataAnalysis.xls"));
}

} // namespace
