// Open mail stores.
#include "platform/mail/Store.h"

#include "platform/mail/StoreData.h"

#include <utility>

namespace zym::mail {

// Answers from the shared StoreData, or with an empty or Unknown value when the handle is null, so
// callers need no check first; the top folder is given the same pointer.
Store::Store(std::shared_ptr<StoreData> data) : m_d(std::move(data)) {}

QString Store::name() const
{
    return m_d ? m_d->name : QString();
}

StoreKind Store::kind() const
{
    return m_d ? m_d->kind : StoreKind::Unknown;
}

QString Store::path() const
{
    return m_d ? m_d->path : QString();
}

QString Store::server() const
{
    return m_d ? m_d->server : QString();
}

Folder Store::ipmRootFolder() const
{
    return m_d ? Folder(m_d, {}, {}) : Folder();
}

} // namespace zym::mail
