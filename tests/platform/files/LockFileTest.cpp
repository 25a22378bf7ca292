// Tests of a lock file: taken at once whatever a holder that ended left in it, kept from others only while a live holder has it, and gone once let go.
#include "platform/files/LockFile.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace zym::files {
namespace {

using test::contentOf;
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

// Whatever stands at the lock file's name that no program can hold (a link to a document, a second
// name of a document, a pipe) is replaced by a lock file, and the document keeps its bytes; a
// folder, which no file can replace, is locked as it stands and stays. Either way the lock keeps
// out a second taker (one alone, or one that would take a shared lock alone) until it is let go.
TEST(LockFile, WhateverStandsAtTheNameHoldsTheLockAndNoDocumentIsWritten)
{
    const struct {
        const char *name;
        std::function<void(const QString &path, const QString &document)> plant;
        bool folder;
    } planted[] = {
        {"a link to a document", [](const QString &path, const QString &document) { ASSERT_TRUE(QFile::link(document, path)); }, false},
        {"a second name of a document",
         [](const QString &path, const QString &document) {
             ASSERT_EQ(::link(QFile::encodeName(document).constData(), QFile::encodeName(path).constData()), 0);
         },
         false},
        {"a pipe", [](const QString &path, const QString &) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0); }, false},
        {"a folder", [](const QString &path, const QString &) { ASSERT_TRUE(QDir().mkdir(path)); }, true},
    };
    for (const auto &p : planted) {
        for (const LockFile::Kind kind : {LockFile::Kind::Alone, LockFile::Kind::Shared}) {
            SCOPED_TRACE(std::string(p.name) + (kind == LockFile::Kind::Alone ? ", alone" : ", shared"));
            TempFolder tmp;
            const QByteArray bytes = "Quote for the harbour wall, rev. 3\n";
            const QString document = tmp.write(QStringLiteral("Documents/quote.txt"), bytes);
            const QString path = tmp.filePath(QStringLiteral("Log2.txt.lock"));
            p.plant(path, document);

            LockFile first(path, kind);
            ASSERT_EQ(first.tryLock(), LockFile::Outcome::Locked) << first.errorText().toStdString();
            EXPECT_EQ(first.lostReason(), QString());
            LockFile second(path, kind);
            if (kind == LockFile::Kind::Alone) {
                EXPECT_EQ(second.tryLock(), LockFile::Outcome::Busy);
            } else {
                ASSERT_EQ(second.tryLock(), LockFile::Outcome::Locked) << second.errorText().toStdString();
                EXPECT_FALSE(second.takeAlone());
                EXPECT_FALSE(first.takeAlone());
                second.unlock();
                EXPECT_TRUE(first.takeAlone());
                LockFile third(path, kind);
                EXPECT_EQ(third.tryLock(), LockFile::Outcome::Busy);
                first.shareAgain();
                EXPECT_EQ(third.tryLock(), LockFile::Outcome::Locked);
            }
            EXPECT_EQ(contentOf(document), bytes);
            first.unlock();
            second.unlock();
            EXPECT_EQ(contentOf(document), bytes);
            EXPECT_EQ(QFileInfo(path).isDir(), p.folder);
            EXPECT_EQ(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), p.folder);
        }
    }
}

// A shared lock is held by any number at once: one share is taken alone only while no other is
// held, and back to a share lets the others in again. Each share that goes leaves the file to the
// others; the last takes it with it.
TEST(LockFile, ASharedLockIsTakenAloneOnlyWhileNoOtherShareIsHeld)
{
    TempFolder tmp;
    const QString path = tmp.filePath(QStringLiteral("Log2.txt.lock"));
    LockFile one(path, LockFile::Kind::Shared);
    LockFile two(path, LockFile::Kind::Shared);
    ASSERT_EQ(one.tryLock(), LockFile::Outcome::Locked) << one.errorText().toStdString();
    ASSERT_EQ(two.tryLock(), LockFile::Outcome::Locked) << two.errorText().toStdString();
    // A share names nobody.
    EXPECT_EQ(one.holder(), QString());

    EXPECT_FALSE(one.takeAlone());
    EXPECT_TRUE(one.locked());
    EXPECT_FALSE(two.takeAlone());
    EXPECT_TRUE(two.locked());
    two.unlock();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(one.lostReason(), QString());

    ASSERT_TRUE(one.takeAlone());
    LockFile three(path, LockFile::Kind::Shared);
    EXPECT_EQ(three.tryLock(), LockFile::Outcome::Busy);
    one.shareAgain();
    ASSERT_EQ(three.tryLock(), LockFile::Outcome::Locked);
    one.unlock();
    EXPECT_TRUE(QFile::exists(path));
    three.unlock();
    EXPECT_FALSE(QFile::exists(path));
}

// The holder a lock file names is reported only while it may hold the lock: a process of this
// computer that has ended holds nothing, and is not named (a lock file this account could only
// read keeps such words while a live process of this account holds it). A process of another
// computer cannot be asked, and is named as the file says.
TEST(LockFile, OnlyAHolderThatMayBeAliveIsNamed)
{
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 gone = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const QString here = QString::fromLocal8Bit(host);
    const struct {
        const char *name;
        QString text;
        QString named;
    } cases[] = {
        {"a live process of this computer", QStringLiteral("%1\n%2\n").arg(::getpid()).arg(here),
         QStringLiteral("process %1 on %2").arg(::getpid()).arg(here)},
        {"a process of this computer that ended", QStringLiteral("%1\n%2\n").arg(gone).arg(here), QString()},
        {"a process of another computer", QStringLiteral("%1\nworkstation7\n").arg(gone),
         QStringLiteral("process %1 on workstation7").arg(gone)},
        {"no number", QStringLiteral("locked by Alex\n"), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder tmp;
        const QString path = tmp.write(QStringLiteral("ZymAgent_MB01.lock"), c.text.toLocal8Bit());
        EXPECT_EQ(LockFile(path).holder(), c.named);
    }
}

} // namespace
} // namespace zym::files
