// sodiumReady(): starts libsodium once per process before any of its calls.
#include "platform/secrets/SodiumInit.h"

#include <sodium.h>

namespace zym {

Status sodiumReady()
{
    // A function-local static is started exactly once, also when threads race to it.
    static const bool started = sodium_init() >= 0;
    if (!started)
        return makeError(QStringLiteral("The cryptography library (libsodium) could not be started"));
    return {};
}

} // namespace zym
