// Tests of what a file or folder made or replaced in an office folder keeps open to the other accounts of the office: its group, mode and owner, by each way the layer writes.
#include "platform/files/FileOps.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/Sharing.h"

#include "tests/support/OfficeAccounts.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zym::files {
namespace {

using test::kFirstAccount;
using test::kOfficeGroup;
using test::kSecondAccount;
using test::OfficeAccount;
using test::TempFolder;

QByteArray native(const QString &path) { return QFile::encodeName(path); }

struct Shape {
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    bool operator==(const Shape &) const = default;
};

void PrintTo(const Shape &shape, std::ostream *out)
{
    *out << "owner " << shape.uid << ", group " << shape.gid << ", mode 0" << std::oct << shape.mode << std::dec;
}

Shape shapeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0)
        return {};
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

void put(const QString &path, const Shape &shape, bool folder = false)
{
    if (folder)
        ASSERT_TRUE(QDir().mkpath(path));
    else
        ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(::chown(native(path).constData(), shape.uid, shape.gid), 0);
    ASSERT_EQ(::chmod(native(path).constData(), shape.mode), 0);
}

// Runs fn in a child process as the account (root when none is given) with the mask 022, under which
// a file is made 0644: what the group is given to write shows. fn's result, -1 when it did not end
// by itself.
int runAs(const std::optional<OfficeAccount> &account, const std::function<int()> &fn)
{
    if (account)
        return test::runAsAccount(*account, 022, fn);
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::umask(022);
        ::_exit(fn());
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int ok(const Status &status) { return status ? 0 : 1; }

// An office folder below a temporary folder that every account may pass through.
class Sharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = test::whyAccountsCannotBeUsed(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_EQ(::chmod(native(m_tmp.path()).constData(), 0755), 0);
    }

    QString office() const { return m_tmp.filePath(QStringLiteral("office")); }
    QString inOffice(const QString &name) const { return office() + QLatin1Char('/') + name; }

    TempFolder m_tmp;
};

constexpr Shape kSharedFolder{0, kOfficeGroup, 0775};

// The rules, through the two ways everything else builds on: a file that takes another's place
// (replaceWithNew) and a new file (writeNew), written by the second account or by root.
TEST_F(Sharing, AFileTakesTheGroupAndModeOfWhatItReplacesAndANewOneTheGroupOfASharedFolder)
{
    const uid_t first = kFirstAccount.uid;
    const uid_t second = kSecondAccount.uid;
    const gid_t own = kFirstAccount.gid;
    const struct {
        const char *what;
        Shape folder;
        std::optional<Shape> before; // the file replaced; none: a new file
        bool byRoot;
        Shape after;
        bool firstMayWrite;
    } cases[] = {
        {"replacing a shared file", kSharedFolder, Shape{first, kOfficeGroup, 0664}, false, {second, kOfficeGroup, 0664}, true},
        {"replacing one the group may only read", kSharedFolder, Shape{first, kOfficeGroup, 0644}, false,
         {second, kOfficeGroup, 0664}, true},
        {"replacing one of the other account's own group", kSharedFolder, Shape{first, own, 0664}, false,
         {second, kOfficeGroup, 0664}, true},
        {"replacing a private file", kSharedFolder, Shape{first, kOfficeGroup, 0600}, false, {second, kOfficeGroup, 0600}, false},
        {"new in a shared folder", kSharedFolder, std::nullopt, false, {second, kOfficeGroup, 0664}, true},
        {"new in a set-group-id folder", Shape{0, kOfficeGroup, 02775}, std::nullopt, false, {second, kOfficeGroup, 0664}, true},
        {"new in a folder its group may not write", Shape{second, kOfficeGroup, 0755}, std::nullopt, false,
         {second, kSecondAccount.gid, 0644}, false},
        {"new in a folder of everyone's", Shape{0, kOfficeGroup, 01777}, std::nullopt, false, {second, kSecondAccount.gid, 0644}, false},
        {"root replacing the other account's file", kSharedFolder, Shape{first, own, 0644}, true, {first, own, 0664}, true},
        {"root making a new one", kSharedFolder, std::nullopt, true, {0, kOfficeGroup, 0664}, true},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = m_tmp.filePath(QStringLiteral("case-%1").arg(++n));
        put(folder, c.folder, true);
        const QString file = folder + QStringLiteral("/ZymAgent.Ini");
        if (c.before)
            put(file, *c.before);
        const int written = runAs(c.byRoot ? std::nullopt : std::optional(kSecondAccount), [&] {
            const Result<FolderHandle> handle = FolderHandle::open(folder, folder);
            if (!handle)
                return 2;
            const auto text = [](int fd) { return writeAll(fd, "[Status]\n") ? QString() : QStringLiteral("short"); };
            if (!c.before)
                return ok(handle.value().writeNew(QStringLiteral("ZymAgent.Ini"), Flush::Now, text));
            const Result<int> made = handle.value().replaceWithNew(QStringLiteral("ZymAgent.Ini"), text);
            if (!made)
                return 3;
            ::close(made.value());
            return 0;
        });
        ASSERT_EQ(written, 0);
        EXPECT_EQ(shapeOf(file), c.after);
        EXPECT_EQ(test::writableBy(kFirstAccount, file), c.firstMayWrite);
    }
}

