// Result<T>: a value or the error that kept it from being made.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace zym {

// The error side of a Result: a text for people and an optional code for callers that branch on it.
struct Error {
    QString text;
    int code = 0;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    // By value, so that `for (x : f().value())` never loops over a destroyed temporary.
    T value() && { return std::move(*m_value); }
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

    const Error &error() const { return m_error; }
    const QString &errorText() const { return m_error.text; }

private:
    std::optional<T> m_value;
    Error m_error;
};

// A result without a value: success, or an error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : m_failed(true), m_error(std::move(error)) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const Error &error() const { return m_error; }
    const QString &errorText() const { return m_error.text; }

private:
    bool m_failed = false;
    Error m_error;
};

using Status = Result<void>;

inline Error makeError(QString text, int code = 0) { return Error{std::move(text), code}; }

// The error a function returns to say why it failed: `return Err(QStringLiteral("no such file"));`
// converts to a Result of any type.
inline Error Err(QString text, int code = 0) { return Error{std::move(text), code}; }
// The same error with context in front of its text ("Fn: emEmails_Append(): " and the text); the
// code stays.
inline Error Err(const QString &prefix, const Error &error) { return Error{prefix + error.text, error.code}; }
// Success of a Status.
inline Status Ok() { return Status(); }

} // namespace zym

// Passing an error up in one line. ZYM_TRY(expression) evaluates a Result or Status and, when it
// failed, returns its error from the calling function, which must itself return a Result or
// Status. ZYM_TRY_ASSIGN(target, expression) does the same and otherwise moves the value into
// target (a declaration such as `qint64 rows` or a variable):
//
//     ZYM_TRY(scope.started());
//     ZYM_TRY_ASSIGN(const qint64 rows, database.execute(sql, binds));
#define ZYM_TRY(expression)                                                                                          \
    do {                                                                                                             \
        auto &&zymTryResult_ = (expression);                                                                         \
        if (!zymTryResult_.ok())                                                                                     \
            return zymTryResult_.error();                                                                            \
    } while (false)

#define ZYM_TRY_CONCAT_INNER(a, b) a##b
#define ZYM_TRY_CONCAT(a, b) ZYM_TRY_CONCAT_INNER(a, b)
#define ZYM_TRY_ASSIGN(target, expression) ZYM_TRY_ASSIGN_IMPL(ZYM_TRY_CONCAT(zymTryValue_, __LINE__), target, expression)
#define ZYM_TRY_ASSIGN_IMPL(holder, target, expression)                                                              \
    auto holder = (expression);                                                                                      \
    if (!holder.ok())                                                                                                \
        return holder.error();                                                                                       \
    target = std::move(holder).value()
