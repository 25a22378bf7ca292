// Tests of the administration and set-up actions, and of the data file's compaction and check.
#include "tests/startup/LauncherTestSupport.h"

#include "platform/db/Database.h"
#include "startup/AdminActions.h"
#include "startup/DataFileMaintenance.h"
#include "startup/SetUpActions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zym {
namespace {

using test::LauncherFixture;

// Drives the administration actions, the data file maintenance and the set-up actions against a
// fixture's server folder, settings and scripted user interface. A test writes the settings and
// files it needs, builds the action object from context(), and checks the returned value, the
// files on disk and the recorded interface calls. A question with no answer queued through
// queueConfirm counts as a no, so several tests call an action first without an answer, to see
// that nothing changes, and then again with a yes. The data file tests depend on app.ini, which
// SetUp writes, naming the same file that makeDataFile builds.
class AdminActionsTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        configurePlainProgram(QStringLiteral("app"));
        // The data file is found in two steps: this setting names app.ini, and the [Params]
        // section of app.ini gives the file's name and folder. File names are appended straight to
        // serverFolder(), so it has to end in a slash.
        setStartUp(QStringLiteral("StartUp"), QStringLiteral("SystemIniFile"), QStringLiteral("app.ini"));
        test::writeText(serverFolder() + QStringLiteral("app.ini"),
                        "[Params]\nConnect_Access_File=Data.db\nConnect_Access_Path=" + serverFolder().toUtf8() + "\n");
    }
    // Must stay equal to Connect_Access_Path plus Connect_Access_File in app.ini; otherwise the
    // tests would build one file while the actions worked on another.
    QString dataFile() const { return serverFolder() + QStringLiteral("Data.db"); }
    // Leaves a database with unused space in it: SQLite keeps the pages of a deleted row in the
    // file until it is vacuumed. With 300000 bytes and 4096-byte pages that is more than 70 free
    // pages. A failed ASSERT in here returns from this helper only, and the calling test goes on.
    void makeDataFile(int deletedBytes)
    {
        DatabaseOptions options;
        options.mode = OpenMode::CreateIfMissing;
        Result<Database> data = Database::open(dataFile(), options);
        ASSERT_TRUE(data.ok());
        ASSERT_TRUE(data.value().execute(QStringLiteral("CREATE TABLE t (v BLOB)")).ok());
        ASSERT_TRUE(data.value().execute(QStringLiteral("INSERT INTO t VALUES (zeroblob(?))"), {deletedBytes}).ok());
        ASSERT_TRUE(data.value().execute(QStringLiteral("DELETE FROM t")).ok());
    }
};

TEST_F(AdminActionsTest, ReleaseBoxIsTickedOnlyForYes)
{
    AdminActions actions(context());
    // The match is exact and case-sensitive, so "YES" leaves the box unticked. The actions object
    // is built before the loop, which means releaseTicked() has to read the setting at each call
    // and not once at construction.
    for (const auto &[stored, ticked] : QList<std::pair<QString, bool>>{{"Yes", true}, {"YES", false}, {"No", false}, {"", false}}) {
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("ReleaseYN"), stored);
        EXPECT_EQ(actions.releaseTicked(), ticked) << stored.toStdString();
    }
    // zSave writes the very spellings releaseTicked() tells apart, so a saved tick reads back as a
    // tick.
    actions.zSave(false);
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("ReleaseYN")), QStringLiteral("No"));
    actions.zSave(true);
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("ReleaseYN")), QStringLiteral("Yes"));
}

TEST_F(AdminActionsTest, ReleaseDeletesTheHoldFileAfterTheQuestion)
{
    const QString hold = test::writeText(serverFolder() + QStringLiteral("HoldReleaseYN.txt"), "");
    AdminActions actions(context());
    // No answer is queued yet, so the question is refused and the hold file has to survive.
    EXPECT_FALSE(actions.releaseNewVersion());
    EXPECT_TRUE(QFile::exists(hold));
    m_ui.queueConfirm(true);
    EXPECT_TRUE(actions.releaseNewVersion());
    EXPECT_FALSE(QFile::exists(hold));
    // The hold file is already gone by now; releasing again still succeeds and shows no box.
    m_ui.queueConfirm(true);
    EXPECT_TRUE(actions.releaseNewVersion());
    EXPECT_TRUE(boxTexts().isEmpty());
    const auto questions = m_ui.callsOf(UiCallKind::Confirm);
    ASSERT_FALSE(questions.empty());
    EXPECT_TRUE(questions.front().text.startsWith(QStringLiteral("Release new version \n\n")));
}

