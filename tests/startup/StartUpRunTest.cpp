// Tests of the run routine: copy-down gate, the started application, its arguments and window style.
#include "tests/startup/LauncherTestSupport.h"

#include "platform/db/Database.h"
#include "platform/process/RecordingDesktopOpener.h"
#include "platform/secrets/SecretStore.h"
#include "startup/LauncherCommandLine.h"
#include "startup/LauncherText.h"
#include "startup/StartUpRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace zym {
namespace {

using test::LauncherFixture;

// Starts a small recording program through the launcher's run routine and compares what the
// routine reports with what the program itself saw. A test first writes settings and versioned
// programs into the local and server folders, then calls run(), and the started program writes its
// arguments, version, window style and password to the file named by an environment variable,
// which record() waits for and reads. That echo file, the hold file and the recorded message boxes
// are shared by all runs within one test. A test that starts the program again must therefore
// remove the echo file first, or record() could return the earlier start. The tests in the runner
// fixture do the same with a separate program that is handed a code file.
class StartUpRunTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the settings and paths below are built on the
        // folders and context it provides.
        LauncherFixture::SetUp();
        configurePlainProgram(QStringLiteral("app"));
        // Copy-down is on by default with "app" as the single listed file. Tests about something
        // else switch it off, so that they need no copy of the program in the server folder.
        setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("YES"));
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QStringLiteral("2"));
        setCopyDown(QStringLiteral("FileList"), QStringLiteral("File1"), QStringLiteral("app"));
        m_echo = root() + QStringLiteral("echo.txt");
        // Set in the test's own environment before any start, because the started program inherits
        // it and learns from it where to write its record.
        m_echoVariable = std::make_unique<test::ScopedVariable>("ZYM_TEST_ECHO_FILE", m_echo.toUtf8());
    }
    void TearDown() override
    {
        // Lets go of a program that is still waiting for the hold file, which happens when an
        // ASSERT ends a test early. It has to be written before the base TearDown, while the
        // fixture's folders are still in use.
        test::writeText(holdFile(), "");
        m_echoVariable.reset();
        LauncherFixture::TearDown();
    }
    // Builds a new StartUpRun for every call, so two runs in one test share only the context, the
    // settings and the files on disk, as two separate starts of the launcher would.
    StartReport run(const QStringList &arguments) { return StartUpRun(context()).aaStartUp(LauncherCommandLine(arguments)); }
    // Empty when no record turned up, so callers assert has_value() before they look into it.
    std::optional<test::AppRecord> record() { return test::awaitAppRecord(m_echo); }
    QString holdFile() const { return root() + QStringLiteral("release-app"); }

    QString m_echo;
    std::unique_ptr<test::ScopedVariable> m_echoVariable;
};

TEST_F(StartUpRunTest, UpToDateCopyStartsAtOnceWithTheCommandLine)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.0"));
    // The bytes are kept to show that equal versions leave the local file untouched. The version
    // alone could not tell, as a needless copy would also be 2.0.0.0.
    const QByteArray before = test::readAll(localFolder() + QStringLiteral("app"));
    const StartReport report = run({QStringLiteral("FILEONE_MAILBOXID=12"), QStringLiteral("two words")});
    ASSERT_EQ(report.outcome, StartOutcome::Started) << boxTexts().join('|').toStdString();
    const auto started = record();
    ASSERT_TRUE(started.has_value());
    // The first recorded argument is skipped with mid(1), leaving those passed to run(). "two
    // words" must arrive as one argument and not be split at the space.
    EXPECT_EQ(started->arguments.mid(1), (QStringList{QStringLiteral("FILEONE_MAILBOXID=12"), QStringLiteral("two words")}));
    EXPECT_EQ(started->windowStyle, QStringLiteral("maximized"));
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
    EXPECT_EQ(started->password, QStringLiteral("PASSWORD-UNSET"));
    EXPECT_EQ(test::readAll(localFolder() + QStringLiteral("app")), before);
    EXPECT_TRUE(boxTexts().isEmpty());
    // With nothing to copy, the start must not go through a plain wait either.
    EXPECT_TRUE(m_waiter.plainWaits.isEmpty());
}

