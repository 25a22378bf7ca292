// Tests of the staged copy: all files in place, or the folder exactly as it was.
#include "startup/StagedCopy.h"

#include "tests/startup/LauncherTestSupport.h"

#include "platform/files/FileOps.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <chrono>

namespace zym {
namespace {

class StagedCopyTest : public ::testing::Test {
protected:
    QString source(const QString &name) const { return m_temp.filePath(QStringLiteral("server/") + name); }
    QString target(const QString &name) const { return m_temp.filePath(QStringLiteral("local/") + name); }
    QString targetFolder() const { return m_temp.filePath(QStringLiteral("local")); }
    // Nothing but the listed files: no staging folder left behind.
    QStringList targetEntries() const
    {
        return QDir(targetFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    test::TempFolder m_temp;
};

TEST_F(StagedCopyTest, CommitReplacesEveryFile)
{
    test::writeText(source(QStringLiteral("app")), "new app");
    test::writeText(source(QStringLiteral("Forms/f.txt")), "new form");
    test::writeText(target(QStringLiteral("app")), "old app");
    QDir().mkpath(target(QStringLiteral("Forms")));

    StagedCopy copy(targetFolder());
    copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
    copy.add(source(QStringLiteral("Forms/f.txt")), QStringLiteral("Forms/f.txt"));
    ASSERT_TRUE(copy.stage().ok()) << copy.lastFailure().reason.toStdString();
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("old app"));
    ASSERT_TRUE(copy.commit().ok());
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("new app"));
    EXPECT_EQ(test::readAll(target(QStringLiteral("Forms/f.txt"))), QByteArray("new form"));
    // The replaced file waits in the kept set until the new set has started.
    EXPECT_EQ(targetEntries(), (QStringList{StagedCopy::keptFolderName(), QStringLiteral("Forms"), QStringLiteral("app")}));
    StagedCopy::keptSetStarted(targetFolder());
    EXPECT_EQ(targetEntries(), (QStringList{QStringLiteral("Forms"), QStringLiteral("app")}));
}

// A file on the share is copied only once it has stood unchanged for the settle age: its time of
// change that old on the clock (a time of change ahead of the clock is not old at all).
TEST_F(StagedCopyTest, ASourceIsCopiedOnlyOnceItHasStoodUnchangedForTheSettleAge)
{
    test::writeText(source(QStringLiteral("app")), "new app");
    test::writeText(target(QStringLiteral("app")), "old app");
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(source(QStringLiteral("app"))).constData(), &written), 0);
    const auto changed = std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(written.st_ctim.tv_sec) + std::chrono::nanoseconds(written.st_ctim.tv_nsec)));
    using namespace std::chrono_literals;
    const struct {
        std::chrono::system_clock::duration since;
        const char *refusal; // nullptr: copied
    } cases[] = {
        {0s, "is still being written: it changed 0 seconds ago; it is copied once it has stood unchanged for 60 seconds."},
        {59s + 999ms, "is still being written: it changed 59 seconds ago"},
        {-2min, "may still be being written: its time of change lies 120 seconds ahead of this computer's clock"},
        {60s, nullptr},
        {1h, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(c.since).count());
        test::writeText(target(QStringLiteral("app")), "old app");
        StagedCopy copy(targetFolder());
        copy.setSettleAge(60s);
        copy.setClock([&] { return changed + c.since; });
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        Result<void> done = copy.stage();
        if (done)
            done = copy.commit();
        EXPECT_EQ(done.ok(), c.refusal == nullptr) << copy.lastFailure().reason.toStdString();
        EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), c.refusal ? QByteArray("old app") : QByteArray("new app"));
        if (c.refusal) {
            EXPECT_TRUE(copy.lastFailure().reason.startsWith(QStringLiteral("The file \"%1\" ").arg(source(QStringLiteral("app")))))
                << copy.lastFailure().reason.toStdString();
            EXPECT_TRUE(copy.lastFailure().reason.contains(QLatin1String(c.refusal))) << copy.lastFailure().reason.toStdString();
        }
    }
}

