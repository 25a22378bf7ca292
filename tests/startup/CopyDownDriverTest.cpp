// Tests of the copy-down driver: the release hold, both version checks, the methods' results and messages.
#include "tests/startup/LauncherTestSupport.h"

#include "startup/CopyDownDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <exception>
#include <functional>

namespace zym {
namespace {

using test::LauncherFixture;

class CopyDownDriverTest : public LauncherFixture {
protected:
    void SetUp() override
    {
        LauncherFixture::SetUp();
        configurePlainProgram(QStringLiteral("app"));
        // With method 2 the files named in the FileList section are copied; the tests add to this
        // list or replace its first entry.
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QStringLiteral("2"));
        setCopyDown(QStringLiteral("FileList"), QStringLiteral("File1"), QStringLiteral("app"));
    }
    // Method 1 with the trigger file "Version.txt" on both sides, listed for copying too.
    void useTriggerFiles(const QByteArray &local, const QByteArray &server)
    {
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
        setStartUp(QStringLiteral("CopyDown"), QStringLiteral("TriggerFile"), QStringLiteral("Version.txt"));
        setCopyDown(QStringLiteral("FileList"), QStringLiteral("File2"), QStringLiteral("Version.txt"));
        // A null array means that no file is written, while an empty one would write an empty
        // file. An existing trigger file is not removed, so a caller that needs it absent has to
        // delete it first.
        if (!local.isNull())
            test::writeText(localFolder() + QStringLiteral("Version.txt"), local);
        if (!server.isNull())
            test::writeText(serverFolder() + QStringLiteral("Version.txt"), server);
        // Both programs are written afresh at each call, so copied() starts out false even after
        // an earlier run replaced the local one.
        test::writeText(serverFolder() + QStringLiteral("app"), "server app");
        test::writeText(localFolder() + QStringLiteral("app"), "local app");
    }
    // Builds a new driver for each call, so nothing is carried over inside it between runs. Mind
    // the order: run() takes release first and onLine second, but CopyDown_Latest takes them the
    // other way round.
    bool run(bool release = true, bool onLine = false)
    {
        return CopyDownDriver(context()).CopyDown_Latest(serverFolder(), localFolder(), QStringLiteral("app"),
                                                         QStringLiteral("Admin"), QString(), onLine, release);
    }
    // Means something only after useTriggerFiles, which writes the two texts it tells apart.
    bool copied() const { return test::readAll(localFolder() + QStringLiteral("app")) == "server app"; }
    // The stand-in application at path, runnable, carrying that version.
    static void writeStandIn(const QString &path, const QByteArray &version)
    {
        // The version marker goes after the end of the real program, where it does not stop it
        // from running. Since it comes last, the tests can tell versions apart by the end of the
        // file.
        test::writeText(path, test::readAll(test::fakeAppProgram()) + "ZYM-VERSION:" + version + ';');
        // A file written as plain data is not executable, and the version check has to run this
        // one.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }
};

TEST_F(CopyDownDriverTest, TriggerFileVersionsAreComparedAsDottedNumbers)
{
    struct Case {
        QByteArray local;
        QByteArray server;
        bool copies;
    };
    // Each part is compared as a number: 2.9 is older than 2.10 because 9 is less than 10,
    // although as text "2.9" sorts after "2.10". The first part decides before the second, so 3.1
    // is newer than 2.10.
    const QList<Case> cases{
        {"2.9\n", "2.10\n", true},
        {"2.10\n", "2.9\n", false},
        {"3.1\n", "2.10\n", false},
        {"2.10\n", "3.1\n", true},
        {"2.10\n", "2.10\n", false},
        {"1.0.0.9\n", "1.0.0.10\n", true},
        {QByteArray(), "1.0\n", true},  // no local trigger file: out of date
    };
    for (const Case &c : cases) {
        // A copy in the round before also brought the server's trigger file down, and the case
        // without a local one writes nothing over it, so it has to be removed here.
        QFile::remove(localFolder() + QStringLiteral("Version.txt"));
        useTriggerFiles(c.local, c.server);
        // True is expected in every case, whether the file was copied or was already up to date.
        EXPECT_TRUE(run()) << boxTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(copied(), c.copies) << c.local.constData() << " vs " << c.server.constData();
    }
}

TEST_F(CopyDownDriverTest, MissingServerTriggerCountsAsUpToDate)
{
    useTriggerFiles("1.0\n", QByteArray());
    // With no server version to compare, the start goes on with the local program and the user
    // gets one box about the file that could not be opened.
    EXPECT_TRUE(run());
    EXPECT_FALSE(copied());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().front().startsWith(QStringLiteral("File Open Failure on ")));
}

TEST_F(CopyDownDriverTest, ReleaseHoldSkipsTheCheck)
{
    useTriggerFiles("1.0\n", "2.0\n");
    // The server has the newer version, 2.0 against 1.0, so only the release argument can be what
    // keeps the copy from happening.
    EXPECT_TRUE(run(false));
    EXPECT_FALSE(copied());
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(CopyDownDriverTest, SameTriggerPathsSkipTheCheck)
{
    // The server and the local folder are made the same. The test writes no trigger file, so the
    // empty list of boxes shows that none was looked for: a missing one is reported, as the test
    // of the missing server trigger shows.
    setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), localFolder());
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("1"));
    test::writeText(localFolder() + QStringLiteral("app"), "local app");
    EXPECT_TRUE(CopyDownDriver(context()).CopyDown_Latest(localFolder(), localFolder(), QStringLiteral("app"), {}, {},
                                                          false, true));
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(CopyDownDriverTest, VersionTableOfDatabaseApplications)
{
    struct Case {
        QStringList local;
        QStringList server;
        bool copies;
    };
    // The highest version in each table counts, not the last row or the number of rows. {1.2, 1.0}
    // and {1.0, 1.2} both give 1.2, so nothing is copied, and {2.10} equals {2.9, 2.10}. With
    // {2.9} against {2.10} the parts are compared as numbers and the server wins.
    const QList<Case> cases{
        {{"1.0", "1.1"}, {"1.0", "1.1", "1.2"}, true},
        {{"1.2", "1.0"}, {"1.0", "1.2"}, false},
        {{"2.9"}, {"2.10"}, true},
        {{"2.10"}, {"2.9", "2.10"}, false},
    };
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File1"), QStringLiteral("App.db"));
    for (const Case &c : cases) {
        test::writeVersionTable(localFolder() + QStringLiteral("App.db"), c.local);
        test::writeVersionTable(serverFolder() + QStringLiteral("App.db"), c.server);
        EXPECT_TRUE(CopyDownDriver(context()).CopyDown_Latest(serverFolder(), localFolder(), QStringLiteral("App.db"),
                                                              QStringLiteral("Admin"), {}, false, true));
        // Comparing whole files tells whether a copy was made only because the two tables differ
        // in every case, even where their highest versions are equal.
        const bool nowServer = test::readAll(localFolder() + QStringLiteral("App.db")) ==
                               test::readAll(serverFolder() + QStringLiteral("App.db"));
        EXPECT_EQ(nowServer, c.copies) << c.local.join(',').toStdString() << " vs " << c.server.join(',').toStdString();
    }
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(CopyDownDriverTest, EmptyVersionTableMeansOutOfDate)
{
    setCopyDown(QStringLiteral("FileList"), QStringLiteral("File1"), QStringLiteral("App.db"));
    // The table exists but has no rows, so there is no local version to compare. The user gets one
    // box about it, and the server's file is then copied over the local one.
    test::writeVersionTable(localFolder() + QStringLiteral("App.db"), {});
    test::writeVersionTable(serverFolder() + QStringLiteral("App.db"), {QStringLiteral("1.0")});
    EXPECT_TRUE(CopyDownDriver(context()).CopyDown_Latest(serverFolder(), localFolder(), QStringLiteral("App.db"), {},
                                                          {}, false, true));
    EXPECT_EQ(test::readAll(localFolder() + QStringLiteral("App.db")), test::readAll(serverFolder() + QStringLiteral("App.db")));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().front().endsWith(QStringLiteral("Error at Version Check - Method 2.  Stage 4")));
}

