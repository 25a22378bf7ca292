// Waiter: the launcher's timed waits, real in the program and replaced in tests.
#include "startup/Waiter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

namespace zym {

namespace {

// How often a wait looks at its condition and lets window events run.
constexpr qint64 kSliceMs = 100;

void waitFor(int seconds, const std::function<bool()> *ready)
{
    if (seconds <= 0)
        return;
    const QDeadlineTimer deadline{std::chrono::seconds(seconds)};
    while (!deadline.hasExpired()) {
        if (ready && (*ready)())
            return;
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(deadline.remainingTime(), 1, kSliceMs)));
    }
}

} // namespace

void RealWaiter::zWait(int seconds)
{
    waitFor(seconds, nullptr);
}

void RealWaiter::waitUntil(int seconds, const std::function<bool()> &ready)
{
    waitFor(seconds, &ready);
}

} // namespace zym
