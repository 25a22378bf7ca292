// The stores of a session.
#include "platform/mail/Stores.h"

#include "platform/mail/MailError.h"

#include <utility>

namespace zym::mail {

// Keeps a session's stores with the index of the default one and looks them up by walking the
// list, so the first match in list order wins. A failed lookup on an empty list is reported as
// NotLoggedOn, which tells a closed session from a store that is not there.
Stores::Stores(QList<Store> stores, qsizetype defaultIndex) : m_stores(std::move(stores)), m_default(defaultIndex) {}

Result<Store> Stores::item(const QString &name) const
{
    for (const Store &store : m_stores) {
        if (store.name().compare(name, Qt::CaseInsensitive) == 0)
            return store;
    }
    if (m_stores.isEmpty())
        return makeMailError(MailError::NotLoggedOn, QStringLiteral("The mail session is not logged on"));
    return makeMailError(MailError::UnknownStore, QStringLiteral("There is no mail store named \"%1\"").arg(name));
}

Result<Store> Stores::defaultStore() const
{
    // Covers the default-constructed object, whose index is -1, and an index past the end: with
    // two stores only 0 and 1 pass.
    if (m_default < 0 || m_default >= m_stores.size())
        return makeMailError(MailError::NotLoggedOn, QStringLiteral("The mail session is not logged on"));
    return m_stores.at(m_default);
}

Result<Store> Stores::findExchangePublicFoldersStore() const
{
    for (const Store &store : m_stores) {
        if (store.kind() == StoreKind::PublicFolders)
            return store;
    }
    if (m_stores.isEmpty())
        return makeMailError(MailError::NotLoggedOn, QStringLiteral("The mail session is not logged on"));
    return makeMailError(MailError::UnknownStore, QStringLiteral("The mail profile names no public-folders store"));
}

} // namespace zym::mail