TEST_F(StartUpRunTest, NewerReleasedVersionIsCopiedDownFirst)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.1.0.0"));
    ASSERT_EQ(run({QStringLiteral("X")}).outcome, StartOutcome::Started);
    const auto started = record();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("2.1.0.0"));
}

TEST_F(StartUpRunTest, HeldReleaseIsNotCopiedUnlessAutoReleased)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.1.0.0"));
    test::writeText(serverFolder() + QStringLiteral("HoldReleaseYN.txt"), "");
    ASSERT_EQ(run({}).outcome, StartOutcome::Started);
    auto started = record();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("AutoReleaseYN")), QStringLiteral("NO"));

    QFile::remove(m_echo);
    // The hold file is still there; only the setting changes. Lower case "yes" must count as well.
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("AutoReleaseYN"), QStringLiteral("yes"));
    ASSERT_EQ(run({}).outcome, StartOutcome::Started);
    started = record();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("2.1.0.0"));
}

// A share that cannot be read (a file missing on it, the server out of reach) must not stop every
// scheduled import and filing: the local copy, which the copy-down changes whole or not at all,
// is started as it was, and the log says why.
TEST_F(StartUpRunTest, BrokenCopyDownStartsTheLocalCopyAsItWasWithALoggedWarning)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.1.0.0"));
    // library.so is listed but never written to the server folder, so the copy-down fails although
    // the newer app itself could be copied.
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File2"), QStringLiteral("library.so"));
    // The warning boxes are silenced; the log still tells.
    setStartUp(QStringLiteral("Params"), QStringLiteral("SuppressErrorMsgs"), QStringLiteral("YES"));
    QStringList logged;
    context().messages().setLog([&logged](const QString &line) { logged << line; }, false);
    const QByteArray before = test::readAll(localFolder() + QStringLiteral("app"));

    const StartReport report = run({QStringLiteral("X")});
    ASSERT_EQ(report.outcome, StartOutcome::Started) << boxTexts().join('|').toStdString();
    EXPECT_EQ(test::readAll(localFolder() + QStringLiteral("app")), before);
    const auto started = record();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
    // The whole log is compared, so the failure must give exactly this one line, with the full
    // path of the program that is started.
    EXPECT_EQ(logged, QStringList{QStringLiteral("Copy Down Process failed - the local copy ") + localFolder() +
                                  QStringLiteral("app is started as it was.")});
}

TEST_F(StartUpRunTest, BrokenCopyDownWithoutALocalCopyStartsNothing)
{
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.1.0.0"));
    // The same missing second file as in the test above, but now no local app exists to fall back
    // on, so the outcome is a refusal instead of a start.
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File2"), QStringLiteral("library.so"));
    const StartReport report = run({QStringLiteral("X")});
    EXPECT_EQ(report.outcome, StartOutcome::CopyDownRefused);
    EXPECT_EQ(report.pid, 0);
    // The server's app is readable, yet it must not be left behind locally when another listed
    // file fails.
    EXPECT_FALSE(QFile::exists(localFolder() + QStringLiteral("app")));
    // Only the last box is compared, as boxes with details of the failure may come before it.
    EXPECT_EQ(boxTexts().last(), QStringLiteral("Copy Down Process failed - Start Up Cancelled"));
    // A program started by mistake runs on its own, so it gets 100 ms to write its record before
    // the file's absence is taken as proof.
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(m_echo));
}

