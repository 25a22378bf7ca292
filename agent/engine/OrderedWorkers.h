// OrderedWorkers: jobs run on a few threads of their own; their results come back in the order the jobs were given.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace zym {

// The caller gives jobs and takes their results on its own thread, oldest first; a job shares
// nothing with the caller but what it was given and what it returns. The threads start when the
// first jobs are handed to them, so that a pool given nothing costs nothing. Destroying the pool
// waits for the jobs already running and drops those that have not started.
template <typename R>
class OrderedWorkers {
public:
    explicit OrderedWorkers(int threads) : m_threadCount(threads < 1 ? 1 : threads) {}

    ~OrderedWorkers()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            m_queue.clear();
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    OrderedWorkers(const OrderedWorkers &) = delete;
    OrderedWorkers &operator=(const OrderedWorkers &) = delete;

    int threadCount() const { return m_threadCount; }

    // Jobs given wait here until start() or takeOldest() hands them to the threads together: one
    // lock and one wake-up for many jobs, so that the giving thread is not stopped for each.
    void give(std::function<R()> job)
    {
        std::packaged_task<R()> task(std::move(job));
        m_results.push_back(task.get_future());
        m_given.push_back(std::move(task));
    }

    // Hands the jobs given since the last hand-over to the threads.
    void start()
    {
        if (m_given.empty())
            return;
        const std::size_t count = m_given.size();
        while (static_cast<int>(m_threads.size()) < m_threadCount)
            m_threads.emplace_back([this] { work(); });
        {
            std::lock_guard lock(m_mutex);
            for (std::packaged_task<R()> &task : m_given)
                m_queue.push_back(std::move(task));
        }
        m_given.clear();
        if (count == 1)
            m_wake.notify_one();
        else
            m_wake.notify_all();
    }

    // Jobs given whose results have not been taken.
    std::size_t waiting() const { return m_results.size(); }

    // The oldest job's result, once it is done; only while waiting() is above 0. The jobs given
    // since the last hand-over go to the threads when the oldest is among them or when there are
    // a few for each thread.
    R takeOldest()
    {
        if (m_results.size() <= m_given.size() || m_given.size() >= 4 * static_cast<std::size_t>(m_threadCount))
            start();
        std::future<R> next = std::move(m_results.front());
        m_results.pop_front();
        return next.get();
    }

private:
    void work()
    {
        for (;;) {
            std::packaged_task<R()> task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                task = std::move(m_queue.front());
                m_queue.pop_front();
            }
            task();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::packaged_task<R()>> m_queue;
    bool m_stopping = false;
    std::deque<std::future<R>> m_results;
    std::vector<std::packaged_task<R()>> m_given;
    int m_threadCount;
    std::vector<std::thread> m_threads;
};

} // namespace zym
