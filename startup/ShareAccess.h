// ShareAccess: the launcher's calls on the server share, made where the launcher can give up on them.
#pragma once

#include "platform/base/Result.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <sys/types.h>

namespace zym {

// How the value a call on the share gives travels back to the launcher: putValue writes it,
// takeValue reads it back. Types that QDataStream knows travel as it writes them; a type of the
// launcher's own gives a pair of these beside it (found by its namespace).
template <typename T>
void putValue(QDataStream &out, const T &value)
{
    out << value;
}
template <typename T>
T takeValue(QDataStream &in, std::type_identity<T>)
{
    T value{};
    in >> value;
    return value;
}
template <typename T>
void putValue(QDataStream &out, const std::optional<T> &value)
{
    out << value.has_value();
    if (value)
        putValue(out, *value);
}
template <typename T>
std::optional<T> takeValue(QDataStream &in, std::type_identity<std::optional<T>>)
{
    bool has = false;
    in >> has;
    if (!has)
        return std::nullopt;
    return takeValue(in, std::type_identity<T>{});
}
inline void putValue(QDataStream &out, const Error &error) { out << error.text << qint32(error.code); }
inline Error takeValue(QDataStream &in, std::type_identity<Error>)
{
    Error error;
    qint32 code = 0;
    in >> error.text >> code;
    error.code = code;
    return error;
}
template <typename T>
void putValue(QDataStream &out, const Result<T> &value)
{
    out << value.ok();
    if (value)
        putValue(out, value.value());
    else
        putValue(out, value.error());
}
template <typename T>
Result<T> takeValue(QDataStream &in, std::type_identity<Result<T>>)
{
    bool ok = false;
    in >> ok;
    if (ok)
        return takeValue(in, std::type_identity<T>{});
    return takeValue(in, std::type_identity<Error>{});
}
inline void putValue(QDataStream &out, const Status &value)
{
    out << value.ok();
    if (!value)
        putValue(out, value.error());
}
inline Status takeValue(QDataStream &in, std::type_identity<Status>)
{
    bool ok = false;
    in >> ok;
    if (ok)
        return Status();
    return takeValue(in, std::type_identity<Error>{});
}

// A share that stops answering (its file server gone, a network mount hung) holds any call on it
// inside the system for as long as it pleases, and no such call can be given a time limit of its
// own. Nor does it let go of a process that has a file of it open: on some file systems (FUSE) the
// close of such a file waits for the share too, and a program started by that process closes the
// file as it starts. So the launcher never opens a file of the share itself: its calls on the share
// are made by a process of their own, a copy of the launcher made at the first call of a start
// (which keeps none of the launcher's open files, nor its output), which makes each call it is
// asked in turn and hands back what it found. The launcher waits for each only while the call keeps
// answering: a call that has shown no progress for the limit is given up on (the process is
// killed, which ends it once the share lets go of it, and is not waited for), the share counts as
// not answering for the rest of the start, and every later call gives up at once. A long read tells
// of its progress through alive(), so a slow share that answers is waited for as long as it takes.
//
// The process is a copy of the launcher as it was at the first call: a call is a function that
// reaches nothing of the caller's but the arguments it is given, and all it gives back is its
// value. Arguments and value must be of types that putValue and takeValue know.
class ShareAccess {
public:
    using Alive = std::function<void()>;

    explicit ShareAccess(std::chrono::milliseconds limit);
    // Ends the calls' process (finish()).
    ~ShareAccess();
    ShareAccess(const ShareAccess &) = delete;
    ShareAccess &operator=(const ShareAccess &) = delete;

    std::chrono::milliseconds limit() const { return m_limit; }
    // Whether a call has been given up on in this start; the text says which, and why.
    bool stalled() const { return !m_stall.isEmpty(); }
    const QString &stallText() const { return m_stall; }
    // Told stallText() once, when the first call is given up on.
    void setOnStall(std::function<void(const QString &)> told) { m_onStall = std::move(told); }

    // Runs call(alive, arguments...) in the calls' process and gives what it returns; nothing when
    // the share did not answer within the limit, now or earlier in this start. call is a function,
    // or a lambda that captures nothing. what: what the call does, for the text ("reading
    // \"/srv/share/ZymAgent\"").
    template <typename Call, typename... Arguments>
    auto run(const QString &what, Call call, const Arguments &...arguments)
    {
        // The unary plus takes a lambda for the function it is: one that captures something does
        // not compile, as what it captured would not reach the process.
        return runFunction(what, +call, arguments...);
    }

    // The start has made its last call: the calls' process ends. A later call makes a new one.
    void finish();

    // A call: whether the file at path exists.
    static bool fileExists(const Alive &alive, const QString &path);

private:
    // What the calls' process runs for a request: the call at the address given, with the
    // arguments that follow in the request; the value it gives, as putValue writes it.
    using Answer = QByteArray (*)(quintptr call, QDataStream &arguments, const Alive &alive);
    template <typename R, typename... Params>
    static QByteArray answer(quintptr call, QDataStream &in, const Alive &alive);
    template <typename R, typename... Params, typename... Arguments>
    std::optional<R> runFunction(const QString &what, R (*call)(const Alive &, Params...), const Arguments &...arguments);

    // Hands the request to the calls' process (made first when there is none); the bytes of the
    // value, or nothing when the call was given up on.
    std::optional<QByteArray> perform(const QString &what, const QByteArray &request);
    bool startProcess(const QString &what);
    // The process is done with: killed first when its call was given up on.
    void leaveProcess(bool kill);
    void givenUp(const QString &what, const QString &why = QString());

    std::chrono::milliseconds m_limit;
    QString m_stall;
    std::function<void(const QString &)> m_onStall;
    pid_t m_process = -1;
    int m_channel = -1; // the launcher's end of the socket pair that joins it to the process
    // The processes that were left, reaped once they have ended.
    QList<pid_t> m_left;
};

template <typename R, typename... Params>
QByteArray ShareAccess::answer(quintptr call, QDataStream &in, const Alive &alive)
{
    // A copy of the launcher has its code where the launcher has it.
    const auto function = reinterpret_cast<R (*)(const Alive &, Params...)>(call);
    // The arguments are read in their order (a braced list is evaluated from left to right).
    std::tuple<std::decay_t<Params>...> arguments{takeValue(in, std::type_identity<std::decay_t<Params>>{})...};
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    putValue(out, std::apply([&](const auto &...each) { return function(alive, each...); }, arguments));
    return bytes;
}

template <typename R, typename... Params, typename... Arguments>
std::optional<R> ShareAccess::runFunction(const QString &what, R (*call)(const Alive &, Params...), const Arguments &...arguments)
{
    static_assert(sizeof...(Params) == sizeof...(Arguments), "a call is given each of its arguments");
    if (stalled())
        return std::nullopt;
    QByteArray request;
    QDataStream out(&request, QIODevice::WriteOnly);
    const Answer answering = &ShareAccess::answer<R, Params...>;
    out << quintptr(answering) << quintptr(call);
    (putValue(out, std::decay_t<Params>(arguments)), ...);
    const std::optional<QByteArray> answered = perform(what, request);
    if (!answered)
        return std::nullopt;
    QDataStream in(*answered);
    return takeValue(in, std::type_identity<R>{});
}

} // namespace zym
