// Store: one open mail store of a session, with its kind, path and top folder.
#pragma once

#include "platform/mail/Folder.h"
#include "platform/mail/StoreKind.h"

#include <QString>

#include <memory>

namespace zym::mail {

struct StoreData;

// A handle: copies name the same store, and stay usable after the session logs off.
class Store {
public:
    Store() = default;
    explicit Store(std::shared_ptr<StoreData> data);

    bool isNull() const { return !m_d; }
    QString name() const;
    StoreKind kind() const;
    // The store's Maildir folder tree (for a personal-folder store, the path it was opened with).
    QString path() const;
    QString server() const;
    // The top of the folder tree, whose children are Inbox, Sent Items and the filing folders.
    Folder ipmRootFolder() const;

    const std::shared_ptr<StoreData> &data() const { return m_d; }

private:
    std::shared_ptr<StoreData> m_d;
};

} // namespace zym::mail
