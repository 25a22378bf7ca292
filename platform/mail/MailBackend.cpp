// The mail-store backend interface (anchor of its virtual table).
#include "platform/mail/MailBackend.h"

namespace zym::mail {

MailBackend::~MailBackend() = default;

} // namespace zym::mail
