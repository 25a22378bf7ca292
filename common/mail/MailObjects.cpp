// MailObjects: releasing the kept mail objects.
#include "common/mail/MailObjects.h"

namespace zym {

void clearMailObjects()
{
    // A routine that still holds the session or a folder keeps its own reference; the kept ones go.
    g_mailObjects.session.reset();
    g_mailObjects.inbox = mail::Folder();
    g_mailObjects.sentItems = mail::Folder();
    g_mailObjects.store = mail::Store();
}

} // namespace zym
