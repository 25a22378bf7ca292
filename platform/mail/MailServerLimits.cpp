// The program's limits on waiting for a mail server, kept in one place.
#include "platform/mail/MailServerLimits.h"

#include <mutex>

namespace zym::mail {

namespace {

std::mutex &limitsLock()
{
    static std::mutex lock;
    return lock;
}

MailServerLimits &limits()
{
    static MailServerLimits kept;
    return kept;
}

} // namespace

MailServerLimits MailServerLimits::current()
{
    const std::lock_guard<std::mutex> hold(limitsLock());
    return limits();
}

void MailServerLimits::setCurrent(const MailServerLimits &value)
{
    const std::lock_guard<std::mutex> hold(limitsLock());
    limits() = value;
}

} // namespace zym::mail
