// Tests of the program folder, path parts, file properties, text files, copy, move, delete and folder creation.
#include "common/FileHelpers.h"

#include "common/TextFileTable.h"
#include "tests/common/CommonFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zym::test {
namespace {

// Runs the file helpers on real files in a temporary application folder and checks three things
// together: the return value, what is left on disk, and what the user would have been shown.
// Messages are recorded in m_ui instead of appearing, so an empty call list proves a helper stayed
// quiet. Since the record grows with each call, tests reset it before counting the messages of a
// new step. Some tests also set FileHelperRules, which switch the helpers between the filer's and
// the agent's behaviour.
class CommonFileHelpers : public CommonFixture {
protected:
    // Joined without a separator, which works because appFolder() ends in a slash; the relative
    // part must not start with one.
    QString path(const char *relative) const { return appFolder() + QString::fromLatin1(relative); }
    QByteArray bytes(const char *relative) const { return m_tmp.read(QString::fromLatin1(relative)); }
};

TEST_F(CommonFileHelpers, AppPathEndsInASlash)
{
    EXPECT_EQ(Get_AppPath(), appFolder());
    EXPECT_EQ(Get_AppPathSlash(), appFolder());
    setAppPathOverride(appFolder());
    EXPECT_EQ(Get_AppPath(), appFolder());
    // An empty override means none: the path falls back to the program's own folder. Qt gives that
    // without a closing slash, so the helper has to add it.
    setAppPathOverride(QString());
    EXPECT_EQ(Get_AppPath(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

TEST_F(CommonFileHelpers, PathPartsTable)
{
    struct Case {
        const char *path;
        const char *last;
        const char *folder;
        const char *parent;
    };
    // Name and folder split at the last slash, while the parent first drops a closing slash.
    // "/srv/app/" thus has an empty name, itself as folder and "/srv/" as parent; without the
    // closing slash the name is "app" and both others are "/srv/". A bare name has an empty
    // folder, yet its parent is "/". Blanks are trimmed for the parent alone, which is why "
    // /srv/zym/Log/ " has a single blank as its name.
    const Case cases[] = {
        {"/data/Mail.eml", "Mail.eml", "/data/", "/data/"},
        {"/data/mail/", "", "/data/mail/", "/data/"},
        {"/data/mail", "mail", "/data/", "/data/"},
        {"/data", "data", "/", "/"},
        {"Mail.eml", "Mail.eml", "", "/"},
        {"/", "", "/", "/"},
        {"", "", "", "/"},
        {" /srv/zym/Log/ ", " ", " /srv/zym/Log/", "/srv/zym/"},
        {"a.b.c", "a.b.c", "", "/"},
        {"NoDot", "NoDot", "", "/"},
        {"/srv/app/file.tar.gz", "file.tar.gz", "/srv/app/", "/srv/app/"},
        {"/srv/app/", "", "/srv/app/", "/srv/"},
        {"/srv/app", "app", "/srv/", "/srv/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QString p = QString::fromLatin1(c.path);
        EXPECT_EQ(fleGet_Path_Last(p), QString::fromLatin1(c.last));
        EXPECT_EQ(fleGet_FileName(p), fleGet_Path_Last(p));
        EXPECT_EQ(fleGet_Path(p), QString::fromLatin1(c.folder));
        EXPECT_EQ(fleGet_ParentFolder(p), QString::fromLatin1(c.parent));
    }
    // With and without the closing "/", and with blanks around it: the same parent.
    EXPECT_EQ(fleGet_ParentFolder(QStringLiteral(" /srv/app/data/ ")), QStringLiteral("/srv/app/"));
}

TEST_F(CommonFileHelpers, ExistenceSizesAndDates)
{
    m_tmp.write(QStringLiteral("a.txt"), "12345");
    QDir().mkpath(path("folder"));
    EXPECT_TRUE(File_Exists(path("a.txt")));
    EXPECT_FALSE(File_Exists(path("folder")));
    EXPECT_TRUE(Folder_Exists(path("folder")));
    EXPECT_FALSE(Folder_Exists(path("a.txt")));
    EXPECT_EQ(fleGet_FileSize(path("a.txt")), 5);
    EXPECT_EQ(fleGet_FileLen(path("a.txt")), 5);
    EXPECT_EQ(fleGet_DateLastModified(path("a.txt")), QFileInfo(path("a.txt")).lastModified());
    EXPECT_TRUE(m_ui.calls().empty());

    // A missing file: size and date say nothing, the length is an error.
    EXPECT_EQ(fleGet_FileSize(path("missing.txt")), 0);
    EXPECT_EQ(fleGet_DateLastModified(path("missing.txt")), zeroDateTime());
    EXPECT_TRUE(m_ui.calls().empty());
    // The returned 0 is the same as for an empty file; the error message is what sets the two
    // apart.
    EXPECT_EQ(fleGet_FileLen(path("missing.txt")), 0);
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(CommonFileHelpers, TheAgentDatesAMissingFileAtTheTimeOfDay)
{
    FileHelperRules rules;
    // With this rule a missing file gets the zero date joined with a time of day. The test asks
    // only for a valid time, because the clock moves between the call and the check.
    rules.missingFileDatedNow = true;
    setFileHelperRules(rules);
    const QDateTime date = fleGet_DateLastModified(path("missing.txt"));
    EXPECT_EQ(date.date(), zeroDateTime().date());
    EXPECT_TRUE(date.time().isValid());
}

TEST_F(CommonFileHelpers, FileVersionComesFromTheMarker)
{
    // The literal is split after \x7f because the E of ELF is a hex digit and would be read as
    // part of the escape. The version is the text between the marker's colon and the semicolon.
    m_tmp.write(QStringLiteral("ZymAgent"), QByteArray("\x7f" "ELF....ZYM-VERSION:3.1.8.0;....", 32));
    m_tmp.write(QStringLiteral("plain.txt"), "no version here");
    EXPECT_EQ(fleGet_FileVersion(path("ZymAgent")), QStringLiteral("3.1.8.0"));
    EXPECT_EQ(fleGet_FileVersion(path("plain.txt")), QString());
    EXPECT_EQ(fleGet_FileVersion(path("missing")), QString());
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(CommonFileHelpers, TextFilesOpenByModeWriteAndClose)
{
    // Zero stands for a failed open, so the assertion stops the test before anything is written to
    // or closed under that number.
    const int out = File_Open2(path("t.txt"), QStringLiteral("Output"), true);
    ASSERT_NE(out, 0);
    EXPECT_TRUE(File_PrintLine(out, QStringLiteral("one"), true));
    File_Close(out);
    // Append has to keep the first line; opening with Output again would leave just "two" in the
    // file.
    const int app = File_Open2(path("t.txt"), QStringLiteral("Append"), true);
    ASSERT_NE(app, 0);
    EXPECT_TRUE(File_PrintLine(app, QStringLiteral("two"), true));
    File_Close(app);
    EXPECT_EQ(bytes("t.txt"), QByteArray("one\ntwo\n"));

    const int in = File_Open2(path("t.txt"), QStringLiteral("Input"), true);
    ASSERT_NE(in, 0);
    // A file opened for reading refuses the line, and with false as the last argument it does so
    // without a message.
    EXPECT_FALSE(File_PrintLine(in, QStringLiteral("three"), false));
    File_Close(in);
    EXPECT_TRUE(m_ui.calls().empty());

    // Closing what is not open is harmless.
    File_Close(0);
    File_Close(in);
    // The table is shared by the whole program, so a file left open here would still be counted in
    // later tests.
    EXPECT_EQ(TextFileTable::instance().openCount(), 0);
}

TEST_F(CommonFileHelpers, OpenFailuresAndUnknownModes)
{
    // Modes are matched by exact case: "Append" works above, "append" does not. This error is
    // shown even though the last argument is false, and no file is made.
    EXPECT_EQ(File_Open2(path("t.txt"), QStringLiteral("append"), false), 0);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("append is not supported!")});
    EXPECT_FALSE(QFileInfo::exists(path("t.txt")));

    m_ui.reset();
    EXPECT_EQ(File_Open2(path("missing.txt"), QStringLiteral("Input"), false), 0);
    EXPECT_TRUE(m_ui.calls().empty());
    // The same failure as two lines above, now with true as the last argument, which turns the
    // silence into a warning.
    EXPECT_EQ(File_Open2(path("missing.txt"), QStringLiteral("Input"), true), 0);
    ASSERT_EQ(shown(UiCallKind::Warning).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Warning)[0].endsWith(QStringLiteral(" File_Open2: ") + path("missing.txt")));

    m_ui.reset();
    EXPECT_FALSE(File_PrintLine(99, QStringLiteral("x"), true));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(CommonFileHelpers, CreateMakesOrEmptiesAFile)
{
    m_tmp.write(QStringLiteral("full.txt"), "content");
    EXPECT_TRUE(File_Create(path("full.txt")));
    EXPECT_EQ(bytes("full.txt"), QByteArray());
    EXPECT_TRUE(File_Create(path("new.txt")));
    EXPECT_TRUE(File_Exists(path("new.txt")));
    EXPECT_TRUE(m_ui.calls().empty());

    EXPECT_FALSE(File_Create(path("nofolder/new.txt")));
    // One failure gives two messages, a warning and then an error that names the path.
    EXPECT_EQ(shown(UiCallKind::Warning).size(), 1);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Could not create ") + path("nofolder/new.txt")});
}

TEST_F(CommonFileHelpers, CopyReplacesMoveDoesNot)
{
    m_tmp.write(QStringLiteral("src.txt"), "new");
    m_tmp.write(QStringLiteral("dst.txt"), "old");
    EXPECT_TRUE(File_Copy(path("src.txt"), path("dst.txt")));
    EXPECT_EQ(bytes("dst.txt"), QByteArray("new"));

    // The copy above replaced the target, so it gets its old bytes back; otherwise an overwriting
    // move could not be told from a refused one.
    m_tmp.write(QStringLiteral("dst.txt"), "old");
    // Switched on only after the copy, so that the two lines counted below belong to the failed
    // move.
    m_logging = true;
    EXPECT_FALSE(File_Rename(path("src.txt"), path("dst.txt")));
    EXPECT_EQ(bytes("dst.txt"), QByteArray("old"));
    EXPECT_TRUE(File_Exists(path("src.txt")));
    // The filer shows nothing for a failed move; the log gets two lines.
    EXPECT_TRUE(m_ui.calls().empty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" | Fn: File_Rename() ")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" | ") + path("src.txt") + QStringLiteral(" , ") + path("dst.txt")));

    // The same source moves once the target name is free, which shows that the refusal came from
    // the existing target.
    EXPECT_TRUE(File_Rename(path("src.txt"), path("moved.txt")));
    EXPECT_FALSE(File_Exists(path("src.txt")));
    EXPECT_EQ(bytes("moved.txt"), QByteArray("new"));
}

TEST_F(CommonFileHelpers, AFailedCopyIsReportedTwiceByTheFilerOnceByTheAgent)
{
    EXPECT_FALSE(File_Copy(path("missing.txt"), path("dst.txt")));
    const QStringList filer = shown(UiCallKind::Error);
    ASSERT_EQ(filer.size(), 2);
    EXPECT_EQ(filer[0], QStringLiteral("Fn: File_Copy. Source: ") + path("missing.txt") + QStringLiteral("   Dest: ")
                            + path("dst.txt"));

    m_ui.reset();
    FileHelperRules rules;
    // Under the agent's rules the same failed copy gives one error instead of two.
    rules.reports = FileHelperRules::Reports::Agent;
    setFileHelperRules(rules);
    EXPECT_FALSE(File_Copy(path("missing.txt"), path("dst.txt")));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);

    m_ui.reset();
    m_tmp.write(QStringLiteral("a.txt"), "a");
    m_tmp.write(QStringLiteral("b.txt"), "b");
    // The agent does show a failed move, where the filer in the test above only logs it.
    EXPECT_FALSE(File_Rename(path("a.txt"), path("b.txt")));
    const QStringList agent = shown(UiCallKind::Error);
    ASSERT_EQ(agent.size(), 1);
    EXPECT_TRUE(agent[0].endsWith(QStringLiteral("  File_Rename:- ") + path("a.txt") + QStringLiteral(" , ") + path("b.txt")));
}

TEST_F(CommonFileHelpers, DeleteLeavesReadOnlyAndMissingFilesQuietly)
{
    m_tmp.write(QStringLiteral("gone.txt"), "x");
    EXPECT_TRUE(File_Delete(path("gone.txt")));
    EXPECT_FALSE(File_Exists(path("gone.txt")));
    EXPECT_FALSE(File_Delete(path("gone.txt")));

    m_tmp.write(QStringLiteral("kept.txt"), "x");
    // On Linux, removing a file takes write permission on its folder, not on the file. The folder
    // allows it, as the first delete shows, so the refusal has to come from File_Delete itself.
    QFile::setPermissions(path("kept.txt"), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_FALSE(File_Delete(path("kept.txt")));
    EXPECT_TRUE(File_Exists(path("kept.txt")));
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(CommonFileHelpers, CreatePathMakesTheFolderAndItsParent)
{
    EXPECT_TRUE(Folder_CreatePath(path("one/two")));
    EXPECT_TRUE(Folder_Exists(path("one/two")));
    // A folder that already exists counts as success, with or without the closing slash.
    EXPECT_TRUE(Folder_CreatePath(path("one/two/")));
    EXPECT_TRUE(Folder_CreatePath(path("one/three/")));
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(CommonFileHelpers, CreatePathReachesTwoLevelsAndSaysSoWhenItFails)
{
    // Only the parent "a/b/" and the folder "a/b/c" are tried. As "a" is missing too, the parent
    // cannot be made, the folder then fails for want of it, and nothing is left behind.
    EXPECT_FALSE(Folder_CreatePath(path("a/b/c")));
    EXPECT_FALSE(Folder_Exists(path("a")));
    // The parent and the folder each report why they could not be made.
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral(".  ") + path("a/b/")));
    EXPECT_TRUE(errors[1].endsWith(QStringLiteral(".  ") + path("a/b/c")));
}

TEST_F(CommonFileHelpers, ABadPathIsRefusedWithAClearMessage)
{
    EXPECT_FALSE(Folder_CreatePath(path("bad\nname")));
    const QStringList errors = shown(UiCallKind::Error);
    // One message, not the two of a failed creation: the path is refused before parent and folder
    // are tried.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("a character a file name cannot hold")));
    EXPECT_TRUE(QDir(appFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    m_tmp.write(QStringLiteral("src.txt"), "x");
    EXPECT_FALSE(File_Copy(path("src.txt"), path("bad\rname")));
    // The name differs from src.txt only by the line break. A helper that dropped the character
    // instead of refusing the path would delete the real file.
    EXPECT_FALSE(File_Delete(path("src\n.txt")));
    EXPECT_TRUE(File_Exists(path("src.txt")));
    // The full listing also shows that the refused copy left no file under a changed name.
    EXPECT_EQ(QDir(appFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("src.txt")});
}

} // namespace
} // namespace zym::test