TEST_F(CopyDownDriverTest, ProgramVersionsComeFromTheirMarkers)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.9"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.10"));
    EXPECT_TRUE(run());
    EXPECT_EQ(test::readAll(localFolder() + QStringLiteral("app")), test::readAll(serverFolder() + QStringLiteral("app")));

    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("2.0.0.1"));
    EXPECT_TRUE(run());
    EXPECT_NE(test::readAll(localFolder() + QStringLiteral("app")), test::readAll(serverFolder() + QStringLiteral("app")));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('|').toStdString();
}

TEST_F(CopyDownDriverTest, MissingLocalCodeFileIsCopiedWithoutAMessage)
{
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("1.0.0.0"));
    // A first installation has no local program yet; that counts as out of date and is no error,
    // so no box appears.
    EXPECT_TRUE(run());
    EXPECT_TRUE(QFile::exists(localFolder() + QStringLiteral("app")));
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(CopyDownDriverTest, MissingServerCodeFileFailsTheCopyDown)
{
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("1.0.0.0"));
    const QByteArray before = test::readAll(localFolder() + QStringLiteral("app"));
    setStartUp(QStringLiteral("Messages"), QStringLiteral("msgInstallationFailed"), QStringLiteral("Update failed"));
    // Unlike a missing trigger file, a missing program on the server makes the whole copy-down
    // fail, and the local program has to stay as it was.
    EXPECT_FALSE(run());
    EXPECT_EQ(test::readAll(localFolder() + QStringLiteral("app")), before);
    const QStringList texts = boxTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), QStringLiteral("StartUp Error 11 - Error in opening Code File Database ") + serverFolder() +
                                 QStringLiteral("app"));
    // The driver adds the "Press any key" ending itself; the setting holds only "Update failed".
    EXPECT_EQ(texts.last(), QStringLiteral("Update failed. Press any key to continue"));
    EXPECT_TRUE(m_waiter.plainWaits.isEmpty());
    EXPECT_FALSE(m_ui.statusVisible());
}

