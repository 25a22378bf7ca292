// Tests of the three copy-down methods against real server and local folders.
#include "tests/startup/LauncherTestSupport.h"

#include "startup/CopyDownMethods.h"
#include "startup/StagedCopy.h"

#include <QDir>
#include <QFile>

namespace zym {
namespace {

using test::LauncherFixture;

// Runs CopyDownMethods against real folders on disk. A test writes files to the server folder,
// lists them in the copy-down settings, calls one method, and then compares the return value, the
// local files, and the box, status or log texts that the fixture recorded. Settings and files have
// to be in place before the call. The failure tests also compare the whole local folder, so a
// half-finished copy or a leftover working file shows up as an extra entry.
class CopyDownMethodsTest : public LauncherFixture {
protected:
    // The base set-up runs first because the program setting is written into what it prepares.
    // Tests that list "app" therefore copy the configured program itself, while those that list
    // names such as "a" copy other files.
    void SetUp() override
    {
        LauncherFixture::SetUp();
        configurePlainProgram(QStringLiteral("app"));
    }
    // The number becomes part of the key, so 3 writes File3. Numbers may leave gaps, and using one
    // again replaces its entry, which the test of refused entries relies on when it turns File1
    // from "../secret.txt" into "app".
    void listFile(int n, const QString &entry) { setCopyDown(QStringLiteral("FileList"), QStringLiteral("File%1").arg(n), entry); }
    void listFolder(int n, const QString &entry)
    {
        setCopyDown(QStringLiteral("FolderList"), QStringLiteral("Folder%1").arg(n), entry);
    }
    // Returns the path that was written, so that a test can hand the same file on as the trigger
    // file.
    QString serverFile(const QString &name, const QByteArray &content)
    {
        return test::writeText(serverFolder() + name, content);
    }
    QByteArray local(const QString &name) const { return test::readAll(localFolder() + name); }
    // Hidden entries are included because the copy keeps its own notes under names that start with
    // a dot; without the flag a leftover of that kind would go unnoticed. Sorting by name gives a
    // fixed order for whole-list comparison: dot names, then capitals, then small letters.
    QStringList localEntries(const QString &sub = QString()) const
    {
        return QDir(localFolder() + sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(CopyDownMethodsTest, Method2CopiesTheListAndTheTriggerFile)
{
    serverFile(QStringLiteral("app"), "app 2");
    serverFile(QStringLiteral("data.txt"), "data 2");
    serverFile(QStringLiteral("Forms/f.txt"), "form 2");
    const QString trigger = serverFile(QStringLiteral("Version.txt"), "2.0\n");
    listFile(1, QStringLiteral("app"));
    listFile(3, QStringLiteral("data.txt"));
    listFile(20, QStringLiteral("Forms/f.txt"));
    // Entry 20 is copied and entry 21 is past the end of what method 2 reads. This file does not
    // exist on the server, so reading the entry would make the copy fail, as any listed but
    // missing file does. The unused number 2 shows that a gap does not end the list.
    listFile(21, QStringLiteral("beyond.txt"));
    QDir().mkpath(localFolder() + QStringLiteral("Forms"));
    // Of the listed files, just this one has an older local copy, so the run covers both replacing
    // a file and adding new ones.
    test::writeText(localFolder() + QStringLiteral("app"), "app 1");

    CopyDownMethods methods(context());
    ASSERT_TRUE(methods.CopyDown2_Files(serverFolder(), localFolder(), trigger, localFolder() + QStringLiteral("Version.txt")));
    EXPECT_EQ(local(QStringLiteral("app")), QByteArray("app 2"));
    EXPECT_EQ(local(QStringLiteral("data.txt")), QByteArray("data 2"));
    EXPECT_EQ(local(QStringLiteral("Forms/f.txt")), QByteArray("form 2"));
    EXPECT_EQ(local(QStringLiteral("Version.txt")), QByteArray("2.0\n"));
    EXPECT_FALSE(QFile::exists(localFolder() + QStringLiteral("beyond.txt")));
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    // The app it replaced waits in the kept set until the new set has started.
    // Where each copy came from is noted beside them.
    EXPECT_EQ(localEntries(), (QStringList{QStringLiteral(".copydown.from"), StagedCopy::keptFolderName(), QStringLiteral("Forms"),
                                           QStringLiteral("Version.txt"), QStringLiteral("app"), QStringLiteral("data.txt")}));
    // Reporting the start removes the kept folder and nothing else: the note of where the copies
    // came from has to survive it.
    StagedCopy::keptSetStarted(localFolder());
    EXPECT_EQ(localEntries(), (QStringList{QStringLiteral(".copydown.from"), QStringLiteral("Forms"), QStringLiteral("Version.txt"),
                                           QStringLiteral("app"), QStringLiteral("data.txt")}));
}

// The good file is listed before the missing one, so a method that copied straight into place
// would already have replaced "app 1" when it failed. The folder must hold nothing but the old app
// afterwards. A Version.txt there would announce 2.0 beside a program that is still the old one.
TEST_F(CopyDownMethodsTest, Method2FailureLeavesTheLocalCopyAsItWas)
{
    serverFile(QStringLiteral("app"), "app 2");
    listFile(1, QStringLiteral("app"));
    listFile(2, QStringLiteral("missing.dll"));
    test::writeText(localFolder() + QStringLiteral("app"), "app 1");
    const QString trigger = serverFile(QStringLiteral("Version.txt"), "2.0\n");

    CopyDownMethods methods(context());
    EXPECT_FALSE(methods.CopyDown2_Files(serverFolder(), localFolder(), trigger, localFolder() + QStringLiteral("Version.txt")));
    EXPECT_EQ(local(QStringLiteral("app")), QByteArray("app 1"));
    EXPECT_EQ(localEntries(), QStringList{QStringLiteral("app")});
    // Asserted rather than expected, because front() on an empty list is undefined.
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().front().startsWith(QStringLiteral("Copy Error: Source: ") + serverFolder() +
                                              QStringLiteral("missing.dll   Dest: ") + localFolder() +
                                              QStringLiteral("missing.dll")))
        << boxTexts().front().toStdString();
}

TEST_F(CopyDownMethodsTest, Method2MissingTriggerFolderIsReportedButNotFatal)
{
    serverFile(QStringLiteral("app"), "app 2");
    listFile(1, QStringLiteral("app"));
    const QString trigger = serverFile(QStringLiteral("Version.txt"), "2.0\n");
    // The StartUp folder is not made locally, so the trigger file has nowhere to go. Unlike a
    // missing listed file, this costs one box while the method still returns true and the app is
    // updated.
    const QString localTrigger = localFolder() + QStringLiteral("StartUp/Version.txt");
    CopyDownMethods methods(context());
    EXPECT_TRUE(methods.CopyDown2_Files(serverFolder(), localFolder(), trigger, localTrigger));
    EXPECT_EQ(local(QStringLiteral("app")), QByteArray("app 2"));
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().front().startsWith(QStringLiteral("Copy Error: Source: ") + trigger + QStringLiteral("   Dest: ") +
                                              localTrigger));
}

// The trigger file is a file of the share like the others, and comes with them: this computer
// has not seen the program and the trigger file stand unchanged yet, so the copy watches both for
// the settle age, the status line saying what it waits for, and then brings both down. One that
// changes while it is watched holds the whole copy back: the log names it, and no box is shown.
TEST_F(CopyDownMethodsTest, Method2WatchesTheProgramAndTheTriggerFileTogether)
{
    listFile(1, QStringLiteral("app"));
    setStartUp(QStringLiteral("CopyDown"), QStringLiteral("SettleSecs"), QStringLiteral("2"));
    QStringList lines;
    // The callback holds a reference to the list, so the list is declared outside the loop and
    // cleared at the start of a pass instead of being made anew.
    context().messages().setLog([&lines](const QString &line) { lines << line; }, false);
    const QString localTrigger = localFolder() + QStringLiteral("Version.txt");
    for (const bool changes : {true, false}) {
        SCOPED_TRACE(changes);
        m_ui.reset();
        lines.clear();
        // Forgets what an earlier pass noted about the server files. Otherwise the second pass
        // could find them already known and skip the wait whose status text is expected below.
        QFile::remove(localFolder() + QStringLiteral(".copydown.seen"));
        serverFile(QStringLiteral("app"), "app 2");
        const QString trigger = serverFile(QStringLiteral("Version.txt"), "2.1\n");
        test::writeText(localFolder() + QStringLiteral("app"), "app 1");
        test::writeText(localTrigger, "2.0\n");
        QStringList shown;
        // The status text is the test's way into the middle of the watch: it appears once the
        // files have been looked at and the wait begins. Rewriting "2.1\n" as "2.1.1\n" at that
        // moment also changes the size, from 4 to 6 bytes, so the change does not depend on how
        // finely the file system keeps time.
        m_ui.setStatusShown([&](const QString &text) {
            shown << text;
            if (changes && text.startsWith(QStringLiteral("Waiting ")))
                serverFile(QStringLiteral("Version.txt"), "2.1.1\n");
        });
        CopyDownMethods methods(context());
        EXPECT_EQ(methods.CopyDown2_Files(serverFolder(), localFolder(), trigger, localTrigger), !changes);
        // A false return alone could also mean a failed copy. heldBack() tells the two apart, and
        // it must be false again when the copy succeeds.
        EXPECT_EQ(methods.heldBack(), changes);
        EXPECT_TRUE(shown.contains(QStringLiteral("Waiting 2 seconds for app, Version.txt on the server to stand unchanged before "
                                                  "copying...")))
            << shown.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(m_ui.callsOf(UiCallKind::Beep).empty());
        EXPECT_EQ(local(QStringLiteral("app")), changes ? QByteArray("app 1") : QByteArray("app 2"));
        EXPECT_EQ(local(QStringLiteral("Version.txt")), changes ? QByteArray("2.0\n") : QByteArray("2.1\n"));
        if (changes) {
            ASSERT_EQ(lines.size(), 1);
            EXPECT_EQ(lines.first(), QStringLiteral("The copy-down waits: The file \"%1\" is still being written: it changed while "
                                                    "this computer waited for it to stand unchanged. It is copied down at a later "
                                                    "start, once this computer has seen it unchanged for 2 seconds.")
                                         .arg(trigger));
        } else {
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST_F(CopyDownMethodsTest, Method2RefusesEntriesThatLeaveTheFolders)
{
    // The file really exists where the entry points, so the refusal comes from the path leaving
    // the folder and not from a missing source.
    test::writeText(root() + QStringLiteral("secret.txt"), "secret");
    listFile(1, QStringLiteral("../secret.txt"));
    CopyDownMethods methods(context());
    EXPECT_FALSE(methods.CopyDown2_Files(serverFolder(), localFolder(), serverFolder(), localFolder()));
    EXPECT_TRUE(localEntries().isEmpty());

    // A trigger file named outside the local folder is not written there.
    serverFile(QStringLiteral("app"), "app 2");
    listFile(1, QStringLiteral("app"));
    const QString trigger = serverFile(QStringLiteral("Version.txt"), "2.0\n");
    // The destination climbs out through "..", although it begins with the local folder's path.
    // Leaving the trigger file out does not fail the copy: the app still arrives and the result is
    // true.
    EXPECT_TRUE(methods.CopyDown2_Files(serverFolder(), localFolder(), trigger, localFolder() + QStringLiteral("../Version.txt")));
    EXPECT_EQ(local(QStringLiteral("app")), QByteArray("app 2"));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("Version.txt")));
}

TEST_F(CopyDownMethodsTest, Method3MakesFoldersAndCopiesIntoTheFirstLevel)
{
    listFolder(1, QStringLiteral("Forms"));
    listFolder(2, QStringLiteral("Forms/Sub"));
    listFolder(4, QStringLiteral("Late/Inner"));
    listFolder(5, QStringLiteral("Late"));
    serverFile(QStringLiteral("app"), "app 2");
    serverFile(QStringLiteral("Forms/f.txt"), "form");
    serverFile(QStringLiteral("Forms/Deep/d.txt"), "deep");
    // Reports is not in the folder list and is not made by the test, so the method has to create
    // the first-level folder of a file entry itself.
    serverFile(QStringLiteral("Reports/r.txt"), "report");
    serverFile(QStringLiteral("last.txt"), "last");
    listFile(1, QStringLiteral("app"));
    listFile(3, QStringLiteral("Forms/f.txt"));
    listFile(4, QStringLiteral("Forms/Deep/d.txt"));
    listFile(5, QStringLiteral("Reports/r.txt"));
    // Method 3 reads further than method 2: an entry numbered 30 is still copied.
    listFile(30, QStringLiteral("last.txt"));

    CopyDownMethods methods(context());
    ASSERT_TRUE(methods.CopyDown3_All(serverFolder(), localFolder()));
    EXPECT_EQ(local(QStringLiteral("app")), QByteArray("app 2"));
    EXPECT_EQ(local(QStringLiteral("Forms/f.txt")), QByteArray("form"));
    // Only the first folder level of an entry counts.
    EXPECT_EQ(local(QStringLiteral("Forms/d.txt")), QByteArray("deep"));
    EXPECT_EQ(local(QStringLiteral("Reports/r.txt")), QByteArray("report"));
    EXPECT_EQ(local(QStringLiteral("last.txt")), QByteArray("last"));
    EXPECT_TRUE(QDir(localFolder() + QStringLiteral("Forms/Sub")).exists());
    // Each folder entry makes one level, so a sub-folder listed before its parent is not made.
    EXPECT_TRUE(QDir(localFolder() + QStringLiteral("Late")).exists());
    EXPECT_FALSE(QDir(localFolder() + QStringLiteral("Late/Inner")).exists());
    EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(m_ui.statusVisible());
    EXPECT_TRUE(m_waiter.plainWaits.isEmpty());
}

// The number in the status text counts files copied, not list positions. File2 is unset, so "c"
// from File3 is shown as 2. Comparing the full list also proves that the gap produced no status
// text of its own.
TEST_F(CopyDownMethodsTest, Method3CountsOnlyListedFiles)
{
    serverFile(QStringLiteral("a"), "a");
    serverFile(QStringLiteral("c"), "c");
    listFile(1, QStringLiteral("a"));
    listFile(3, QStringLiteral("c"));
    CopyDownMethods methods(context());
    ASSERT_TRUE(methods.CopyDown3_All(serverFolder(), localFolder()));
    QStringList lines;
    for (const UiCall &call : m_ui.callsOf(UiCallKind::StatusShow))
        lines << call.text;
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Installing updated files - 1 - a"),
                                  QStringLiteral("Installing updated files - 2 - c")}));
}

// Again the good file comes first, so "a 1" surviving shows that nothing is put in place until the
// whole list has been fetched. The status line must be taken down on this path as well as after a
// success.
TEST_F(CopyDownMethodsTest, Method3FailureLeavesTheLocalCopyAsItWas)
{
    serverFile(QStringLiteral("a"), "a 2");
    listFile(1, QStringLiteral("a"));
    listFile(2, QStringLiteral("gone"));
    test::writeText(localFolder() + QStringLiteral("a"), "a 1");
    CopyDownMethods methods(context());
    EXPECT_FALSE(methods.CopyDown3_All(serverFolder(), localFolder()));
    EXPECT_EQ(local(QStringLiteral("a")), QByteArray("a 1"));
    EXPECT_EQ(localEntries(), QStringList{QStringLiteral("a")});
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts().front().startsWith(QStringLiteral("Copy Down Failed for ") + serverFolder() +
                                              QStringLiteral("gone to ") + localFolder() + QStringLiteral("gone")));
    EXPECT_FALSE(m_ui.statusVisible());
}