TEST_F(AdminActionsTest, PreReleaseCopyDownIgnoresTheHold)
{
    test::writeText(serverFolder() + QStringLiteral("HoldReleaseYN.txt"), "");
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File1"), QStringLiteral("app"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QStringLiteral("2"));
    // Nothing in the test creates an app in this folder, so one found there can only have come
    // from the copy-down.
    setStartUp(QStringLiteral("Paths"), QStringLiteral("LocalPath"), root() + QStringLiteral("newlocal"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.0"));
    AdminActions actions(context());
    // Refused for want of an answer: the pre-release copy asks first, and copies nothing on a no.
    EXPECT_FALSE(actions.copyDownPreRelease());
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("newlocal/app")));
    m_ui.queueConfirm(true);
    EXPECT_TRUE(actions.copyDownPreRelease());
    EXPECT_EQ(test::readAll(root() + QStringLiteral("newlocal/app")), test::readAll(serverFolder() + QStringLiteral("app")));
    // The status line shown during the copy must be taken down again once it ends.
    EXPECT_FALSE(m_ui.statusVisible());
}

TEST_F(AdminActionsTest, CompactShrinksTheDataFile)
{
    makeDataFile(300000);
    const qint64 before = QFileInfo(dataFile()).size();
    AdminActions actions(context());
    // A refused compaction must not touch the file, so its size is compared before the yes is
    // queued.
    EXPECT_FALSE(actions.compactData());
    EXPECT_EQ(QFileInfo(dataFile()).size(), before);
    m_ui.queueConfirm(true);
    EXPECT_TRUE(actions.compactData());
    // The strict comparison holds only because makeDataFile left free pages behind; a file without
    // them might not get smaller.
    EXPECT_LT(QFileInfo(dataFile()).size(), before);
    const auto questions = m_ui.callsOf(UiCallKind::Confirm);
    // The refused question is recorded as well as the accepted one, hence two.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions.back().text, QStringLiteral("Compact Data File (") + dataFile() +
                                         QStringLiteral("). All other users need to exit to the Main Menu while this "
                                                        "process is running"));
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(AdminActionsTest, CompactFailsWhileAnotherUserHoldsTheFile)
{
    makeDataFile(1000);
    // Another user reading the file holds a lock that compaction must wait for, and then gives up.
    Result<Database> other = Database::open(dataFile());
    ASSERT_TRUE(other.ok());
    Result<Cursor> reading = other.value().cursor(QStringLiteral("SELECT * FROM sqlite_master"));
    ASSERT_TRUE(reading.ok());
    // SQLite takes its read lock when a statement is stepped, not when it is prepared, so next()
    // is needed here. The table made by makeDataFile supplies the row, and the cursor stays open
    // on it while the compaction runs.
    ASSERT_TRUE(reading.value().next());
    m_ui.queueConfirm(true);
    DataFileMaintenance maintenance(context());
    EXPECT_FALSE(maintenance.DataFile_Compact(true));
    EXPECT_EQ(boxTexts().last(), QStringLiteral("*** Data File FAILED to Compact! *** "));
}

TEST_F(AdminActionsTest, CompactWithoutPromptShowsNoFailureBox)
{
    // No data file at all.
    DataFileMaintenance maintenance(context());
    // The false argument turns off both the question and the failure box, but the result still
    // reports the failure.
    EXPECT_FALSE(maintenance.DataFile_Compact(false));
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
    // Only the "FAILED" text is ruled out; other boxes about the missing file may appear.
    for (const QString &text : boxTexts())
        EXPECT_FALSE(text.contains(QStringLiteral("FAILED"))) << text.toStdString();
}

