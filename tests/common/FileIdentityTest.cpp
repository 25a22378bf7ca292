// Tests of a file's identity: the marks its file system gives it, a file made later in its freed inode told apart, and the text the e-mail database keeps identities in.
#include "common/FileIdentity.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::test {
namespace {

FileIdentity identityAt(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    const FileIdentity identity = identityOfOpenFile(fd);
    ::close(fd);
    return identity;
}

// The text keeps every mark and leaves a mark the file system does not give empty; a text of the
// device and inode alone, as identities were recorded before the marks were kept, gives an identity
// without marks; what is not an identity is left out, and one named twice is kept once.
TEST(FileIdentity, TheTextKeepsTheDeviceTheInodeAndEachMark)
{
    const FileIdentity both{2049, 1097, 1797494327584054812, 3013402020u};
    const FileIdentity born{2049, 1098, -86400000000000, std::nullopt};
    const FileIdentity generation{2049, 1099, std::nullopt, 0u};
    const FileIdentity bare{2049, 1100};
    const struct {
        const char *name;
        QString text;
        QList<FileIdentity> identities;
    } cases[] = {
        {"both marks", QStringLiteral("2049:1097:1797494327584054812:3013402020"), {both}},
        {"a birth only, before 1970", QStringLiteral("2049:1098:-86400000000000:"), {born}},
        {"a generation of 0 only", QStringLiteral("2049:1099::0"), {generation}},
        {"no mark", QStringLiteral("2049:1100::"), {bare}},
        {"device and inode alone, as recorded before", QStringLiteral("2049:1100"), {bare}},
        {"several, one twice", QStringLiteral("2049:1097:1797494327584054812:3013402020 2049:1100 2049:1100::  2049:1099::0"),
         {both, bare, generation}},
        {"not identities",
         QStringLiteral("2049 2049:1097:1 2049:1097:x: 2049:1097::4294967296 2049:1097::-1 0:0:: a:b 2049:1097:1:2:3"),
         {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(identitiesFromText(c.text), c.identities);
    }
    EXPECT_EQ(identitiesText({both, born, generation, bare, FileIdentity{}}),
              QStringLiteral("2049:1097:1797494327584054812:3013402020 2049:1098:-86400000000000: 2049:1099::0 2049:1100::"));
    EXPECT_FALSE(bare.isMarked());
    EXPECT_TRUE(born.isMarked() && generation.isMarked());
}

// A file keeps its identity through a rename, a second name and a change of its bytes; a copy is
// another file. A file made in the inode number of one deleted before, as a colleague would make
// files until one is given it, carries its device and inode but not its marks: it is another
// file. Where the file system gives no marks or hands the number to no new file, the test cannot
// run and says so.
TEST(FileIdentity, AFileMadeInAFreedInodeNumberIsAnotherFile)
{
    TempFolder tmp;
    if (!fileSystemMarksFiles(tmp.path()))
        GTEST_SKIP() << "the file system of " << tmp.path().toStdString() << " gives its files no mark";
    const QString note = tmp.write(QStringLiteral("held/note.pdf"), "%PDF-1.4 delivery note");
    const FileIdentity written = identityAt(note);
    ASSERT_TRUE(written.isMarked());

    const QString renamed = tmp.filePath(QStringLiteral("held/Delivery note.pdf"));
    ASSERT_TRUE(QFile::rename(note, renamed));
    EXPECT_EQ(identityAt(renamed), written);
    const QString second = tmp.filePath(QStringLiteral("held/second name.pdf"));
    ASSERT_EQ(::link(QFile::encodeName(renamed).constData(), QFile::encodeName(second).constData()), 0);
    EXPECT_EQ(identityAt(second), written);
    {
        QFile changed(renamed);
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Append));
        changed.write("more");
    }
    EXPECT_EQ(identityAt(renamed), written);
    const QString copy = tmp.filePath(QStringLiteral("held/copy.pdf"));
    ASSERT_TRUE(QFile::copy(renamed, copy));
    EXPECT_NE(identityAt(copy), written);
    EXPECT_EQ(identitiesFromText(identitiesText({written})), QList<FileIdentity>{written});

    // The company's folder is made first: a new folder takes a freed number too.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("Millbrook"))));
    ASSERT_TRUE(QFile::remove(second));
    const QString companys =
        fileGivenInodeNumberOf(renamed, tmp.filePath(QStringLiteral("Millbrook")), QStringLiteral("Delivery note.pdf"));
    if (companys.isEmpty())
        GTEST_SKIP() << "the file system handed the freed inode number to no new file";
    const FileIdentity later = identityAt(companys);
    EXPECT_EQ(later.device, written.device);
    EXPECT_EQ(later.inode, written.inode);
    EXPECT_TRUE(later.isMarked());
    EXPECT_NE(later, written);
}

// An identity carries the generation the file system gives the file, where it gives one (asked
// here of the system directly), and the text keeps it. A folder's identity has none: only plain
// files are asked.
TEST(FileIdentity, AnIdentityCarriesTheGenerationTheFileSystemGivesTheFile)
{
    TempFolder tmp;
    const QString note = tmp.write(QStringLiteral("note.pdf"), "%PDF-1.4 delivery note");
    const int fd = ::open(QFile::encodeName(note).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    unsigned int generation = 0;
    const bool given = ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0;
    const FileIdentity identity = identityOfOpenFile(fd);
    ::close(fd);
    if (!given)
        GTEST_SKIP() << "the file system of " << tmp.path().toStdString() << " gives its files no generation";
    EXPECT_EQ(identity.generation, std::optional<quint32>(generation));
    EXPECT_TRUE(identity.isMarked());
    EXPECT_EQ(identitiesFromText(identitiesText({identity})), QList<FileIdentity>{identity});

    const int folder = ::open(QFile::encodeName(tmp.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const FileIdentity folderIdentity = identityOfOpenFile(folder);
    ::close(folder);
    EXPECT_FALSE(folderIdentity.isNull());
    EXPECT_FALSE(folderIdentity.generation.has_value());
}

} // namespace
} // namespace zym::test
