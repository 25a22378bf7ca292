// ShareAccess: the launcher's calls on the server share, made where the launcher can give up on them.
#include "startup/ShareAccess.h"

namespace zym {

namespace {

std::atomic<int> g_stillRunning{0};

std::chrono::steady_clock::rep now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

} // namespace

ShareAccess::Pending::Pending() : m_lastProgress(now()) {}

void ShareAccess::Pending::touch() { m_lastProgress.store(now(), std::memory_order_relaxed); }

void ShareAccess::Pending::finish(const std::function<void()> &store)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    store();
    m_done = true;
    if (m_abandoned)
        g_stillRunning.fetch_sub(1);
    m_ended.notify_all();
}

bool ShareAccess::Pending::waitFor(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_done)
            return true;
        const auto last = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(m_lastProgress.load(std::memory_order_relaxed)));
        const auto deadline = last + limit;
        if (std::chrono::steady_clock::now() >= deadline) {
            m_abandoned = true;
            g_stillRunning.fetch_add(1);
            return false;
        }
        m_ended.wait_until(lock, deadline);
    }
}

ShareAccess::ShareAccess(std::chrono::milliseconds limit) : m_limit(limit) {}

void ShareAccess::givenUp(const QString &what)
{
    const QString seconds = m_limit.count() % 1000 == 0 ? QString::number(m_limit.count() / 1000)
                                                          : QString::number(double(m_limit.count()) / 1000.0);
    m_stall = QStringLiteral("The server folder did not answer within %1 seconds while %2 (ShareWaitSecs in the "
                             "CopyDown section of StartUp.Ini sets how long it is waited for): nothing more is asked of "
                             "it in this start.")
                  .arg(seconds)
                  .arg(what);
    if (m_onStall)
        m_onStall(m_stall);
}

int ShareAccess::stillRunning() { return g_stillRunning.load(); }

} // namespace zym
