// ScopedEnvironment: setting a variable and restoring the old value.
#include "tests/platform/process/ScopedEnvironment.h"

#include <QtGlobal>

namespace zym::test {

ScopedEnvironment::ScopedEnvironment(const char *name, const QByteArray &value)
    : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    qputenv(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (m_wasSet)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace zym::test