TEST_F(CopyDownDriverTest, NonNumericCheckMethodWarnsAndUsesTheVersionTable)
{
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("two"));
    test::writeVersionedApp(localFolder() + QStringLiteral("app"), QStringLiteral("1.0.0.0"));
    test::writeVersionedApp(serverFolder() + QStringLiteral("app"), QStringLiteral("1.0.0.1"));
    EXPECT_TRUE(run());
    EXPECT_EQ(test::readAll(localFolder() + QStringLiteral("app")), test::readAll(serverFolder() + QStringLiteral("app")));
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Type mismatch: IsUpToDateMethod \"two\"")});
}

TEST_F(CopyDownDriverTest, MessagesAndWaitAroundASuccessfulCopyDown)
{
    useTriggerFiles("1.0\n", "2.0\n");
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("WaitSecs"), QStringLiteral("5"));
    setStartUp(QStringLiteral("Messages"), QStringLiteral("msgCodeFileToBeCopiedDown"), QStringLiteral("A new version"));
    setStartUp(QStringLiteral("Messages"), QStringLiteral("msgInstallationComplete"), QStringLiteral("Done"));
    EXPECT_TRUE(run());
    EXPECT_TRUE(copied());
    // The announcement comes first, as it is set, and the completion message last, with the "Press
    // any key" ending added.
    EXPECT_EQ(boxTexts(), (QStringList{QStringLiteral("A new version"), QStringLiteral("Done. Press any key to continue")}));
    // WaitSecs leads to a single wait of that many seconds.
    EXPECT_EQ(m_waiter.plainWaits, QList<int>{5});
    EXPECT_FALSE(m_ui.statusVisible());
    // The test itself never sets this flag, yet it reads "YES" afterwards, the spelling that lets
    // the messages show.
    EXPECT_EQ(startUpValue(QStringLiteral("CopyDown"), QStringLiteral("DisplayCopyDownMsgYN")), QStringLiteral("YES"));
}