TEST_F(StartUpRunTest, WindowStyleFromTheViewTokens)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("1.0.0.0"));
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    // The tokens are found inside a longer argument too, as in the first case. With both present,
    // **MIN-NOFOCUS** wins over **HIDE**, and the match is case-sensitive, so **hide** leaves the
    // default "maximized".
    const QList<std::pair<QStringList, QString>> cases{
        {{QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=3")}, QStringLiteral("hidden")},
        {{QStringLiteral("**MIN-NOFOCUS**")}, QStringLiteral("minimized-nofocus")},
        {{QStringLiteral("**HIDE****MIN-NOFOCUS**")}, QStringLiteral("minimized-nofocus")},
        {{QStringLiteral("**hide**")}, QStringLiteral("maximized")},
    };
    for (const auto &[arguments, style] : cases) {
        // Every case starts the program anew, so the record of the case before has to go first.
        QFile::remove(m_echo);
        ASSERT_EQ(run(arguments).outcome, StartOutcome::Started);
        const auto started = record();
        ASSERT_TRUE(started.has_value());
        EXPECT_EQ(started->windowStyle, style) << arguments.join(' ').toStdString();
        // The view tokens are read but not taken out: the program receives its arguments
        // unchanged.
        EXPECT_EQ(started->arguments.mid(1), arguments);
    }
}

TEST_F(StartUpRunTest, MissingOrEmptyCodeFile)
{
    // No app is written in this test. With copy-down off, nothing can bring it either, so the run
    // reaches the check for the program file.
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    const StartReport missing = run({});
    EXPECT_EQ(missing.outcome, StartOutcome::FilesMissing);
    EXPECT_EQ(boxTexts(), QStringList{localFolder() +
                                      QStringLiteral("app does not exist!!! (Has it been 'Released' by the Administrator?)")});

    // Forgets the box of the first run, so that the last check speaks for the second run alone: an
    // empty code file is not an error and shows nothing.
    m_ui.reset();
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QString());
    EXPECT_EQ(run({}).outcome, StartOutcome::NothingToStart);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(StartUpRunTest, SuppressedMessagesAreSilentAfterTheSettingsAreRead)
{
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    setStartUp(QStringLiteral("Params"), QStringLiteral("SuppressErrorMsgs"), QStringLiteral("yes"));
    // The missing program is still reported to the caller; only the box that
    // MissingOrEmptyCodeFile expects is held back.
    EXPECT_EQ(run({}).outcome, StartOutcome::FilesMissing);
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(StartUpRunTest, DebugModeShowsTheCommandAndStartsNothing)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("1.0.0.0"));
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    context().messages().setDebugMode(true);
    const StartReport report = run({QStringLiteral("**HIDE**")});
    EXPECT_EQ(report.outcome, StartOutcome::DebugShown);
    // The text shows the full command with the token still in it, and the view mode worked out
    // from it, which is 0 for **HIDE**.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("DEBUG MODE (DebugModeYN in Params): ") + localFolder() +
                                      QStringLiteral("app **HIDE**   View mode: 0")});
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(m_echo));
}

TEST_F(StartUpRunTest, PerUserFolderWithTsu)
{
    const QString user = context().files().Get_WindowsUserName();
    // With an empty name the per-user path would fall together with the shared folder, and the
    // test could not tell the two apart.
    ASSERT_FALSE(user.isEmpty());
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    // The program exists only in the user's own folder, so the run can start it only if TSU puts
    // the user name between the local folder and "app".
    test::writeVersionedApp(localFolder() + user + QStringLiteral("/app"), QStringLiteral("1.0.0.0"));
    const StartReport report = run({QStringLiteral("TSU")});
    ASSERT_EQ(report.outcome, StartOutcome::Started);
    EXPECT_EQ(report.command.program, localFolder() + user + QStringLiteral("/app"));
    ASSERT_TRUE(record().has_value());

    // "tsu" is no token: the shared folder is used.
    EXPECT_EQ(run({QStringLiteral("tsu")}).command.program, localFolder() + QStringLiteral("app"));
}

TEST_F(StartUpRunTest, EmptyLocalPathFallsBackToCodePath)
{
    setStartUp(QStringLiteral("Paths"), QStringLiteral("LocalPath"), QString());
    // Points at the folder where app is written below, so the start succeeds only when CodePath
    // steps in for the empty LocalPath.
    setStartUp(QStringLiteral("Paths"), QStringLiteral("CodePath"), localFolder());
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(run({}).outcome, StartOutcome::Started);
    ASSERT_TRUE(record().has_value());
}

