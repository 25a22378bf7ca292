// Tests of the calls on the share that the launcher can give up on: a share that answers, one that stops answering, and one that is slow but answers.
#include "startup/ShareAccess.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>

namespace zym {
namespace {

using namespace std::chrono_literals;

TEST(ShareAccessTest, ACallThatAnswersGivesItsValue)
{
    ShareAccess share(5s);
    const std::optional<int> value = share.run(QStringLiteral("adding"), [](const ShareAccess::Alive &) { return 41 + 1; });
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, 42);
    EXPECT_FALSE(share.stalled());
}

// A call that never answers is given up on at the limit, the start is told why once, and the share
// is asked nothing more: the next call is not even made. The call's thread goes on alone until it
// ends.
TEST(ShareAccessTest, ACallThatDoesNotAnswerIsGivenUpOnAndTheShareIsAskedNothingMore)
{
    const int runningBefore = ShareAccess::stillRunning();
    ShareAccess share(300ms);
    QStringList told;
    share.setOnStall([&told](const QString &why) { told << why; });
    const auto answer = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer waited;
    waited.start();
    const std::optional<int> value = share.run(QStringLiteral("reading \"/share/ZymAgent\""), [answer](const ShareAccess::Alive &) {
        while (!answer->load())
            QThread::msleep(10);
        return 1;
    });
    EXPECT_FALSE(value.has_value());
    EXPECT_GE(waited.elapsed(), 300);
    EXPECT_LT(waited.elapsed(), 5000);
    EXPECT_TRUE(share.stalled());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("The server folder did not answer within 0.3 seconds while reading "
                                                       "\"/share/ZymAgent\"")))
        << told.first().toStdString();
    EXPECT_EQ(ShareAccess::stillRunning(), runningBefore + 1);

    bool asked = false;
    waited.restart();
    EXPECT_FALSE(share.run(QStringLiteral("looking"), [&asked](const ShareAccess::Alive &) { return asked = true; }).has_value());
    EXPECT_FALSE(asked);
    EXPECT_LT(waited.elapsed(), 300);
    EXPECT_EQ(told.size(), 1);

    answer->store(true);
    for (int i = 0; i < 500 && ShareAccess::stillRunning() != runningBefore; ++i)
        QThread::msleep(10);
    EXPECT_EQ(ShareAccess::stillRunning(), runningBefore);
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
}

} // namespace
} // namespace zym