// A source that another program writes while it is copied is not put in place, whatever it
// writes: the same bytes again, other bytes of the same size, or a new file renamed over it.
TEST_F(StagedCopyTest, ASourceThatChangesWhileItIsCopiedIsNeverPutInPlace)
{
    const QByteArray app = QByteArray("new app, version 2.1\n").repeated(50);
    const struct {
        const char *name;
        std::function<void(const QString &)> write;
    } cases[] = {
        {"the same bytes written again", [&](const QString &path) { test::writeText(path, app); }},
        {"other bytes of the same size",
         [&](const QString &path) {
             QByteArray other = app;
             other[10] = '#';
             test::writeText(path, other);
         }},
        {"a file renamed over it",
         [&](const QString &path) {
             test::writeText(path + QStringLiteral(".new"), app);
             ASSERT_TRUE(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(), QFile::encodeName(path).constData()) == 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::writeText(source(QStringLiteral("app")), app);
        test::writeText(target(QStringLiteral("app")), "old app");
        StagedCopy copy(targetFolder(), [&c](const QString &from, const QString &staged) -> Status {
            const Status copied = files::copyFile(from, staged, files::Overwrite::No);
            c.write(from);
            return copied;
        });
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        EXPECT_FALSE(copy.stage().ok());
        EXPECT_EQ(copy.lastFailure().reason,
                  QStringLiteral("The file \"%1\" changed while it was copied: it is still being written.").arg(source(QStringLiteral("app"))));
        EXPECT_FALSE(copy.commit().ok());
        EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("old app"));
    }
}

// A second copy-down before the first set has started keeps the files of the set that last worked:
// when its moves fail, those come back, not the set it replaces.
TEST_F(StagedCopyTest, ASecondCopyBeforeTheStartKeepsTheFilesOfTheSetThatLastWorked)
{
    test::writeText(target(QStringLiteral("app")), "app 1");
    test::writeText(target(QStringLiteral("lib")), "lib 1");
    QDir().mkpath(target(QStringLiteral("sub")));
    const auto copyDown = [&](const QByteArray &version, bool withSub) {
        test::writeText(source(QStringLiteral("app")), "app " + version);
        test::writeText(source(QStringLiteral("lib")), "lib " + version);
        test::writeText(source(QStringLiteral("extra")), "extra " + version);
        StagedCopy copy(targetFolder());
        copy.add(source(QStringLiteral("lib")), QStringLiteral("lib"));
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        if (withSub)
            copy.add(source(QStringLiteral("extra")), QStringLiteral("sub/extra"));
        EXPECT_TRUE(copy.stage().ok()) << copy.lastFailure().reason.toStdString();
        if (withSub) {
            EXPECT_TRUE(QDir(target(QStringLiteral("sub"))).removeRecursively());
        }
        return copy.commit();
    };
    ASSERT_TRUE(copyDown("2", false).ok());
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("app 2"));
    // The third cannot place its last file: what comes back is the set before the second.
    EXPECT_FALSE(copyDown("3", true).ok());
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("app 1"));
    EXPECT_EQ(test::readAll(target(QStringLiteral("lib"))), QByteArray("lib 1"));
    EXPECT_EQ(targetEntries(), (QStringList{QStringLiteral("app"), QStringLiteral("lib")}));
}

// A share that hands out other bytes than the file holds (a copy cut short, a byte changed on
// the way): each copy is checked against its source, and a copy that differs is never put in place.
TEST_F(StagedCopyTest, ACopyThatDiffersFromItsSourceIsNeverPutInPlace)
{
    const QByteArray app = QByteArray("new app, version 2.1\n").repeated(50);
    test::writeText(source(QStringLiteral("app")), app);
    test::writeText(source(QStringLiteral("lib.so")), "new library");
    test::writeText(target(QStringLiteral("app")), "old app");
    test::writeText(target(QStringLiteral("lib.so")), "old library");
    const QStringList before = targetEntries();

    const struct {
        const char *name;
        std::function<QByteArray(const QByteArray &)> damage;
    } cases[] = {
        {"a byte changed", [](QByteArray bytes) { bytes[bytes.size() / 2] = '#'; return bytes; }},
        {"cut short", [](const QByteArray &bytes) { return bytes.left(bytes.size() - 1); }},
        {"bytes added", [](const QByteArray &bytes) { return bytes + '\0'; }},
    };
    for (const auto &c : cases) {
        StagedCopy copy(targetFolder(), [&c](const QString &from, const QString &staged) -> Status {
            const QByteArray bytes = test::readAll(from);
            test::writeText(staged, from.endsWith(QLatin1String("/app")) ? c.damage(bytes) : bytes);
            return {};
        });
        copy.add(source(QStringLiteral("lib.so")), QStringLiteral("lib.so"));
        copy.add(source(QStringLiteral("app")), QStringLiteral("app"));
        const Result<void> staged = copy.stage();
        ASSERT_FALSE(staged.ok()) << c.name;
        EXPECT_EQ(copy.lastFailure().source, source(QStringLiteral("app"))) << c.name;
        EXPECT_TRUE(copy.lastFailure().reason.contains(QStringLiteral("does not match its source"))) << c.name;
        EXPECT_FALSE(copy.commit().ok()) << c.name;
    }
    EXPECT_EQ(test::readAll(target(QStringLiteral("app"))), QByteArray("old app"));
    EXPECT_EQ(test::readAll(target(QStringLiteral("lib.so"))), QByteArray("old library"));
    EXPECT_EQ(targetEntries(), before);
}