TEST_F(StartUpRunTest, RunningApplicationIsNotStartedTwice)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("1.0.0.0"));
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    setStartUp(QStringLiteral("StartUp"), QStringLiteral("AppCheck"), QStringLiteral("Yes"));
    // Keeps the started program alive until the hold file exists. Without it the program could end
    // before the second run, which would then find nothing running.
    test::ScopedVariable hold("ZYM_TEST_APP_HOLD_FILE", holdFile().toUtf8());
    const StartReport first = run({});
    ASSERT_EQ(first.outcome, StartOutcome::Started);
    ASSERT_TRUE(record().has_value());
    // The run leaves the name it checks for in the settings.
    EXPECT_EQ(startUpValue(QStringLiteral("StartUp"), QStringLiteral("AppName")), QStringLiteral("app"));

    EXPECT_EQ(run({}).outcome, StartOutcome::AlreadyRunning);
    EXPECT_TRUE(boxTexts().isEmpty());

    test::writeText(holdFile(), "");
    // The third run may start only once the first process is really gone, so its pid is polled
    // every 10 ms. The cap of 180 seconds keeps a program that never ends from hanging the test.
    const QDeadlineTimer cap(std::chrono::seconds(180));
    while (processIsRunning(first.pid) && !cap.hasExpired())
        QThread::msleep(10);
    QFile::remove(m_echo);
    // The hold variable is still set here, but the hold file exists by now, so this program need
    // not wait.
    EXPECT_EQ(run({}).outcome, StartOutcome::Started);
    ASSERT_TRUE(record().has_value());
}

TEST_F(StartUpRunTest, OnLineFlagIsDecidedOnceAndWrittenBack)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("OnLineYN"), QString());
    setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
    // With no code file the run ends in NothingToStart, so the flag can be checked without a
    // program being started.
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QString());
    // A local folder without an installer beside the server folder does not update on-line.
    EXPECT_EQ(run({}).outcome, StartOutcome::NothingToStart);
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("OnLineYN")), QStringLiteral("NO"));

    // Emptied again, because the NO written by the first run would otherwise stand and the
    // installer would not be looked for.
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("OnLineYN"), QString());
    QDir().mkpath(serverFolder() + QStringLiteral("Install"));
    ASSERT_TRUE(QFile::copy(test::fakeInstallerProgram(), serverFolder() + QStringLiteral("Install/installer")));
    test::writeText(serverFolder() + QStringLiteral("Install/fake-installer.ini"), "exit=1\n");
    EXPECT_EQ(run({}).outcome, StartOutcome::NothingToStart);
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("OnLineYN")), QStringLiteral("YES"));
    // The value written decides the later starts.
    QFile::remove(serverFolder() + QStringLiteral("Install/installer"));
    // The installer is gone, so a fresh decision would give NO; YES shows that the stored value
    // was used.
    EXPECT_EQ(run({}).outcome, StartOutcome::NothingToStart);
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("OnLineYN")), QStringLiteral("YES"));
}

