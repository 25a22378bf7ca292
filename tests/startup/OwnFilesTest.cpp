// Tests of the launcher's own record files: taken back only as the very file written, whole, in its folder.
#include "startup/OwnFiles.h"

#include "tests/startup/LauncherTestSupport.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <functional>

namespace zym {
namespace {

class OwnFilesTest : public ::testing::Test {
protected:
    QString folder() const { return m_temp.filePath(QStringLiteral("folder")) + QLatin1Char('/'); }
    files::FolderHandle open(const QString &path) const
    {
        QDir().mkpath(path);
        const QString clean = QDir::cleanPath(path);
        Result<files::FolderHandle> handle = files::FolderHandle::open(clean, clean);
        EXPECT_TRUE(handle.ok()) << handle.errorText().toStdString();
        return handle.valueOr(files::FolderHandle());
    }

    test::TempFolder m_temp;
};

// Written and read back as it was; every change, copy or move of it is refused for what it is,
// and a file at the name that is no record (a link, one too large) is not read.
TEST_F(OwnFilesTest, ARecordIsTakenOnlyAsTheVeryFileWrittenWholeInItsFolder)
{
    const QByteArray kind("test-record 1");
    const QByteArray body("state placing\nline one\nline two\n");
    const QString record = folder() + QStringLiteral("record");
    const auto replaceWith = [&](const QByteArray &bytes) {
        test::writeText(record + QStringLiteral(".new"), bytes);
        ASSERT_EQ(::rename(QFile::encodeName(record + QStringLiteral(".new")).constData(), QFile::encodeName(record).constData()), 0);
    };
    const struct {
        const char *name;
        std::function<void()> change;
        OwnRecord::State state;
    } cases[] = {
        {"as written", [] {}, OwnRecord::State::Own},
        {"its last bytes cut off", [&] { replaceWith(test::readAll(record).chopped(3)); }, OwnRecord::State::Damaged},
        {"a line of it changed", [&] { replaceWith(test::readAll(record).replace("line one", "line 0ne")); }, OwnRecord::State::Damaged},
        {"its kind changed", [&] { replaceWith(test::readAll(record).replace("test-record 1", "test-record 2")); },
         OwnRecord::State::Damaged},
        {"a copy of it in its place", [&] { replaceWith(test::readAll(record)); }, OwnRecord::State::Foreign},
        {"brought from another folder",
         [&] {
             const files::FolderHandle other = open(m_temp.filePath(QStringLiteral("other")));
             ASSERT_TRUE(OwnRecord::write(other, QStringLiteral("record"), kind, body).ok());
             QFile::remove(record);
             ASSERT_EQ(::rename(QFile::encodeName(m_temp.filePath(QStringLiteral("other/record"))).constData(),
                                QFile::encodeName(record).constData()),
                       0);
         },
         OwnRecord::State::Foreign},
        {"a link to it", [&] {
             ASSERT_TRUE(QFile::rename(record, record + QStringLiteral(".real")));
             ASSERT_TRUE(QFile::link(record + QStringLiteral(".real"), record));
         },
         OwnRecord::State::Unread},
        {"larger than the bound", [&] { replaceWith(QByteArray(5000, 'x')); }, OwnRecord::State::Unread},
        {"not there", [&] { QFile::remove(record); }, OwnRecord::State::Missing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const files::FolderHandle handle = open(folder());
        QFile::remove(record);
        QFile::remove(record + QStringLiteral(".real"));
        ASSERT_TRUE(OwnRecord::write(handle, QStringLiteral("record"), kind, body).ok());
        c.change();
        const OwnRecord::Read read = OwnRecord::read(handle, QStringLiteral("record"), kind, 4096);
        EXPECT_EQ(read.state, c.state) << read.reason.toStdString();
        EXPECT_EQ(read.body, c.state == OwnRecord::State::Own ? body : QByteArray());
        EXPECT_EQ(read.reason.isEmpty(), c.state == OwnRecord::State::Own || c.state == OwnRecord::State::Missing);
    }
}

// A place below a folder is reached with no link followed, and names nothing above it.
TEST_F(OwnFilesTest, APlaceIsReachedWithNoLinkFollowed)
{
    QDir().mkpath(folder() + QStringLiteral("sub"));
    QDir().mkpath(m_temp.filePath(QStringLiteral("outside")));
    ASSERT_TRUE(QFile::link(m_temp.filePath(QStringLiteral("outside")), folder() + QStringLiteral("linked")));
    const files::FolderHandle handle = open(folder());
    const struct {
        const char *relative;
        bool reached;
    } cases[] = {
        {"file", true}, {"sub/file", true}, {"linked/file", false}, {"../outside/file", false},
        {"sub/../file", false}, {"/tmp/file", false}, {"", false}, {"nosuch/file", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.relative);
        const Result<Place> place = placeBelow(handle, QString::fromLatin1(c.relative));
        EXPECT_EQ(place.ok(), c.reached) << place.errorText().toStdString();
    }
}

} // namespace
} // namespace zym
