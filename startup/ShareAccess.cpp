// ShareAccess: the launcher's calls on the server share, made where the launcher can give up on them.
#include "startup/ShareAccess.h"

namespace zym {

namespace {

std::atomic<int> g_stillRunning{0};

std::chrono::steady_clock::rep now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

} // namespace

bool ShareAccess::Worker::perform(std::function<void(const Alive &)> task, std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_task = std::move(task);
    m_busy = true;
    m_lastProgress.store(now(), std::memory_order_relaxed);
    m_changed.notify_all();
    for (;;) {
        if (!m_busy)
            return true;
        const auto last = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(m_lastProgress.load(std::memory_order_relaxed)));
        const auto deadline = last + limit;
        if (std::chrono::steady_clock::now() >= deadline) {
            // The thread ends once the call it is held in returns, if ever.
            m_abandoned = true;
            g_stillRunning.fetch_add(1);
            return false;
        }
        m_changed.wait_until(lock, deadline);
    }
}

void ShareAccess::Worker::serve()
{
    const Alive alive = [this] { m_lastProgress.store(now(), std::memory_order_relaxed); };
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || m_task; });
        if (m_stopping)
            return;
        std::function<void(const Alive &)> task = std::move(m_task);
        m_task = nullptr;
        lock.unlock();
        task(alive);
        task = nullptr;
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
        if (m_abandoned) {
            g_stillRunning.fetch_sub(1);
            return;
        }
    }
}

void ShareAccess::Worker::stop()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_changed.notify_all();
}

ShareAccess::ShareAccess(std::chrono::milliseconds limit) : m_limit(limit) {}

ShareAccess::~ShareAccess()
{
    if (!m_thread.joinable())
        return;
    m_worker->stop();
    m_thread.join();
}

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