TEST_F(StartUpRunTest, AutoCompactCompactsAndStartsNothing)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("1.0.0.0"));
    setStartUp(QStringLiteral("StartUp"), QStringLiteral("SystemIniFile"), QStringLiteral("app.ini"));
    // The launcher's settings name only app.ini; this file in turn gives the name and folder of
    // the database to compact.
    test::writeText(serverFolder() + QStringLiteral("app.ini"),
                    "[Params]\nConnect_Access_File=Data.db\nConnect_Access_Path=" + serverFolder().toUtf8() + "\n");
    DatabaseOptions options;
    options.mode = OpenMode::CreateIfMissing;
    {
        // The inner block closes the database before its size is taken and before the run needs
        // the file to itself.
        Result<Database> data = Database::open(serverFolder() + QStringLiteral("Data.db"), options);
        ASSERT_TRUE(data.ok());
        ASSERT_TRUE(data.value().execute(QStringLiteral("CREATE TABLE t (v TEXT)")).ok());
        ASSERT_TRUE(data.value().execute(QStringLiteral("INSERT INTO t VALUES (zeroblob(200000))")).ok());
        // Deleting the 200000-byte row leaves its pages free inside the file, as SQLite does not
        // shrink a file on DELETE by default. That gives the compacting something to win back.
        ASSERT_TRUE(data.value().execute(QStringLiteral("DELETE FROM t")).ok());
    }
    const qint64 before = QFileInfo(serverFolder() + QStringLiteral("Data.db")).size();
    EXPECT_EQ(run({QStringLiteral("AUTO_COMPACT")}).outcome, StartOutcome::Compacted);
    EXPECT_LT(QFileInfo(serverFolder() + QStringLiteral("Data.db")).size(), before);
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
    // Copy-down is still on here and the server folder has no app, yet the compacting run must end
    // without a box.
    EXPECT_TRUE(boxTexts().isEmpty());
    QThread::msleep(100);
    EXPECT_FALSE(QFile::exists(m_echo));
}

// Fixture for a code file that cannot run by itself: the launcher starts the runner named in
// ExeFile3 and passes it Sales.db as an argument.
class RunnerStartTest : public StartUpRunTest {
protected:
    void SetUp() override
    {
        // Must come before the settings below, which replace the plain program and the active
        // copy-down that it sets up.
        StartUpRunTest::SetUp();
        setStartUp(QStringLiteral("Params"), QStringLiteral("fUseAccessExeYN"), QStringLiteral("YES"));
        setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QStringLiteral("Sales.db"));
        setStartUp(QStringLiteral("Copydown"), QStringLiteral("ActivateCopyDown"), QStringLiteral("NO"));
        test::writeVersionTable(localFolder() + QStringLiteral("Sales.db"), {QStringLiteral("1.0")});
        m_runner = test::writeVersionedApp(root() + QStringLiteral("runner/run"), QStringLiteral("9.9.9.9"));
        setStartUp(QStringLiteral("Params"), QStringLiteral("ExeFile3"), m_runner);
    }
    QString m_runner;
};

TEST_F(RunnerStartTest, RunnerGetsTheSwitchesAndThePasswordApart)
{
    // SystemMD holds just a file name and no folder is set for it, so the full path expected below
    // shows that it is looked up in the server folder.
    const QString workgroup = test::writeText(serverFolder() + QStringLiteral("System.mdw"), "");
    setStartUp(QStringLiteral("Security"), QStringLiteral("SystemMD"), QStringLiteral("System.mdw"));
    setStartUp(QStringLiteral("Security"), QStringLiteral("User"), QStringLiteral("jo"));
    // Stored in encoded form; the runner must receive the plain text.
    setStartUp(QStringLiteral("Security"), QStringLiteral("Pwd"), Encode_Pwd(QStringLiteral("s3cret!")));
    setStartUp(QStringLiteral("StartUp"), QStringLiteral("ExclusiveModeYN"), QStringLiteral("yes"));
    const StartReport report = run({QStringLiteral("REPORT=5"), QStringLiteral("**MIN-NOFOCUS**")});
    ASSERT_EQ(report.outcome, StartOutcome::Started) << boxTexts().join('|').toStdString();
    const auto started = record();
    ASSERT_TRUE(started.has_value());
    // The order matters: code file first, then the switches, and /Cmd last, because everything
    // after it belongs to the caller. The exact comparison also proves that the password is
    // nowhere among the arguments.
    EXPECT_EQ(started->arguments.mid(1),
              (QStringList{localFolder() + QStringLiteral("Sales.db"), QStringLiteral("/WrkGrp"), workgroup,
                           QStringLiteral("/User"), QStringLiteral("jo"), QStringLiteral("/EXCL"),
                           QStringLiteral("/NoStartUp"), QStringLiteral("/Cmd"), QStringLiteral("REPORT=5"),
                           QStringLiteral("**MIN-NOFOCUS**")}));
    EXPECT_EQ(started->password, QStringLiteral("s3cret!"));
    EXPECT_EQ(started->windowStyle, QStringLiteral("minimized-nofocus"));
    EXPECT_EQ(started->version, QStringLiteral("9.9.9.9"));
    EXPECT_EQ(startUpValue(QStringLiteral("Security"), QStringLiteral("UserForVersionCheck")), QStringLiteral("Admin"));
    // The password is meant for the runner alone and must not remain in the launcher's own
    // environment after the start.
    EXPECT_FALSE(qEnvironmentVariableIsSet("ZYM_RUNNER_PASSWORD"));
}