TEST_F(CopyDownDriverTest, AnnouncementFollowsDisplayFlagAndSuppression)
{
    useTriggerFiles("1.0\n", "2.0\n");
    setStartUp(QStringLiteral("Messages"), QStringLiteral("msgCodeFileToBeCopiedDown"), QStringLiteral("A new version"));
    // The flag is case-sensitive: "Yes" is not "YES", so the copy is made without an announcement.
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("DisplayCopyDownMsgYN"), QStringLiteral("Yes"));
    EXPECT_TRUE(run());
    EXPECT_TRUE(boxTexts().isEmpty());

    // The first run also copied the trigger file, so both sides are at 2.0 now. Removing the local
    // one makes it out of date again; otherwise the second run would have nothing to announce and
    // would prove nothing about the suppression.
    QFile::remove(localFolder() + QStringLiteral("Version.txt"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("DisplayCopyDownMsgYN"), QStringLiteral("YES"));
    context().messages().setSuppressErrorMsgs(true);
    EXPECT_TRUE(run());
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(CopyDownDriverTest, UnknownMethodCopiesNothingButWaits)
{
    useTriggerFiles("1.0\n", "2.0\n");
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("CopyDownMethod"), QStringLiteral("4"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("WaitSecs"), QStringLiteral("3"));
    setStartUp(QStringLiteral("Messages"), QStringLiteral("msgInstallationComplete"), QStringLiteral("Done"));
    // A method the driver does not know still gives true: nothing is copied and no completion
    // message appears, but the wait is made.
    EXPECT_TRUE(run());
    EXPECT_FALSE(copied());
    EXPECT_EQ(m_waiter.plainWaits, QList<int>{3});
    EXPECT_TRUE(boxTexts().isEmpty());
    QStringList lines;
    for (const UiCall &call : m_ui.callsOf(UiCallKind::StatusShow))
        lines << call.text;
    // Only the general line is shown; the comparison of the whole list rules out any further
    // status line.
    EXPECT_EQ(lines, QStringList{QStringLiteral("Copying down latest version....")});
}

TEST_F(CopyDownDriverTest, DebugModeShowsTheCheckResult)
{
    useTriggerFiles("2.0\n", "2.0\n");
    context().messages().setDebugMode(true);
    EXPECT_TRUE(run());
    // Equal versions count as up to date, which the debug box shows as -1, the value for true
    // here.
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("fIsUptoDateYN% : -1")});
}

