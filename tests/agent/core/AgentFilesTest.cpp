// Tests of the agent's file helpers: name parts, time-stamped and unique names that never collide, parents, folders, moves.
#include "agent/core/AgentFiles.h"
#include "agent/core/AgentServices.h"

#include "common/FileHelpers.h"
#include "tests/agent/core/AgentFixture.h"

#include <QDir>
#include <QFile>

namespace zym::test {
namespace {

// Checks the agent's file helpers on real files in a "files/" folder of the case's temporary
// folder. touch() puts files there, and fixClock() sets the time the helpers read, so that names
// built from the time of day can be compared exactly. Refused operations are checked twice, by
// their return value and by the error boxes that the scripted services of AgentFixture recorded.
// AgentFixture::TearDown takes the fixed clock away again.
class AgentFiles : public AgentFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it installs the agent's services and starts the case from clean
        // globals.
        AgentFixture::SetUp();
        // The closing slash matters, because the cases append file names to m_folder directly.
        m_folder = m_tmp.filePath(QStringLiteral("files/"));
        QDir().mkpath(m_folder);
    }
    void fixClock(QTime time)
    {
        // The time is captured by value, since the clock is called long after this method has
        // returned.
        setAgentFileClock([time] { return QDateTime(QDate(2026, 12, 14), time); });
    }
    QString touch(const QString &name)
    {
        // Returns the full path of the new one-byte file.
        return m_tmp.write(QStringLiteral("files/") + name, "x");
    }
    QString m_folder;
};

TEST_F(AgentFiles, NameAndExtensionTable)
{
    struct Case {
        const char *name;
        const char *noExt;
        const char *ext;
    };
    // The split is at the last dot of the last path part. A leading dot starts no extension, and a
    // closing dot is dropped with an empty one.
    const Case cases[] = {
        {"Report.final.pdf", "Report.final", "pdf"},
        {"README", "README", ""},
        {"/data/v1.2/notes", "/data/v1.2/notes", ""}, // a "." in a folder is no extension
        {"/data/v1.2/notes.txt", "/data/v1.2/notes", "txt"},
        {".profile", ".profile", ""},
        {"archive.", "archive", ""},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fleGet_FileNameNoExt(QString::fromLatin1(c.name)), QString::fromLatin1(c.noExt));
        EXPECT_EQ(fleGet_Extension(QString::fromLatin1(c.name)), QString::fromLatin1(c.ext));
    }
}

TEST_F(AgentFiles, FileTimeNumbers)
{
    const QString noon = touch(QStringLiteral("noon.pdf"));
    QFile file(noon);
    // Qt sets a file's time only while the file is open; ReadWrite leaves its content alone.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 3, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
    file.close();
    // The number is the part of the day gone by in ten-thousandths: 12 of 24 hours gives 5000.
    EXPECT_EQ(fleGet_FileTimeNo(noon), 5000);

    fixClock(QTime(6, 0));
    // A missing file has no time of its own, so the clock is used: 6 of 24 hours gives 2500.
    EXPECT_EQ(fleGet_FileTimeNo(m_folder + QStringLiteral("missing.pdf")), 2500);
    EXPECT_EQ(File_NameAndFileTime(m_folder + QStringLiteral("Report.final.pdf")), m_folder + QStringLiteral("Report.final_2500.pdf"));
    EXPECT_EQ(File_NameAndFileTime(m_folder + QStringLiteral("README")), m_folder + QStringLiteral("README_2500"));
}

TEST_F(AgentFiles, TimeStampedNamesSkipNamesTaken)
{
    fixClock(QTime(6, 0));
    touch(QStringLiteral("scan_2500.pdf"));
    touch(QStringLiteral("scan_2500_2.pdf"));
    // Both the plain stamped name and "_2" are taken, so counting goes on to "_3".
    EXPECT_EQ(File_NameAndFileTime(m_folder + QStringLiteral("scan.pdf")), m_folder + QStringLiteral("scan_2500_3.pdf"));

    fixClock(QTime(12, 0));
    // File_UniqueName counts in hundred-millionths of a day, so noon gives 50000000.
    EXPECT_EQ(File_UniqueName(m_folder + QStringLiteral("a.doc")), m_folder + QStringLiteral("a_50000000.doc"));
    touch(QStringLiteral("a_50000000.doc"));
    // The same second again: the name taken a moment ago is not handed out twice.
    EXPECT_EQ(File_UniqueName(m_folder + QStringLiteral("a.doc")), m_folder + QStringLiteral("a_50000000_2.doc"));

    fixClock(QTime(0, 0));
    // The number is not padded with zeros: midnight is a plain 0.
    EXPECT_EQ(File_UniqueName(QStringLiteral("b.doc")), QStringLiteral("b_0.doc"));
    fixClock(QTime(0, 0, 1));
    // One second is 1/86400 of a day, or 1157.4 hundred-millionths, cut to 1157.
    EXPECT_EQ(File_UniqueName(QStringLiteral("b")), QStringLiteral("b_1157"));
}