TEST_F(RunnerStartTest, SealedPasswordIsOpenedWithTheKeyFile)
{
    const QString keyFile = root() + QStringLiteral("keys/secret.key");
    SecretStore store(keyFile);
    const Result<QString> sealed = store.encrypt(QStringLiteral("sealed pw"));
    ASSERT_TRUE(sealed.ok()) << sealed.errorText().toStdString();
    // The default key path is shared by the whole process. It is put back right after the run and
    // before the next ASSERT, which could leave the test early and pass this key file on to later
    // tests.
    const QString previousKey = SecretStore::defaultKeyFilePath();
    SecretStore::setDefaultKeyFilePath(keyFile);
    setStartUp(QStringLiteral("Security"), QStringLiteral("User"), QStringLiteral("jo"));
    setStartUp(QStringLiteral("Security"), QStringLiteral("Pwd"), sealed.value());
    const StartReport report = run({});
    SecretStore::setDefaultKeyFilePath(previousKey);
    ASSERT_EQ(report.outcome, StartOutcome::Started);
    const auto started = record();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->password, QStringLiteral("sealed pw"));
}

TEST_F(RunnerStartTest, MissingWorkgroupIsReportedAndLeftOut)
{
    setStartUp(QStringLiteral("Security"), QStringLiteral("SystemMD"), QStringLiteral("Missing.mdw"));
    // Given without a closing slash; the box below shows that one is added between folder and file
    // name.
    setStartUp(QStringLiteral("Security"), QStringLiteral("SystemMDPath"), serverFolder() + QStringLiteral("wg"));
    ASSERT_EQ(run({}).outcome, StartOutcome::Started);
    EXPECT_EQ(boxTexts(), QStringList{serverFolder() + QStringLiteral("wg/Missing.mdw does not exist!")});
    const auto started = record();
    ASSERT_TRUE(started.has_value());
    // The switch goes together with its value. A lone /WrkGrp would make the next argument look
    // like the workgroup file.
    EXPECT_FALSE(started->arguments.contains(QStringLiteral("/WrkGrp")));
}

TEST_F(RunnerStartTest, MissingRunnerOffersTheDownloadPage)
{
    setStartUp(QStringLiteral("Params"), QStringLiteral("ExeFile3"), QString());
    RecordingDesktopOpener opener;
    // The opener is a local object, so the previous one must be back in place before the test
    // ends. That is why only EXPECT, which does not return, is used in between.
    DesktopOpener *previous = DesktopOpener::setCurrent(&opener);
    EXPECT_EQ(run({}).outcome, StartOutcome::RunnerMissing);
    // No answer was queued for the first question, so the page must not open. Only the second run,
    // with a queued yes, opens it, and the outcome is RunnerMissing both times.
    EXPECT_TRUE(opener.opened().isEmpty());
    m_ui.queueConfirm(true);
    EXPECT_EQ(run({}).outcome, StartOutcome::RunnerMissing);
    DesktopOpener::setCurrent(previous);
    EXPECT_EQ(opener.opened().size(), 1);
    const auto questions = m_ui.callsOf(UiCallKind::Confirm);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(questions.front().text.startsWith(QStringLiteral("You do not appear to have Microsoft Access")));
}

