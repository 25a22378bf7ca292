// Tests of the launcher's file and folder helpers, on real temporary folders.
#include "tests/startup/LauncherTestSupport.h"

#include "platform/version/VersionReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

namespace zym {
namespace {

using test::LauncherFixture;

// Runs the file and folder helpers on real files below the fixture's temporary root and checks
// what they answer, what they leave on disk and which boxes they show. The helpers come from the
// context that LauncherFixture builds, so their boxes go to its scripted UI and are read back with
// boxTexts(). That list grows through a test, so a count covers the boxes of the earlier steps
// too. The test of raised rights also has to run the event loop, because its box comes after the
// call has returned.
class LauncherFilesTest : public LauncherFixture {
protected:
    const LauncherFiles &files() { return context().files(); }
};

TEST_F(LauncherFilesTest, ExistenceAndOpening)
{
    const QString file = test::writeText(root() + QStringLiteral("a.txt"), "x");
    EXPECT_TRUE(files().File_Exists(file));
    // A folder is not a file and a file is not a folder: each question is answered for its own
    // kind, and an empty path counts as no file.
    EXPECT_FALSE(files().File_Exists(root()));
    EXPECT_FALSE(files().File_Exists(QString()));
    EXPECT_TRUE(files().Folder_Exists(root()));
    EXPECT_FALSE(files().Folder_Exists(file));
    EXPECT_TRUE(files().File_CanOpen(file));
    EXPECT_FALSE(files().File_CanOpen(root() + QStringLiteral("none.txt")));
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(LauncherFilesTest, DeleteAnswersWithoutMessages)
{
    EXPECT_FALSE(files().File_Delete(root() + QStringLiteral("missing.txt")));
    const QString readOnly = test::writeText(root() + QStringLiteral("ro.txt"), "x");
    QFile::setPermissions(readOnly, QFile::ReadOwner);
    // On Linux removing a file takes write permission on its folder, not on the file, so this
    // refusal has to come from the helper itself.
    EXPECT_FALSE(files().File_Delete(readOnly));
    EXPECT_TRUE(QFile::exists(readOnly));
    const QString plain = test::writeText(root() + QStringLiteral("plain.txt"), "x");
    EXPECT_TRUE(files().File_DeleteYN(plain));
    EXPECT_FALSE(QFile::exists(plain));
    // boxTexts() gathers messages, warnings and errors; a question asked with ShowConfirm is not
    // among them.
    EXPECT_TRUE(boxTexts().isEmpty());
}

TEST_F(LauncherFilesTest, RenameNeverReplacesAndCopyDoes)
{
    const QString a = test::writeText(root() + QStringLiteral("a.txt"), "A");
    const QString b = test::writeText(root() + QStringLiteral("b.txt"), "B");
    // The target exists, so the rename fails with a box and b.txt keeps its "B"; the copy below
    // overwrites the same file without one.
    EXPECT_FALSE(files().File_Rename(a, b));
    EXPECT_EQ(boxTexts().size(), 1);
    EXPECT_EQ(test::readAll(b), QByteArray("B"));
    EXPECT_TRUE(files().File_Copy(a, b));
    EXPECT_EQ(test::readAll(b), QByteArray("A"));
    EXPECT_TRUE(files().File_Rename(a, root() + QStringLiteral("c.txt")));
    EXPECT_FALSE(QFile::exists(a));
    // The rename has moved a.txt away, so the source is missing, which brings the second box.
    EXPECT_FALSE(files().File_Copy(a, b));
    EXPECT_EQ(boxTexts().size(), 2);
}

TEST_F(LauncherFilesTest, FolderCreateMakesUpOneMissingLevel)
{
    const QString twoLevels = root() + QStringLiteral("p/c");
    // Neither p nor p/c exists: the one missing parent is made along with the folder.
    files().Folder_Create(twoLevels);
    EXPECT_TRUE(QDir(twoLevels).exists());

    const QString threeLevels = root() + QStringLiteral("x/y/z");
    files().Folder_Create(threeLevels);
    // With two parents missing nothing is made, not even the first level, and no box tells of it.
    EXPECT_FALSE(QDir(root() + QStringLiteral("x")).exists());

    EXPECT_TRUE(boxTexts().isEmpty());
    files().Folder_Create(twoLevels);
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Folder already exists!!")});
    // Unlike Folder_Create, this takes an existing folder as success, so the count stays at one.
    EXPECT_TRUE(files().Folder_CreatePath(twoLevels));
    EXPECT_EQ(boxTexts().size(), 1);
}

TEST_F(LauncherFilesTest, OwnFolderVersionAndUser)
{
    EXPECT_EQ(files().Get_AppPathSlash(), launcherFolder());
    EXPECT_EQ(LauncherFiles::Get_AppVersion(), currentProgramVersion());
    EXPECT_EQ(LauncherFiles::Get_VersionText(), QStringLiteral("Version ") + currentProgramVersion());
    EXPECT_FALSE(files().Get_WindowsUserName().isEmpty());
}

// The user cancels the authentication that raises rights: told in a box, as the launcher's other
// errors are, once the start has ended. A stand-in pkexec, first on the path, refuses as pkexec does.
TEST_F(LauncherFilesTest, ARefusalToRaiseRightsIsShownInABox)
{
    const QString bin = root() + QStringLiteral("bin/");
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString pkexec = test::writeText(bin + QStringLiteral("pkexec"),
                                           "#!/bin/sh\necho 'Error executing command as another user: Request dismissed' >&2\n"
                                           "exit 126\n");
    // writeText leaves a plain file, which a search of the path would pass over until it may be
    // executed.
    QFile::setPermissions(pkexec, QFile::permissions(pkexec) | QFile::ExeOwner);
    // The old path stays behind the new folder, so the shell and its tools are still found. The
    // variable gets its old value back when the test ends.
    const test::ScopedVariable path("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    const QString program = test::writeText(root() + QStringLiteral("setup-tool"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);

    // The start itself succeeds, since pkexec does run; the refusal is known only when it exits
    // with 126.
    ASSERT_TRUE(files().zShellExecute_RunAs(program, {}, WindowStyle::MaximizedFocus).ok());
    // The box comes from the event loop once the start has ended.
    for (int i = 0; i < 600 && boxTexts().isEmpty(); ++i) {
        // 600 rounds of 50 ms sleep bound the wait at about 30 seconds, plus the time spent on
        // events; the first box ends it early.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join('|').toStdString();
    EXPECT_TRUE(boxTexts().first().contains(program + QStringLiteral(" was not started: administrator rights were not given")))
        << boxTexts().first().toStdString();
    EXPECT_TRUE(boxTexts().first().contains(QStringLiteral("Request dismissed"))) << boxTexts().first().toStdString();
}

} // namespace
} // namespace zym