TEST_F(AgentFiles, ParentFolderTable)
{
    struct Case {
        const char *path;
        const char *parent;
        // Only a bare name counts as an error; the root and an empty path just have no parent.
        bool reported;
    };
    const Case cases[] = {
        {"/data/mail/", "/data/", false}, {"/data/mail", "/data/", false}, {" /data/mail ", "/data/", false},
        {"/data", "/", false},            {"/", "", false},                {"", "", false},
        {"mail", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        // Clears the boxes of the row before, so that the count below belongs to this row.
        m_ui.reset();
        EXPECT_EQ(fleGet_Path_Parent(QString::fromLatin1(c.path)), QString::fromLatin1(c.parent));
        EXPECT_EQ(shown(UiCallKind::Error).size(), c.reported ? 1 : 0);
    }
}

TEST_F(AgentFiles, FolderCreationReportsTruly)
{
    const QString deep = m_folder + QStringLiteral("a/b/c/d/");
    EXPECT_TRUE(Folder_CreatePathAll(deep));
    EXPECT_TRUE(QDir(deep).exists());
    EXPECT_TRUE(Folder_CreatePathAll(deep)); // already there: fine, nothing shown
    EXPECT_EQ(uiCallCount(), 0);

    // A plain file stands where a folder is needed, so nothing can be created below it.
    const QString blocked = touch(QStringLiteral("plainfile")) + QStringLiteral("/sub/");
    EXPECT_FALSE(Folder_CreatePathAll(blocked));
    EXPECT_GE(shown(UiCallKind::Error).size(), 1);

    // The answer is a QVariant because it has three states: true, false, and invalid for a name
    // that cannot be tested.
    EXPECT_EQ(Folder_ExistsYN(m_folder), QVariant(true));
    EXPECT_EQ(Folder_ExistsYN(m_folder + QStringLiteral("none")), QVariant(false));
    EXPECT_FALSE(Folder_ExistsYN(m_folder + QStringLiteral("bad\nname")).isValid());
}

TEST_F(AgentFiles, MoveNeverReplacesAndReportsWithPaths)
{
    const QString source = touch(QStringLiteral("msg.eml"));
    const QString taken = m_tmp.write(QStringLiteral("files/dest/msg.eml"), "older");
    EXPECT_FALSE(File_Move(source, taken));
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).front().contains(QStringLiteral("  Paths: Source-") + source +
                                                          QStringLiteral(" Dest-") + taken));
    // The file already at the destination must keep its content after the refused move.
    EXPECT_EQ(m_tmp.read(QStringLiteral("files/dest/msg.eml")), QByteArray("older"));

    EXPECT_FALSE(File_Rename(source, taken)); // the shared rename, with the agent's one report
    // One more than before: the failed rename adds exactly one box.
    ASSERT_EQ(shown(UiCallKind::Error).size(), 2);
    EXPECT_TRUE(shown(UiCallKind::Error).back().contains(QStringLiteral("  File_Rename:- ") + source));

    const QString free = m_folder + QStringLiteral("dest/other.eml");
    EXPECT_TRUE(File_Move(source, free));
    EXPECT_TRUE(Get_fFileExistsYN(free));
    EXPECT_FALSE(File_ExistsYN1(source));
    EXPECT_TRUE(File_DeleteYN(free));
    // The file went with the first call, so a second delete has to report false.
    EXPECT_FALSE(File_DeleteYN(free));
}

TEST_F(AgentFiles, ExistenceTestOfAPathThatCannotNameAFile)
{
    // A tab in the name gives false like a missing file, but with an error box as well.
    EXPECT_FALSE(File_ExistsYN1(m_folder + QStringLiteral("bad\tname")));
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).front().startsWith(QStringLiteral("Fn: File_ExistsYN1(): ")));
}

} // namespace
} // namespace zym::test