// The destination keeps the first folder and the file name and drops the folders between them.
// F/a.txt and F/G/a.txt therefore share one destination, F/a.txt, and cannot both be listed
// usefully.
TEST_F(CopyDownMethodsTest, Method3Destinations)
{
    EXPECT_EQ(CopyDownMethods::CopyDown3_Destination(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
    EXPECT_EQ(CopyDownMethods::CopyDown3_Destination(QStringLiteral("F/a.txt")), QStringLiteral("F/a.txt"));
    EXPECT_EQ(CopyDownMethods::CopyDown3_Destination(QStringLiteral("F/G/a.txt")), QStringLiteral("F/a.txt"));
}

TEST_F(CopyDownMethodsTest, Method1WaitsForTheInstallProgram)
{
    // The script sleeps 0.2 seconds before it writes, so done.txt would still be missing if the
    // method returned without waiting. The second line it writes comes from its environment and
    // shows that the launcher passed the window style "hidden". Using the folder of $0 keeps the
    // result independent of the working directory.
    const QString installer = test::writeText(
        launcherFolder() + QStringLiteral("install.sh"),
        "#!/bin/sh\nsleep 0.2\necho installed > \"$(dirname \"$0\")/done.txt\"\necho \"$ZYM_WINDOW_STYLE\" >> \"$(dirname \"$0\")/done.txt\"\n");
    QFile::setPermissions(installer, QFile::permissions(installer) | QFile::ExeOwner);
    setStartUp(QStringLiteral("Params"), QStringLiteral("InstallFile"), QStringLiteral("install.sh"));
    CopyDownMethods methods(context());
    EXPECT_TRUE(methods.CopyDown1(localFolder(), QStringLiteral("app")));
    EXPECT_EQ(test::readAll(launcherFolder() + QStringLiteral("done.txt")), QByteArray("installed\nhidden\n"));
    EXPECT_TRUE(boxTexts().isEmpty());
}

// One object serves all three cases, so the method has to read InstallFile anew at each call. The
// boxes add up across the calls, which is why the first case compares the whole list and the later
// ones look at the last entry.
TEST_F(CopyDownMethodsTest, Method1Failures)
{
    setStartUp(QStringLiteral("Params"), QStringLiteral("InstallFile"), QStringLiteral("missing.sh"));
    CopyDownMethods methods(context());
    EXPECT_FALSE(methods.CopyDown1(localFolder(), QStringLiteral("app")));
    EXPECT_EQ(boxTexts(), QStringList{launcherFolder() + QStringLiteral("missing.sh does not exist - Copy down Failed")});

    const QString failing = test::writeText(launcherFolder() + QStringLiteral("fail.sh"), "#!/bin/sh\nexit 3\n");
    QFile::setPermissions(failing, QFile::permissions(failing) | QFile::ExeOwner);
    setStartUp(QStringLiteral("Params"), QStringLiteral("InstallFile"), QStringLiteral("fail.sh"));
    EXPECT_FALSE(methods.CopyDown1(localFolder(), QStringLiteral("app")));
    EXPECT_EQ(boxTexts().last(), failing + QStringLiteral(" ended with exit code 3 - Copy down Failed"));

    // This file exists but has no execute permission, so it passes the check that the first case
    // fails and is stopped when it is started. That gives a different message from a program that
    // ran and returned a non-zero code.
    const QString notRunnable = test::writeText(launcherFolder() + QStringLiteral("plain.txt"), "text");
    setStartUp(QStringLiteral("Params"), QStringLiteral("InstallFile"), QStringLiteral("plain.txt"));
    EXPECT_FALSE(methods.CopyDown1(localFolder(), QStringLiteral("app")));
    EXPECT_TRUE(boxTexts().last().startsWith(notRunnable + QStringLiteral(" failed to execute!")));
}

} // namespace
} // namespace zym
