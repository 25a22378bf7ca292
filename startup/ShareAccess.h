// ShareAccess: the launcher's calls on the server share, made where the launcher can give up on them.
#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace zym {

// A share that stops answering (its file server gone, a network mount hung) holds any call on it
// inside the system for as long as it pleases, and no such call can be given a time limit of its
// own. So the calls on the share are made by a thread of their own, one call after the other, and
// the launcher waits for each only while the share keeps answering: a call that has shown no
// progress for the limit is left to itself (the thread goes on alone, and what it finds is
// dropped), the share counts as not answering for the rest of the start, and every later call
// gives up at once. A long read tells of its progress through alive(), so a slow share that answers
// is waited for as long as it takes.
//
// A call must own what it works on (copies of paths, never references to the caller's variables):
// one given up on may end after its caller has gone.
class ShareAccess {
public:
    using Alive = std::function<void()>;

    explicit ShareAccess(std::chrono::milliseconds limit);
    ~ShareAccess();
    ShareAccess(const ShareAccess &) = delete;
    ShareAccess &operator=(const ShareAccess &) = delete;

    std::chrono::milliseconds limit() const { return m_limit; }
    // Whether a call has been given up on in this start; the text says which, and why.
    bool stalled() const { return !m_stall.isEmpty(); }
    const QString &stallText() const { return m_stall; }
    // Told stallText() once, when the first call is given up on.
    void setOnStall(std::function<void(const QString &)> told) { m_onStall = std::move(told); }

    // Runs call(alive) on the share's thread and gives what it returns; nothing when the share did
    // not answer within the limit, now or earlier in this start. what: what the call does, for the
    // text ("reading \"/srv/share/ZymAgent\"").
    template <typename Call>
    auto run(const QString &what, Call call) -> std::optional<std::invoke_result_t<Call, const Alive &>>;

    // Calls given up on whose thread still runs: a program that ends while there are any ends
    // without running the destructors of its static objects, which that thread may still meet.
    static int stillRunning();

private:
    // What the caller and the share's thread share; it lives as long as either needs it.
    class Worker {
    public:
        // Runs task on the thread, and waits for it while it shows progress within limit; false
        // when it did not, and the thread is then given up on.
        bool perform(std::function<void(const Alive &)> task, std::chrono::milliseconds limit);
        // The thread's loop: a task at a time until it is told to stop.
        void serve();
        void stop();

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        std::function<void(const Alive &)> m_task;
        bool m_busy = false;
        bool m_stopping = false;
        bool m_abandoned = false;
        std::atomic<std::chrono::steady_clock::rep> m_lastProgress{0};
    };

    void givenUp(const QString &what);

    std::chrono::milliseconds m_limit;
    QString m_stall;
    std::function<void(const QString &)> m_onStall;
    std::shared_ptr<Worker> m_worker;
    std::thread m_thread;
};

template <typename Call>
auto ShareAccess::run(const QString &what, Call call) -> std::optional<std::invoke_result_t<Call, const Alive &>>
{
    using Value = std::invoke_result_t<Call, const Alive &>;
    if (stalled())
        return std::nullopt;
    if (!m_worker) {
        m_worker = std::make_shared<Worker>();
        m_thread = std::thread([worker = m_worker] { worker->serve(); });
    }
    auto value = std::make_shared<std::optional<Value>>();
    if (!m_worker->perform([value, call = std::move(call)](const Alive &alive) mutable { value->emplace(call(alive)); },
                           m_limit)) {
        m_thread.detach();
        givenUp(what);
        return std::nullopt;
    }
    return std::move(*value);
}

} // namespace zym
