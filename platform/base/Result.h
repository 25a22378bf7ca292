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

} // namespace zym
