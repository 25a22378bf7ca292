// Tests of the mailbox's run lock against a holder that lets go at the worst moment: after a run has opened the lock file and before it locks it.
#include "agent/core/AgentRunLock.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Run once, just before the next lock call of this program goes to the system.
std::function<void()> g_beforeNextLock;

} // namespace

// Every lock call of this test program passes here: the kernel's flock, after the step the test
// put in its way.
extern "C" int flock(int fd, int operation) noexcept
{
    if (g_beforeNextLock) {
        const std::function<void()> step = std::exchange(g_beforeNextLock, nullptr);
        step();
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace zym::test {
namespace {

// A run opens the lock file; before it locks it, the run that held the lock lets go (removing the
// file) and a third run makes the file anew and locks it. The lock the first run then takes is on
// a file that is gone: it keeps nobody out, so the first run must find the mailbox busy, not
// hold "the" lock beside the third.
TEST(AgentRunLockRace, ALockTakenOnAFileItsHolderJustRemovedDoesNotCount)
{
    TempFolder folder;
    const QString path = AgentRunLock::pathFor(folder.path() + QLatin1Char('/'), 1);
    AgentRunLock holder(path);
    ASSERT_EQ(holder.tryLock(), AgentRunLock::Outcome::Locked);

    AgentRunLock third(path);
    bool raced = false;
    g_beforeNextLock = [&] {
        holder.unlock();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(third.tryLock(), AgentRunLock::Outcome::Locked);
        raced = true;
    };
    AgentRunLock contender(path);
    EXPECT_EQ(contender.tryLock(), AgentRunLock::Outcome::Busy);
    ASSERT_TRUE(raced);
    EXPECT_TRUE(QFile::exists(path));

    // Once the third run lets go, the mailbox is free again.
    third.unlock();
    EXPECT_EQ(contender.tryLock(), AgentRunLock::Outcome::Locked);
}

} // namespace
} // namespace zym::test