TEST_F(StagedCopyTest, MissingSourceChangesNothing)
{
    test::writeText(source(QStringLiteral("a")), "new a");
    test::writeText(target(QStringLiteral("a")), "old a");
    test::writeText(target(QStringLiteral("b")), "old b");

    {
        StagedCopy copy(targetFolder());
        copy.add(source(QStringLiteral("a")), QStringLiteral("a"));
        copy.add(source(QStringLiteral("b")), QStringLiteral("b"));
        ASSERT_FALSE(copy.stage().ok());
        EXPECT_EQ(copy.lastFailure().source, source(QStringLiteral("b")));
        EXPECT_EQ(copy.lastFailure().destination, targetFolder() + QStringLiteral("/b"));
        EXPECT_FALSE(copy.commit().ok());
        EXPECT_EQ(test::readAll(target(QStringLiteral("a"))), QByteArray("old a"));
        EXPECT_EQ(test::readAll(target(QStringLiteral("b"))), QByteArray("old b"));
    }
    EXPECT_EQ(targetEntries(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(StagedCopyTest, FailedPlacementPutsReplacedFilesBack)
{
    test::writeText(source(QStringLiteral("a")), "new a");
    test::writeText(source(QStringLiteral("b")), "new b");
    test::writeText(target(QStringLiteral("a")), "old a");
    QDir().mkpath(target(QStringLiteral("sub")));

    StagedCopy copy(targetFolder());
    copy.add(source(QStringLiteral("a")), QStringLiteral("a"));
    copy.add(source(QStringLiteral("b")), QStringLiteral("sub/b"));
    ASSERT_TRUE(copy.stage().ok());
    // The folder that would take the second file is taken away while the copy waits: the first
    // file, already replaced, must come back.
    ASSERT_TRUE(QDir(target(QStringLiteral("sub"))).removeRecursively());
    EXPECT_FALSE(copy.commit().ok());
    EXPECT_EQ(test::readAll(target(QStringLiteral("a"))), QByteArray("old a"));
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("sub/b"))));
}

TEST_F(StagedCopyTest, RefusesEntriesOutsideTheFolderAndMissingFolders)
{
    test::writeText(source(QStringLiteral("a")), "a");
    for (const QString &entry : {QStringLiteral("../a"), QStringLiteral("/tmp/a"), QStringLiteral("nosuch/a")}) {
        StagedCopy copy(targetFolder());
        QDir().mkpath(targetFolder());
        copy.add(source(QStringLiteral("a")), entry);
        EXPECT_FALSE(copy.stage().ok()) << entry.toStdString();
        EXPECT_FALSE(copy.lastFailure().reason.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(m_temp.filePath(QStringLiteral("a"))));
}

TEST_F(StagedCopyTest, ProgressNamesEachFile)
{
    test::writeText(source(QStringLiteral("a")), "a");
    test::writeText(source(QStringLiteral("b")), "b");
    QDir().mkpath(targetFolder());
    StagedCopy copy(targetFolder());
    copy.add(source(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("one"));
    copy.add(source(QStringLiteral("b")), QStringLiteral("b"), QStringLiteral("two"));
    QStringList notes;
    ASSERT_TRUE(copy.stage([&](const QString &note) { notes << note; }).ok());
    EXPECT_EQ(notes, (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

} // namespace
} // namespace zym