TEST_F(RunnerStartTest, CodeFileSwitchesToTheCompiledForm)
{
    // Sales.mdb itself is never written. Only Sales.MDE exists, so the start succeeds only if the
    // empty marker file in the launcher folder switches the extension.
    setStartUp(QStringLiteral("Params"), QStringLiteral("Codefile"), QStringLiteral("Sales.mdb"));
    test::writeText(launcherFolder() + QStringLiteral("SetToMDE.txt"), "");
    test::writeVersionTable(localFolder() + QStringLiteral("Sales.MDE"), {QStringLiteral("1.0")});
    const StartReport report = run({});
    ASSERT_EQ(report.outcome, StartOutcome::Started);
    // Here the code file is the first element, as the reported command keeps the program apart
    // from its arguments, unlike the program's own record.
    EXPECT_EQ(report.command.arguments.front(), localFolder() + QStringLiteral("Sales.MDE"));
    ASSERT_TRUE(record().has_value());
}

TEST_F(StartUpRunTest, OnLineUpdateBringsTheNewVersionBeforeTheStart)
{
    // An on-line PC: the installer fetches into the server folder, from which the application runs.
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("OnLineYN"), QStringLiteral("YES"));
    setStartUp(QStringLiteral("Paths"), QStringLiteral("LocalPath"), serverFolder());
    QDir().mkpath(serverFolder() + QStringLiteral("Install"));
    ASSERT_TRUE(QFile::copy(test::fakeInstallerProgram(), serverFolder() + QStringLiteral("Install/installer")));
    const QString release = root() + QStringLiteral("release/");
    test::writeVersionedApp(release + QStringLiteral("app"), QStringLiteral("3.0.0.0"));
    test::writeText(release + QStringLiteral("WendTemp.db"), "work");
    test::writeText(serverFolder() + QStringLiteral("Install/fake-installer.ini"),
                    "version=3.0\nrelease=" + release.toUtf8() + "\n");
    test::writeText(serverFolder() + QStringLiteral("VersionNo.txt"), "2.0\n");
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.0"));

    ASSERT_EQ(run({QStringLiteral("GO")}).outcome, StartOutcome::Started) << boxTexts().join('|').toStdString();
    const auto started = record();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("3.0.0.0"));
    EXPECT_EQ(started->arguments.mid(1), QStringList{QStringLiteral("GO")});
}

// A program folder the user may not write to: the user is told in a box which folder it is and that
// the program there is started as it is, and it is.
TEST_F(StartUpRunTest, AReadOnlyProgramFolderIsNamedToTheUser)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.0"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.1.0.0"));
    // A read-only mount of the folder over itself: the one read-only folder root cannot write to.
    const QString folder = localFolder();
    // Made only after both programs are written, since nothing can be put into the local folder
    // from here on.
    const test::ReadOnlyFolder readOnly(folder);
    if (!readOnly.made())
        GTEST_SKIP() << "no read-only mount can be made here";
    // Confirms that the mount really refuses writing. Otherwise the copy-down would succeed and
    // the checks below would fail for the wrong reason.
    ASSERT_FALSE(QFile(folder + QStringLiteral("probe")).open(QIODevice::WriteOnly));

    const StartReport report = run({QStringLiteral("FILEONE_MAILBOXID=12")});
    EXPECT_EQ(report.outcome, StartOutcome::Started) << boxTexts().join('|').toStdString();
    const auto started = record();
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(started->version, QStringLiteral("2.0.0.0"));
    QStringList named;
    for (const QString &text : boxTexts()) {
        // Counted instead of compared whole, so other boxes may appear, but the folder must be
        // named in exactly one of them.
        if (text.contains(QStringLiteral("The folder \"%1\" cannot be written to").arg(folder)))
            named << text;
        EXPECT_FALSE(text.contains(QStringLiteral("Source:   "))) << text.toStdString();
    }
    ASSERT_EQ(named.size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(named.first().contains(QStringLiteral("cannot be updated"))) << named.first().toStdString();
}

} // namespace
} // namespace zym
