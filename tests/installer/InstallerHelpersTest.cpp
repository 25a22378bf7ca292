// Tests of the installer's name, path, file and folder helpers and its null replacement.
#include "installer/InstallerHelpers.h"

#include "tests/installer/InstallerTestKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace zym::installer;
using zym::test::ScopedScriptedUi;
using zym::test::TempFolder;

namespace {

TEST(InstallerHelpers, NameAndPathParts)
{
    const struct {
        const char *input;
        const char *afterDot;
        const char *last;
        const char *path;
        const char *parentFolder;
    } cases[] = {
        {"a.b.c", "b.c", "a.b.c", "", "/"},
        {"NoDot", "", "NoDot", "", "/"},
        {"/srv/app/file.tar.gz", "tar.gz", "file.tar.gz", "/srv/app/", "/srv/app/"},
        {"/srv/app/", "", "", "/srv/app/", "/srv/"},
        {"/srv/app", "", "app", "/srv/", "/srv/"},
        {"/", "", "", "/", "/"},
        {"", "", "", "", "/"},
    };
    for (const auto &c : cases) {
        const QString input = QString::fromLatin1(c.input);
        EXPECT_EQ(strGet_AfterDot(input), QString::fromLatin1(c.afterDot)) << c.input;
        EXPECT_EQ(fleGet_Path_Last(input), QString::fromLatin1(c.last)) << c.input;
        EXPECT_EQ(fleGet_FileName(input), QString::fromLatin1(c.last)) << c.input;
        EXPECT_EQ(fleGet_Path(input), QString::fromLatin1(c.path)) << c.input;
        EXPECT_EQ(fleGet_ParentFolder(input), QString::fromLatin1(c.parentFolder)) << c.input;
    }
    // With and without the closing "/", and with blanks around it: the same parent.
    EXPECT_EQ(fleGet_ParentFolder(QStringLiteral(" /srv/app/data/ ")), QStringLiteral("/srv/app/"));
}

TEST(InstallerHelpers, NzReplacesNullAndTurnsAnEmptyTextIntoZero)
{
    EXPECT_EQ(Nz(QVariant(), QStringLiteral("d")), QVariant(QStringLiteral("d")));
    EXPECT_EQ(Nz(QVariant(QMetaType(QMetaType::QString)), 5), QVariant(5));
    EXPECT_EQ(Nz(QString(""), 0), QVariant(0));
    EXPECT_EQ(Nz(QString(""), QStringLiteral("x")), QVariant(QString("")));
    EXPECT_EQ(Nz(QString(""), 7), QVariant(QString("")));
    EXPECT_EQ(Nz(QStringLiteral("v"), 0), QVariant(QStringLiteral("v")));
}

TEST(InstallerHelpers, PlainFileNames)
{
    for (const char *good : {"App.exe", "VersionNo_FTP.txt", "no dot", ".hidden"})
        EXPECT_TRUE(isPlainFileName(QString::fromLatin1(good))) << good;
    for (const char *bad : {"", ".", "..", "../x", "sub/file", "/etc/passwd", "a\\b", "line\nbreak"})
        EXPECT_FALSE(isPlainFileName(QString::fromLatin1(bad))) << bad;
}

TEST(InstallerHelpers, FolderCreatePathMakesTwoLevelsAtMost)
{
    ScopedScriptedUi boxes;
    TempFolder temp;
    const QString two = temp.filePath(QStringLiteral("a/b"));
    EXPECT_TRUE(Folder_CreatePath(two));
    EXPECT_TRUE(QDir(two).exists());

    const QString three = temp.filePath(QStringLiteral("x/y/z/"));
    EXPECT_TRUE(Folder_CreatePath(three));
    EXPECT_FALSE(QDir(temp.filePath(QStringLiteral("x"))).exists());

    EXPECT_FALSE(Folder_CreatePath(QString()));
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST(InstallerHelpers, FolderCreateRefusesAnExistingFolder)
{
    ScopedScriptedUi boxes;
    TempFolder temp;
    EXPECT_TRUE(Folder_Create(temp.filePath(QStringLiteral("new"))));
    EXPECT_FALSE(Folder_Create(temp.filePath(QStringLiteral("new"))));
    EXPECT_EQ(boxes.messages(), QStringList{QStringLiteral("Folder already exists!!")});
}

TEST(InstallerHelpers, FileMoveNeverReplacesAndFileDeleteIsQuiet)
{
    ScopedScriptedUi boxes;
    TempFolder temp;
    const QString a = temp.write(QStringLiteral("a.txt"), "a");
    const QString b = temp.write(QStringLiteral("b.txt"), "b");
    EXPECT_FALSE(File_Move(a, b));
    EXPECT_EQ(temp.read(QStringLiteral("b.txt")), QByteArray("b"));
    EXPECT_EQ(boxes.messages().size(), 1);

    EXPECT_TRUE(File_Move(a, temp.filePath(QStringLiteral("c.txt"))));
    EXPECT_FALSE(File_Exists(a));
    EXPECT_TRUE(File_Delete(b));
    EXPECT_FALSE(File_Delete(b));
    EXPECT_EQ(boxes.messages().size(), 1);
}

} // namespace
