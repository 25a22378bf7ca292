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
// file as it starts. So the launcher never opens a file of the share itself: each call on the share
// is made by a process of its own, a copy of the launcher made for that call (which keeps none of
// the launcher's open files, nor its output), and hands back what it found. The launcher waits for
// each only while the call keeps answering: a call that has shown no progress for the limit is
// given up on (its process is killed, which ends it once the share lets go of it, and is not
// waited for), the share counts as not answering for the rest of the start, and every later call
// gives up at once. A long read tells of its progress through alive(), so a slow share that answers
// is waited for as long as it takes.
//
// A call runs in another process: what it changes in the launcher's memory is lost, and all it
// gives back is its value, which must be of a type that putValue and takeValue know.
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

    // Runs call(alive) in a process of its own and gives what it returns; nothing when the share
    // did not answer within the limit, now or earlier in this start. what: what the call does, for
    // the text ("reading \"/srv/share/ZymAgent\"").
    template <typename Call>
    auto run(const QString &what, Call call) -> std::optional<std::invoke_result_t<Call, const Alive &>>;

private:
    // Runs task in a process of its own; the bytes it gives, or nothing when it was given up on.
    std::optional<QByteArray> perform(const QString &what, const std::function<QByteArray(const Alive &)> &task);
    void givenUp(const QString &what, const QString &why = QString());

    std::chrono::milliseconds m_limit;
    QString m_stall;
    std::function<void(const QString &)> m_onStall;
    // The processes of calls that answered or were given up on, reaped once they have ended.
    QList<pid_t> m_left;
};

template <typename Call>
auto ShareAccess::run(const QString &what, Call call) -> std::optional<std::invoke_result_t<Call, const Alive &>>
{
    using Value = std::invoke_result_t<Call, const Alive &>;
    if (stalled())
        return std::nullopt;
    const std::optional<QByteArray> answer = perform(what, [&call](const Alive &alive) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        putValue(out, call(alive));
        return bytes;
    });
    if (!answer)
        return std::nullopt;
    QDataStream in(*answer);
    return takeValue(in, std::type_identity<Value>{});
}

} // namespace zym
