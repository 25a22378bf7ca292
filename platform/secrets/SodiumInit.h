// sodiumReady(): starts libsodium once per process before any of its calls.
#pragma once

#include "platform/base/Result.h"

namespace zym {

// Success once libsodium is started; the first call starts it, later calls only report.
Status sodiumReady();

} // namespace zym