// A user's start that waits for a slow check of a program is told what it waits for, when the
// copy-down messages show: before a new copy is put in place, and before a local copy starts.
TEST_F(CopyDownDriverTest, AUserWaitingForASlowCheckOfAProgramIsToldOfIt)
{
    const auto program = [this](const QString &path, const QByteArray &version) { writeStandIn(path, version); };
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("2"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("DisplayCopyDownMsgYN"), QStringLiteral("YES"));
    // Each program under check answers only once the user has been told: the line lets it go on.
    const QString hold = m_temp.filePath(QStringLiteral("told"));
    const test::ScopedVariable slow("ZYM_TEST_APP_VERSION_ANSWER", "hang");
    const test::ScopedVariable told("ZYM_TEST_APP_HOLD_FILE", QFile::encodeName(hold));
    // Each line as it shows, and whether the new copy was in place yet.
    QList<std::pair<QString, bool>> shown;
    // Runs while the driver is still inside run(). Writing the hold file at the "Checking" line is
    // what lets the waiting program answer; if the line never came, the check could not be
    // answered.
    m_ui.setStatusShown([&](const QString &line) {
        shown.append({line, test::readAll(localFolder() + QStringLiteral("app")).endsWith("3.0.0.0;")});
        if (line.startsWith(QLatin1String("Checking")))
            test::writeText(hold, "told");
    });
    // Returns the "Checking" lines seen since the last call and resets the state for the next run.
    // Without removing the hold file, the next program would answer at once and its check would
    // not be slow.
    const auto checkingLines = [&] {
        QList<std::pair<QString, bool>> lines;
        for (const auto &line : shown) {
            if (line.first.startsWith(QLatin1String("Checking")))
                lines << line;
        }
        shown.clear();
        QFile::remove(hold);
        return lines;
    };

    program(localFolder() + QStringLiteral("app"), "2.0.0.0");
    program(serverFolder() + QStringLiteral("app"), "3.0.0.0");
    EXPECT_TRUE(run());
    EXPECT_TRUE(test::readAll(localFolder() + QStringLiteral("app")).endsWith("3.0.0.0;"));
    EXPECT_EQ(checkingLines(), (QList<std::pair<QString, bool>>{
                                   {QStringLiteral("Checking the new program app before it is put in place..."), false}}));
    EXPECT_TRUE(run());
    EXPECT_EQ(checkingLines(),
              (QList<std::pair<QString, bool>>{{QStringLiteral("Checking the program app before it starts..."), true}}));
}
// A release refused for what it is is noted with all it was judged by: later starts skip it with
// one line of the log and no box, while the settings name it as they did, its files on the server
// stand as they were copied and what it drew on of this computer stands as it did. Any of these
// changed (a file of it written again, its list, the server folder, a library it drew on, a folder
// or variable that leads the loader to its libraries), the next start tries it again.
TEST_F(CopyDownDriverTest, ARefusedReleaseIsSkippedOnlyWhileAllItWasJudgedByStandsAsItDid)
{
    const QByteArray stand = test::readAll(test::fakeAppProgram());
    const auto program = [this](const QString &path, const QByteArray &version) { writeStandIn(path, version); };
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("IsUpToDateMethod"), QStringLiteral("2"));
    // The copy of the server's program ends with a failure when asked its version.
    const test::ScopedVariable refuses("ZYM_TEST_APP_VERSION_ANSWER", "status");
    // A folder of this computer where the loader looks for libraries, with the C++ library the
    // program needs in it.
    const QString computers = m_temp.filePath(QStringLiteral("computer-lib/"));
    QDir().mkpath(computers);
    // Asks the loader which file std::terminate was loaded from, which gives the path of the C++
    // library in use. dladdr returns 0 when it finds nothing. The name is checked too, because
    // with the library linked in statically the path would be that of the test program.
    Dl_info cppInfo{};
    ASSERT_NE(::dladdr(reinterpret_cast<void *>(&std::terminate), &cppInfo), 0);
    const QString cppLibrary = QFile::decodeName(cppInfo.dli_fname);
    const QString cppName = QFileInfo(cppLibrary).fileName();
    ASSERT_TRUE(cppName.startsWith(QLatin1String("libstdc++.so"))) << cppLibrary.toStdString();
    const QString moved = m_temp.filePath(QStringLiteral("server-moved/"));
    QStringList logged;
    context().messages().setLog([&logged](const QString &line) { logged << line; }, false);
    // Counts the refusals in all boxes shown so far, not just the latest, so each round compares
    // with the count it started from.
    const auto refusals = [&] {
        qsizetype found = 0;
        for (const QString &text : boxTexts())
            found += text.count(QStringLiteral("it ended with status 7 when asked its version."));
        return found;
    };
    // Each row is one change made between a refusal and the next start, and whether that start has
    // to try the release again. Two rows write a file again with the same bytes and still expect a
    // new try, so the same contents alone are not enough for a file to count as unchanged.
    const struct {
        const char *name;
        std::function<void()> change;
        bool triedAgain;
    } changes[] = {
        {"nothing", [] {}, false},
        {"a file of it on the server written again", [&] { program(serverFolder() + QStringLiteral("app"), "3.0.0.0"); }, true},
        {"its list",
         [&] {
             // The added file really exists on the server, so that the second refusal is due to
             // the program and not to a file that cannot be found.
             test::writeText(serverFolder() + QStringLiteral("notes.txt"), "notes");
             setCopyDown(QStringLiteral("FileList"), QStringLiteral("File2"), QStringLiteral("notes.txt"));
         },
         true},
        {"the server folder, moved with the old one left",
         [&] {
             QDir().mkpath(moved);
             ASSERT_TRUE(QFile::copy(serverFolder() + QStringLiteral("app"), moved + QStringLiteral("app")));
             // The second start reads its server folder back from the settings, so this line is
             // what sends it to the moved copy. The program there has the same bytes; only the
             // place differs.
             setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), moved);
         },
         true},
        {"a library of this computer it drew on, written again",
         [&] { test::writeText(computers + cppName, test::readAll(computers + cppName)); }, true},
        {"a folder that leads the loader to its libraries", [&] { test::writeText(computers + QStringLiteral("other.txt"), "x"); },
         true},
        {"a variable that does", [&] { qputenv("LD_LIBRARY_PATH", QFile::encodeName(computers + QStringLiteral(":") + moved)); }, true},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.name);
        // Undoes what the round before may have changed, so that every row starts from the same
        // folder, list and library and tests its own change alone.
        setStartUp(QStringLiteral("Paths"), QStringLiteral("ServerSystemPath"), serverFolder());
        setCopyDown(QStringLiteral("FileList"), QStringLiteral("File2"), QString());
        QFile::remove(computers + QStringLiteral("other.txt"));
        QFile::remove(computers + cppName);
        ASSERT_TRUE(QFile::copy(cppLibrary, computers + cppName));
        // Set inside the loop, so that each round begins with this one folder, whatever the last
        // row does to the variable.
        const test::ScopedVariable searched("LD_LIBRARY_PATH", QFile::encodeName(computers));
        program(localFolder() + QStringLiteral("app"), "2.0.0.0");
        // Written again in every round. As the second row shows, that ends an earlier refusal, so
        // the first run below is a real try and not a skip.
        program(serverFolder() + QStringLiteral("app"), "3.0.0.0");
        const qsizetype before = refusals();
        EXPECT_FALSE(run());
        EXPECT_EQ(refusals(), before + 1);
        ASSERT_TRUE(boxTexts().last().contains(QStringLiteral("This release is not copied down again until")))
            << boxTexts().last().toStdString();
        // Drops the lines of the first refusal, so that the log holds only what the second start
        // writes.
        logged.clear();

        change.change();
        // Taken after the change and before the second start, so that any box from a skipped
        // release would show as a difference.
        const qsizetype boxesBefore = boxTexts().size();
        // A copy-down refused again fails; one that skips the release lets the start go on.
        EXPECT_EQ(CopyDownDriver(context()).CopyDown_Latest(context().settings().Get_ServerPathSlash(serverFolder()), localFolder(),
                                                            QStringLiteral("app"), QStringLiteral("Admin"), QString(), false, true),
                  !change.triedAgain);
        EXPECT_EQ(test::readAll(localFolder() + QStringLiteral("app")), stand + "ZYM-VERSION:2.0.0.0;");
        if (change.triedAgain) {
            // One refusal from the first run and one from the second; the log must not say that
            // the release was skipped.
            EXPECT_EQ(refusals(), before + 2);
            EXPECT_FALSE(logged.join(QLatin1Char('|')).contains(QStringLiteral("is not copied down: it was refused")))
                << logged.join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_EQ(boxTexts().size(), boxesBefore) << boxTexts().join(QLatin1Char('|')).toStdString();
            ASSERT_EQ(logged.size(), 1);
            // The line repeats the reason noted at the refusal, so someone reading the log learns
            // why the release is skipped. The server folder fills both places marked %1.
            EXPECT_TRUE(logged.first().startsWith(QStringLiteral("The release in \"%1\" is not copied down: it was refused at an "
                                                                 "earlier start (The program \"%1app\" cannot start: it ended with "
                                                                 "status 7 when asked its version.")
                                                      .arg(serverFolder())))
                << logged.first().toStdString();
        }
    }
}

} // namespace
} // namespace zym
