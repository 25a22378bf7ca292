// Waiter: the launcher's timed waits, real in the program and replaced in tests.
#pragma once

#include <functional>

namespace zym {

// zWait and the polls for files that another program writes. Tests put in a waiter that does not
// spend real seconds.
class Waiter {
public:
    virtual ~Waiter() = default;

    // Returns when that many seconds have passed; 0 or less returns at once.
    virtual void zWait(int seconds) = 0;
    // Waits at most that many seconds and returns as soon as ready() says so.
    virtual void waitUntil(int seconds, const std::function<bool()> &ready) = 0;
};

// Waits on the monotonic clock, so a wait across midnight or a clock change ends on time. The
// processor sleeps meanwhile, and the windows of the program keep being painted.
class RealWaiter : public Waiter {
public:
    void zWait(int seconds) override;
    void waitUntil(int seconds, const std::function<bool()> &ready) override;
};

} // namespace zym
