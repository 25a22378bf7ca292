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
// own. So each call on the share runs in a thread of its own, and the launcher waits for it only
// while the share keeps answering: a call that has shown no progress for the limit is left to
// itself (its thread goes on alone, and what it finds is dropped), the share counts as not
// answering for the rest of the start, and every later call gives up at once. A long read tells
// of its progress through alive(), so a slow share that answers is waited for as long as it takes.
//
// A call must own what it works on (copies of paths, never references to the caller's variables):
// one given up on may end after its caller has gone.
class ShareAccess {
public:
    using Alive = std::function<void()>;

    explicit ShareAccess(std::chrono::milliseconds limit);

    std::chrono::milliseconds limit() const { return m_limit; }
    // Whether a call has been given up on in this start; the text says which, and why.
    bool stalled() const { return !m_stall.isEmpty(); }
    const QString &stallText() const { return m_stall; }
    // Told stallText() once, when the first call is given up on.
    void setOnStall(std::function<void(const QString &)> told) { m_onStall = std::move(told); }

    // Runs call(alive) and gives what it returns; nothing when the share did not answer within the
    // limit, now or earlier in this start. what: what the call does, for the text ("reading
    // \"/srv/share/ZymAgent\"").
    template <typename Call>
    auto run(const QString &what, Call call) -> std::optional<std::invoke_result_t<Call, const Alive &>>;

    // Calls given up on whose threads still run: a program that ends while there are any ends
    // without running the destructors of its static objects, which those threads may still meet.
    static int stillRunning();

private:
    // What the caller and the call's thread share; it lives as long as either needs it.
    class Pending {
    public:
        Pending();
        void touch();
        // The call's thread is done; given up on, it takes itself off the count of those still running.
        void finish(const std::function<void()> &store);
        // Whether the call ended before it showed no progress for the limit; when it did not, it
        // is given up on.
        bool waitFor(std::chrono::milliseconds limit);

    private:
        std::mutex m_mutex;
        std::condition_variable m_ended;
        bool m_done = false;
        bool m_abandoned = false;
        std::atomic<std::chrono::steady_clock::rep> m_lastProgress;
    };

    void givenUp(const QString &what);

    std::chrono::milliseconds m_limit;
    QString m_stall;
    std::function<void(const QString &)> m_onStall;
};

template <typename Call>
auto ShareAccess::run(const QString &what, Call call) -> std::optional<std::invoke_result_t<Call, const Alive &>>
{
    using Value = std::invoke_result_t<Call, const Alive &>;
    if (stalled())
        return std::nullopt;
    struct State : Pending {
        std::optional<Value> value;
    };
    auto state = std::make_shared<State>();
    std::thread worker([state, call = std::move(call)]() mutable {
        const Alive alive = [progress = state.get()] { progress->touch(); };
        std::optional<Value> value(call(alive));
        state->finish([&] { state->value = std::move(value); });
    });
    if (!state->waitFor(m_limit)) {
        worker.detach();
        givenUp(what);
        return std::nullopt;
    }
    worker.join();
    return std::move(state->value);
}

} // namespace zym
