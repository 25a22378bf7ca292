// Tests of the calls on the share that the launcher can give up on: a share that answers, one that stops answering, one that is slow but answers, and what a call's process keeps.
#include "startup/ShareAccess.h"

#include "tests/startup/LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace zym {
namespace {

using namespace std::chrono_literals;

// What the process of a call does not show: whether it has gone (or waits only to be reaped).
bool ended(qint64 pid)
{
    const QByteArray stat = test::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z";
}

// Whether a descriptor in the folder (/proc/…/fd) names the file at path.
bool openIn(const QString &fdFolder, const QString &path)
{
    for (const QFileInfo &fd : QDir(fdFolder).entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == path)
            return true;
    }
    return false;
}

// The values the launcher's calls give come back as they were given.
TEST(ShareAccessTest, ACallThatAnswersGivesItsValue)
{
    ShareAccess share(5s);
    const std::optional<int> value = share.run(
        QStringLiteral("adding"), [](const ShareAccess::Alive &, int a, const QString &b) { return a + b.toInt(); }, 41, QStringLiteral("1"));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 42);
    const auto given = share.run(
        QStringLiteral("looking"),
        [](const ShareAccess::Alive &, const QStringList &names, const QList<QByteArray> &states, bool flag) {
            return std::pair<QStringList, QList<QByteArray>>{names + QStringList{flag ? QStringLiteral("yes") : QStringLiteral("no")}, states};
        },
        QStringList{QStringLiteral("ä"), QString()}, QList<QByteArray>{QByteArray("\0\n", 2), QByteArray()}, true);
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->first, (QStringList{QStringLiteral("ä"), QString(), QStringLiteral("yes")}));
    EXPECT_EQ(given->second, (QList<QByteArray>{QByteArray("\0\n", 2), QByteArray()}));

    const auto read = share.run(QStringLiteral("reading"), [](const ShareAccess::Alive &) { return Result<QString>(QStringLiteral("2.1 ü")); });
    ASSERT_TRUE(read && read->ok());
    EXPECT_EQ(read->value(), QStringLiteral("2.1 ü"));
    const auto refused = share.run(QStringLiteral("reading"), [](const ShareAccess::Alive &) { return Result<QString>(Err(QStringLiteral("no such file"), 3)); });
    ASSERT_TRUE(refused && !refused->ok());
    EXPECT_EQ(refused->errorText(), QStringLiteral("no such file"));
    EXPECT_EQ(refused->error().code, 3);
    const auto states = share.run(QStringLiteral("looking"), [](const ShareAccess::Alive &) {
        return std::pair<QByteArray, QStringList>{QByteArray("\0digest\n", 8), {QStringLiteral("a"), QString()}};
    });
    ASSERT_TRUE(states.has_value());
    EXPECT_EQ(states->first, QByteArray("\0digest\n", 8));
    EXPECT_EQ(states->second, (QStringList{QStringLiteral("a"), QString()}));
    const auto nothing = share.run(QStringLiteral("looking"), [](const ShareAccess::Alive &) { return std::optional<QByteArray>(); });
    ASSERT_TRUE(nothing.has_value());
    EXPECT_FALSE(nothing->has_value());
    EXPECT_FALSE(share.stalled());
}

// A call that never answers is given up on at the limit, the start is told why once, and the share
// is asked nothing more: the next call is not even made. The call's process is ended.
TEST(ShareAccessTest, ACallThatDoesNotAnswerIsGivenUpOnAndTheShareIsAskedNothingMore)
{
    test::TempFolder temp;
    const QString pidFile = temp.filePath(QStringLiteral("pid"));
    ShareAccess share(300ms);
    QStringList told;
    share.setOnStall([&told](const QString &why) { told << why; });
    QElapsedTimer waited;
    waited.start();
    const std::optional<int> value = share.run(
        QStringLiteral("reading \"/share/ZymAgent\""),
        [](const ShareAccess::Alive &, const QString &written) {
            test::writeText(written, QByteArray::number(::getpid()));
            for (;;)
                QThread::msleep(10);
            return 1;
        },
        pidFile);
    EXPECT_FALSE(value.has_value());
    EXPECT_GE(waited.elapsed(), 300);
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_TRUE(share.stalled());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("The server folder did not answer within 0.3 seconds while reading "
                                                       "\"/share/ZymAgent\"")))
        << told.first().toStdString();

    const QString askedFile = temp.filePath(QStringLiteral("asked"));
    waited.restart();
    EXPECT_FALSE(share
                     .run(
                         QStringLiteral("looking"),
                         [](const ShareAccess::Alive &, const QString &asked) { return !test::writeText(asked, "asked").isEmpty(); },
                         askedFile)
                     .has_value());
    EXPECT_FALSE(QFileInfo::exists(askedFile));
    EXPECT_LT(waited.elapsed(), 300);
    EXPECT_EQ(told.size(), 1);

    const qint64 pid = test::readAll(pidFile).toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, qint64(::getpid()));
    const QDeadlineTimer gone(5000);
    while (!ended(pid) && !gone.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(ended(pid));
}

