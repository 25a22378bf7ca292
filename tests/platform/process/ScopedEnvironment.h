// ScopedEnvironment: an environment variable changed for one test and put back afterwards.
#pragma once

#include <QByteArray>

namespace zym::test {

// Sets an environment variable for the lifetime of the object, then puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const QByteArray &value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_old;
};

} // namespace zym::test
