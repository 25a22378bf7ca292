// Stores: the stores a session has open, found by name, as the default, or as the public folders.
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/Store.h"

#include <QList>
#include <QString>

namespace zym::mail {

class Stores {
public:
    Stores() = default;
    Stores(QList<Store> stores, qsizetype defaultIndex);

    qsizetype count() const { return m_stores.size(); }
    bool isEmpty() const { return m_stores.isEmpty(); }
    // The store of that name, without case; UnknownStore when the session has none.
    Result<Store> item(const QString &name) const;
    // NotLoggedOn when the session has no stores.
    Result<Store> defaultStore() const;
    // The public-folders store of the profile; UnknownStore when it names none.
    Result<Store> findExchangePublicFoldersStore() const;

    const QList<Store> &list() const { return m_stores; }
    QList<Store>::const_iterator begin() const { return m_stores.cbegin(); }
    QList<Store>::const_iterator end() const { return m_stores.cend(); }

private:
    QList<Store> m_stores;
    qsizetype m_default = -1;
};

} // namespace zym::mail