// A long read of a slow share that keeps answering is waited for as long as it takes.
TEST(ShareAccessTest, ASlowCallThatShowsProgressIsWaitedFor)
{
    ShareAccess share(300ms);
    const std::optional<int> pieces = share.run(QStringLiteral("copying"), [](const ShareAccess::Alive &alive) {
        int read = 0;
        for (; read < 10; ++read) {
            QThread::msleep(100);
            alive();
        }
        return read;
    });
    ASSERT_TRUE(pieces.has_value());
    EXPECT_EQ(*pieces, 10);
    EXPECT_FALSE(share.stalled());
    // The next call's value is its own, whatever came of the one before.
    const auto next = share.run(QStringLiteral("reading"), [](const ShareAccess::Alive &alive) {
        alive();
        return QByteArray(200000, 'x') + "end";
    });
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(*next, QByteArray(200000, 'x') + "end");
    EXPECT_EQ(share.run(QStringLiteral("adding"), [](const ShareAccess::Alive &) { return 7; }), std::optional<int>(7));
}

// One process makes every call of a start, in turn: it is made at the first call, and ends once
// the start has made its last (finish()); a call after that has a process of its own again.
TEST(ShareAccessTest, OneProcessMakesEveryCallOfAStart)
{
    ShareAccess share(5s);
    const auto processOfCall = [&share] {
        return share.run(QStringLiteral("looking"), [](const ShareAccess::Alive &) { return qint64(::getpid()); });
    };
    const std::optional<qint64> first = processOfCall();
    ASSERT_TRUE(first.has_value());
    EXPECT_NE(*first, qint64(::getpid()));
    for (int call = 0; call < 3; ++call)
        EXPECT_EQ(processOfCall(), first);

    share.finish();
    const QDeadlineTimer gone(5000);
    while (!ended(*first) && !gone.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(ended(*first));
    const std::optional<qint64> later = processOfCall();
    ASSERT_TRUE(later.has_value());
    EXPECT_NE(*later, *first);
    EXPECT_NE(*later, qint64(::getpid()));
    EXPECT_FALSE(share.stalled());
}

// A call given up on while it holds a file of the share open leaves nothing of it open in the
// launcher: a program the launcher starts next, or the launcher's own end, never waits on the
// share to let go of it. Nor does the call's process keep the launcher's files (its locks) or its
// output, which whoever started the launcher may wait on.
TEST(ShareAccessTest, TheLauncherKeepsNothingOfTheShareOpen)
{
    test::TempFolder temp;
    const QString shareFile = test::writeText(temp.filePath(QStringLiteral("share/ZymAgent")), "program");
    const int launcherFile = ::open(QFile::encodeName(temp.filePath(QStringLiteral("lock"))).constData(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(launcherFile, 0);

    ShareAccess share(5s);
    const auto kept = share.run(
        QStringLiteral("looking"),
        [](const ShareAccess::Alive &, int file, const QString &folder) {
            return QStringList{QFileInfo(QStringLiteral("/proc/self/fd/1")).symLinkTarget(),
                               QFileInfo(QStringLiteral("/proc/self/fd/2")).symLinkTarget(),
                               ::fcntl(file, F_GETFD) < 0 ? QStringLiteral("closed") : QStringLiteral("open"),
                               openIn(QStringLiteral("/proc/self/fd"), folder + QStringLiteral("/lock")) ? QStringLiteral("lock open")
                                                                                                         : QStringLiteral("no lock")};
        },
        launcherFile, temp.path());
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, (QStringList{QStringLiteral("/dev/null"), QStringLiteral("/dev/null"), QStringLiteral("closed"),
                                  QStringLiteral("no lock")}));
    ::close(launcherFile);

    ShareAccess stalling(300ms);
    const std::optional<bool> read = stalling.run(
        QStringLiteral("copying"),
        [](const ShareAccess::Alive &, const QString &file) {
            const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
            for (;;)
                QThread::msleep(10);
            return fd >= 0;
        },
        shareFile);
    EXPECT_FALSE(read.has_value());
    EXPECT_TRUE(stalling.stalled());
    EXPECT_FALSE(openIn(QStringLiteral("/proc/self/fd"), shareFile));
}

// A call whose process breaks off before it answers gives nothing; the start is told so, and the
// share is asked nothing more.
TEST(ShareAccessTest, ACallThatBreaksOffGivesNothing)
{
    ShareAccess share(5s);
    QStringList told;
    share.setOnStall([&told](const QString &why) { told << why; });
    const std::optional<int> value = share.run(QStringLiteral("reading \"/share/ZymAgent\""), [](const ShareAccess::Alive &) {
        std::abort();
        return 1;
    });
    EXPECT_FALSE(value.has_value());
    EXPECT_TRUE(share.stalled());
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first(), QStringLiteral("The server folder cannot be asked while reading \"/share/ZymAgent\" (the call ended "
                                           "before it answered): nothing more is asked of it in this start."));
}

} // namespace
} // namespace zym
