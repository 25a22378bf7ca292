// Folder: one mail folder of a store: its child folders (found without case), new folders, its items.
#pragma once

#include "platform/base/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace zym::mail {

struct StoreData;
struct FolderContents;
class Items;

// A handle to a folder by its place in the store; it does not hold the folder open, so it
// sees the folder as it is on the disk at each call.
class Folder {
public:
    Folder() = default;
    // storedPath: the backend's names from the top down; names: the same as people see them.
    Folder(std::shared_ptr<StoreData> store, QStringList storedPath, QStringList names);

    bool isNull() const { return !m_store; }
    bool isRoot() const { return m_stored.isEmpty(); }
    // The folder's name; at the top of the store, the store's name.
    QString name() const;
    // The folder names from the top of the store down ("Inbox", "Hold").
    QStringList path() const { return m_names; }
    bool exists() const;

    // The child folder of that name; an exact match first, else one that differs only in case.
    // UnknownFolder when there is none.
    Result<Folder> folder(const QString &name) const;
    // Creates a child folder; FolderExists when one of that name (in any case) is there,
    // InvalidName for an empty or over-long name. Any other name is stored safely.
    Result<Folder> addFolder(const QString &name) const;
    // The child folders, sorted by name without case.
    Result<QList<Folder>> folders() const;
    // The folder's messages as they are now, oldest delivery first (the last is the newest).
    Result<Items> items() const;
    // Whether items() could give a message with that entry id: false where the store can tell
    // without listing the folder that it could not (a mail server, by the id's place).
    bool mayList(const QString &entryId) const;
    // The count and newest message without listing the folder (FolderContents.h), where the store
    // can give them that way (a mail server); nothing where only items() can tell (Maildir).
    Result<std::optional<FolderContents>> contents() const;

    // The same folder of the same open store (two log-ons on one path are two stores).
    bool operator==(const Folder &other) const;

    const std::shared_ptr<StoreData> &storeData() const { return m_store; }
    const QStringList &storedPath() const { return m_stored; }

private:
    std::shared_ptr<StoreData> m_store;
    QStringList m_stored;
    QStringList m_names;
};

} // namespace zym::mail
