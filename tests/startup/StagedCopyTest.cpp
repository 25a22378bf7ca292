// Tests of the staged copy: all files in place, or the folder exactly as it was.
#include "startup/StagedCopy.h"

#include "tests/startup/LauncherTestSupport.h"

#include <QDir>
#include <QFile>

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
    EXPECT_EQ(targetEntries(), (QStringList{QStringLiteral("Forms"), QStringLiteral("app")}));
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
