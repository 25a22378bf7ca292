// Tests of a lock file: taken at once whatever a holder that ended left in it, kept from others only while a live holder has it, and gone once let go.
#include "platform/files/LockFile.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace zym::files {
namespace {

using test::TempFolder;

// Whatever a holder that ended left at the lock file's name (nothing, a file it made and never
// wrote, its own words, words naming a process long gone) holds no lock: the lock is taken at once,
// and its file goes when it is let go. A live holder keeps it, and is named.
TEST(LockFile, ALockFileNoLiveProcessHoldsIsTakenAtOnce)
{
    TempFolder tmp;
    const QString path = tmp.filePath(QStringLiteral("ZymAgent.Ini.lock"));
    const struct {
        const char *name;
        bool there;
        QByteArray left;
    } cases[] = {
        {"no lock file", false, {}},
        {"a lock file a killed holder made and never wrote", true, {}},
        {"one naming a process that ended", true, "999999999\nworkstation7\n"},
        {"one of some other words", true, "locked by Alex"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.there)
            tmp.write(QStringLiteral("ZymAgent.Ini.lock"), c.left);
        LockFile lock(path);
        ASSERT_EQ(lock.tryLock(), LockFile::Outcome::Locked) << lock.errorText().toStdString();
        EXPECT_EQ(lock.lostReason(), QString());

        LockFile other(path);
        EXPECT_EQ(other.tryLock(), LockFile::Outcome::Busy);
        char host[256] = {};
        ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
        EXPECT_EQ(other.holder(), QStringLiteral("process %1 on %2").arg(::getpid()).arg(QString::fromLocal8Bit(host)));

        lock.unlock();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(other.tryLock(), LockFile::Outcome::Locked);
        other.unlock();
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A lock file whose folder cannot be made or written is no lock: the failure says which file.
TEST(LockFile, ALockFileThatCannotBeMadeIsAFailureNamingIt)
{
    TempFolder tmp;
    const QString path = tmp.filePath(QStringLiteral("missing/ZymAgent.Ini.lock"));
    LockFile lock(path);
    EXPECT_EQ(lock.tryLock(), LockFile::Outcome::Failed);
    EXPECT_TRUE(lock.errorText().contains(path)) << lock.errorText().toStdString();
}

} // namespace
} // namespace zym::files
