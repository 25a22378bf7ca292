// Tests of the installer's file move, folder creation and null replacement.
#include "installer/InstallerHelpers.h"

#include "common/FileHelpers.h"
#include "tests/installer/InstallerTestKit.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>

using zym::test::ScopedScriptedUi;
using zym::test::TempFolder;

namespace {

// The installer's own routines; File_Exists and File_Delete are common's. Common's folder
// routines are found through QString too, so those calls name the installer's.
namespace installer = zym::installer;
using zym::installer::File_Move;
using zym::installer::Nz;

TEST(InstallerHelpers, NzReplacesNullAndTurnsAnEmptyTextIntoZero)
{
    // The replacement's type carries through: a null gives back the second argument as a QVariant,
    // here the text "d".
    EXPECT_EQ(Nz(QVariant(), QStringLiteral("d")), QVariant(QStringLiteral("d")));
    // A QVariant that has the QString type but holds no value counts as null too, so the 5 is
    // returned.
    EXPECT_EQ(Nz(QVariant(QMetaType(QMetaType::QString)), 5), QVariant(5));
    // An empty text isn't null. It gives way only when the replacement is the number 0; with "x"
    // or 7 below, the empty text itself comes back.
    EXPECT_EQ(Nz(QString(""), 0), QVariant(0));
    EXPECT_EQ(Nz(QString(""), QStringLiteral("x")), QVariant(QString("")));
    EXPECT_EQ(Nz(QString(""), 7), QVariant(QString("")));
    EXPECT_EQ(Nz(QStringLiteral("v"), 0), QVariant(QStringLiteral("v")));
}

TEST(InstallerHelpers, FolderCreatePathMakesTwoLevelsAtMost)
{
    ScopedScriptedUi boxes;
    TempFolder temp;
    const QString two = temp.filePath(QStringLiteral("a/b"));
    EXPECT_TRUE(installer::Folder_CreatePath(two));
    EXPECT_TRUE(QDir(two).exists());

    const QString three = temp.filePath(QStringLiteral("x/y/z/"));
    // True here doesn't mean the folder exists: with x, y and z all missing, not even x is made,
    // so a caller that needs the folder has to look for it.
    EXPECT_TRUE(installer::Folder_CreatePath(three));
    EXPECT_FALSE(QDir(temp.filePath(QStringLiteral("x"))).exists());

    EXPECT_FALSE(installer::Folder_CreatePath(QString()));
    // Neither the path that is too deep nor the empty one shows a message; the return value is all
    // a caller gets.
    EXPECT_TRUE(boxes.messages().isEmpty());
}

TEST(InstallerHelpers, FolderCreateRefusesAnExistingFolder)
{
    ScopedScriptedUi boxes;
    TempFolder temp;
    EXPECT_TRUE(installer::Folder_Create(temp.filePath(QStringLiteral("new"))));
    EXPECT_FALSE(installer::Folder_Create(temp.filePath(QStringLiteral("new"))));
    // Comparing the whole list also proves that the first, successful call showed nothing.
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

    // This move can succeed only because the refused one left a.txt where it was.
    EXPECT_TRUE(File_Move(a, temp.filePath(QStringLiteral("c.txt"))));
    EXPECT_FALSE(File_Exists(a));
    EXPECT_TRUE(File_Delete(b));
    EXPECT_FALSE(File_Delete(b));
    // Still the one message from the refused move: the good move, the delete and the failed second
    // delete added none.
    EXPECT_EQ(boxes.messages().size(), 1);
}

} // namespace