// Every way the layer makes a file or folder, or puts one in another's place, ends with one the
// other account may write, of the office's group: the second account, whose files are made 0644 and
// of its own group, replaces the first account's file that the group (not others) may write, which
// keeps its mode, or makes a new one in the shared folder, which the group may write.
TEST_F(Sharing, EveryWayOfWritingLeavesTheFileToTheOtherAccount)
{
    put(office(), kSharedFolder, true);
    const Shape firsts{kFirstAccount.uid, kOfficeGroup, 0660};
    const QString source = m_tmp.filePath(QStringLiteral("source.txt"));
    put(source, Shape{0, 0, 0644});
    // The second account's own folder beside the office, for a file it moves in.
    const QString own = m_tmp.filePath(QStringLiteral("second"));
    put(own, Shape{kSecondAccount.uid, kSecondAccount.gid, 0755}, true);
    const auto handle = [this] { return FolderHandle::open(office(), office()); };
    const auto text = [](int fd) { return writeAll(fd, "text\n") ? QString() : QStringLiteral("short"); };
    const struct {
        const char *what;
        bool replaces;
        bool folder;
        std::function<int()> write; // as the second account, in the office folder; the name "f"
    } ways[] = {
        {"a folder handle's new file", false, false, [&] { return ok(handle().value().writeNew(QStringLiteral("f"), Flush::Now, text)); }},
        {"a folder handle's file in another's place", true, false,
         [&] {
             const Result<int> made = handle().value().replaceWithNew(QStringLiteral("f"), text);
             return made ? (::close(made.value()), 0) : 1;
         }},
        {"a new file renamed over another", true, false,
         [&] {
             const FolderHandle office = handle().value();
             return ok(office.writeNew(QStringLiteral("f.next"), Flush::Now, text)) ||
                    ok(office.rename(QStringLiteral("f.next"), office, QStringLiteral("f"), FolderHandle::Replace::Yes));
         }},
        {"a folder handle's copy", false, false,
         [&] {
             const Result<FolderHandle> from = FolderHandle::open(m_tmp.path(), m_tmp.path());
             return ok(from.value().copy(QStringLiteral("source.txt"), handle().value(), QStringLiteral("f")));
         }},
        {"a copy to a new name", false, false, [&] { return ok(copyFile(source, inOffice(QStringLiteral("f")), Overwrite::No)); }},
        {"a copy over a file", true, false, [&] { return ok(copyFile(source, inOffice(QStringLiteral("f")), Overwrite::Yes)); }},
        {"a move between file systems", false, false,
         [&] {
             const QString mine = own + QStringLiteral("/mine.txt");
             return QFile::copy(source, mine) ? ok(detail::moveByCopy(mine, inOffice(QStringLiteral("f")))) : 2;
         }},
        {"a new file by its path", false, false,
         [&] {
             const std::optional<Status> written = writeNewFile(inOffice(QStringLiteral("f")), Flush::Now, text);
             return written ? ok(*written) : 2;
         }},
        {"a file renamed over another by its path", true, false,
         [&] {
             const std::optional<Status> written = writeNewFile(inOffice(QStringLiteral("f.new")), Flush::Now, text);
             return written && *written ? ok(renameOver(inOffice(QStringLiteral("f.new")), inOffice(QStringLiteral("f")))) : 2;
         }},
        {"a folder", false, true, [&] { return ok(createFolder(inOffice(QStringLiteral("f")))); }},
        {"a folder with the folders above it", false, true, [&] { return ok(createPath(inOffice(QStringLiteral("f")))); }},
        {"a folder made on the way by a folder handle", false, true,
         [&] { return FolderHandle::open(office(), inOffice(QStringLiteral("f")), FolderHandle::Make::Yes) ? 0 : 1; }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        const QString f = inOffice(QStringLiteral("f"));
        if (way.replaces)
            put(f, firsts);
        ASSERT_EQ(runAs(kSecondAccount, way.write), 0);
        EXPECT_EQ(shapeOf(f), (Shape{kSecondAccount.uid, kOfficeGroup, mode_t(way.folder ? 0775 : way.replaces ? 0660 : 0664)}));
        if (!way.folder) {
            EXPECT_TRUE(test::writableBy(kFirstAccount, f));
        }
        ASSERT_TRUE(way.folder ? QDir(f).removeRecursively() : QFile::remove(f));
    }
}

} // namespace
} // namespace zym::files