TEST_F(AdminActionsTest, RepairChecksTheFile)
{
    makeDataFile(1000);
    AdminActions actions(context());
    m_ui.queueConfirm(true);
    EXPECT_TRUE(actions.repairData());
    EXPECT_TRUE(boxTexts().isEmpty());

    // Looks like a database by its first 16 bytes only; the header fields after them are junk, so
    // the check has to fail. The zero byte is added separately because a QByteArray made from a
    // literal stops at the first zero.
    test::writeText(dataFile(), QByteArray("SQLite format 3") + QByteArray(1, '\0') + QByteArray(4096, 'x'));
    m_ui.queueConfirm(true);
    EXPECT_FALSE(actions.repairData());
    EXPECT_EQ(boxTexts().last(), QStringLiteral("*** Data File FAILED to Repair! *** "));

    // A missing file is reported as a failure to initialise, not as a failed repair. The text is
    // looked for among all the boxes, so its place in the order is free.
    QFile::remove(dataFile());
    m_ui.queueConfirm(true);
    EXPECT_FALSE(actions.repairData());
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("Failed to initialise the Repair!")));
}

TEST_F(AdminActionsTest, SetUpMenuProgramIsStartedMinimized)
{
    const QString echo = root() + QStringLiteral("echo.txt");
    test::ScopedVariable variable("ZYM_TEST_ECHO_FILE", echo.toUtf8());
    test::writeVersionedApp(serverFolder() + QStringLiteral("Install/Trellmenu"), QStringLiteral("1.0.0.0"));
    AdminActions actions(context());
    // The test has set no SetUpMenuProgram so far, so this is the path used without one.
    EXPECT_EQ(actions.setUpMenuProgram(), serverFolder() + QStringLiteral("Install/Trellmenu"));
    ASSERT_TRUE(actions.startSetUpMenu().ok());
    const auto started = test::awaitAppRecord(echo);
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->windowStyle, QStringLiteral("minimized"));

    setStartUp(QStringLiteral("SetUp"), QStringLiteral("SetUpMenuProgram"), QStringLiteral("Install/none"));
    EXPECT_FALSE(actions.startSetUpMenu().ok());
    // A count of one covers both starts: the failed one shows a single box and the successful one
    // before it showed none.
    EXPECT_EQ(boxTexts().size(), 1);
}

TEST_F(AdminActionsTest, SetUpProgramsComeFromTheSettingsAndRunAfterTheQuestion)
{
    const QString echo = root() + QStringLiteral("echo.txt");
    test::ScopedVariable variable("ZYM_TEST_ECHO_FILE", echo.toUtf8());
    // The setting is relative to the server folder and is split at its last slash:
    // "Tools/pdf-setup" gives the folder "Tools/" and the program "pdf-setup", as checked below.
    setStartUp(QStringLiteral("SetUp"), QStringLiteral("PDFPrinterProgram"), QStringLiteral("Tools/pdf-setup"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("Tools/pdf-setup"), QStringLiteral("1.0.0.0"));
    SetUpActions actions(context());
    const QList<SetUpProgram> programs = actions.programs();
    ASSERT_EQ(programs.size(), 3);
    EXPECT_EQ(programs[0].objectName, QStringLiteral("cmdInstallPDFPrinter"));
    EXPECT_EQ(programs[0].folder, serverFolder() + QStringLiteral("Tools/"));
    EXPECT_EQ(programs[0].program, QStringLiteral("pdf-setup"));
    EXPECT_EQ(programs[0].toolTip, QStringLiteral("Run pdf-setup in ") + serverFolder() + QStringLiteral("Tools/"));
    EXPECT_EQ(programs[2].folder, serverFolder() + QStringLiteral("AddIns/"));

    // Without a queued answer the program must not be started, so its record file must not exist.
    EXPECT_FALSE(actions.zRunAs(programs[0].folder, programs[0].program, programs[0].title));
    EXPECT_FALSE(QFile::exists(echo));
    m_ui.queueConfirm(true);
    EXPECT_TRUE(actions.zRunAs(programs[0].folder, programs[0].program, programs[0].title));
    ASSERT_TRUE(test::awaitAppRecord(echo).has_value());
    const auto questions = m_ui.callsOf(UiCallKind::Confirm);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions.front().text, QStringLiteral("Install PDF 995 Printer  (") + serverFolder() +
                                          QStringLiteral("Tools/pdf-setup)"));
}

} // namespace
} // namespace zym
