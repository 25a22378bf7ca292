// Mail folders: child lookup without case, creation, listing.
#include "platform/mail/Folder.h"

#include "platform/mail/FolderContents.h"
#include "platform/mail/Items.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MessageData.h"
#include "platform/mail/StoreData.h"

#include <utility>

namespace zym::mail {

namespace {

// Walks a mail store by folder name and hands out folders, messages and summaries, leaving the
// storage work to the store's backend. A handle carries two parallel lists, the stored names given
// to the backend and the names people see, and each step down appends one entry to both, so the
// two must stay equally long. Handles made from one another share the same store object. On a null
// handle the methods that return a Result answer UnknownFolder, while the plain ones give an empty
// name or false.
Error noFolder()
{
    return makeMailError(MailError::UnknownFolder, QStringLiteral("No mail folder is given"));
}

// For error texts only: {"Inbox", "Hold"} becomes "Inbox/Hold" in quotes. It can't be split back
// into names, since a displayed name may itself hold a slash.
QString describe(const QStringList &names)
{
    return names.isEmpty() ? QStringLiteral("at the top of the store") : QStringLiteral("\"%1\"").arg(names.join(QLatin1Char('/')));
}

} // namespace

Folder::Folder(std::shared_ptr<StoreData> store, QStringList storedPath, QStringList names)
    : m_store(std::move(store)), m_stored(std::move(storedPath)), m_names(std::move(names))
{
}

QString Folder::name() const
{
    if (!m_store)
        return {};
    return m_names.isEmpty() ? m_store->name : m_names.last();
}

bool Folder::exists() const
{
    return m_store && m_store->backend->folderExists(m_stored);
}

Result<Folder> Folder::folder(const QString &name) const
{
    if (!m_store)
        return noFolder();
    Result<QList<FolderEntry>> children = m_store->backend->childFolders(m_stored);
    if (!children)
        return children.error();
    // An exact match ends the search even when a name differing only in case came earlier: with
    // children "inbox" and "Inbox", asking for "Inbox" gives the second. Without an exact one the
    // first match by case stands. The pointer leads into the list passed in, so that list must
    // stay unchanged while it is used.
    const auto find = [&name](const QList<FolderEntry> &entries) {
        const FolderEntry *match = nullptr;
        for (const FolderEntry &child : entries) {
            if (child.displayName == name)
                return &child;
            if (!match && child.displayName.compare(name, Qt::CaseInsensitive) == 0)
                match = &child;
        }
        return match;
    };
    const FolderEntry *match = find(children.value());
    // A folder another program has made since the backend last asked for the folders is there.
    if (!match && m_store->backend->forgetFolderLists()) {
        // Replacing the list would invalidate a pointer into the old one, but match is null on
        // this branch. The lookup is repeated once at most.
        children = m_store->backend->childFolders(m_stored);
        if (!children)
            return children.error();
        match = find(children.value());
    }
    if (!match)
        return makeMailError(MailError::UnknownFolder, QStringLiteral("There is no folder \"%1\" %2 in the mail store \"%3\"")
                                                           .arg(name, m_names.isEmpty() ? QStringLiteral("at the top")
                                                                                        : QStringLiteral("in ") + describe(m_names),
                                                                m_store->name));
    // The displayed name comes from the entry, not from the argument, so a lookup of "inbox" that
    // finds "Inbox" gives a handle spelt "Inbox".
    return Folder(m_store, m_stored + QStringList{match->storedName}, m_names + QStringList{match->displayName});
}

Result<Folder> Folder::addFolder(const QString &name) const
{
    if (!m_store)
        return noFolder();
    Result<FolderEntry> added = m_store->backend->addFolder(m_stored, name);
    if (!added)
        return added.error();
    // The backend's entry supplies both names, because the stored one may differ from the name
    // asked for.
    return Folder(m_store, m_stored + QStringList{added.value().storedName}, m_names + QStringList{added.value().displayName});
}

Result<QList<Folder>> Folder::folders() const
{
    if (!m_store)
        return noFolder();
    // The order of the result is the one the backend gives; nothing is sorted here.
    Result<QList<FolderEntry>> children = m_store->backend->childFolders(m_stored);
    if (!children)
        return children.error();
    QList<Folder> result;
    result.reserve(children.value().size());
    for (const FolderEntry &child : children.value())
        result.append(Folder(m_store, m_stored + QStringList{child.storedName}, m_names + QStringList{child.displayName}));
    return result;
}

bool Folder::mayList(const QString &entryId) const
{
    return m_store && m_store->backend->mayList(m_stored, entryId);
}

Result<Items> Folder::items() const
{
    if (!m_store)
        return noFolder();
    Result<QList<MessageLocation>> listed = m_store->backend->listMessages(m_stored);
    if (!listed)
        return listed.error();
    QList<Message> messages;
    messages.reserve(listed.value().size());
    // The reference is not const so that each location can be moved out; the listing is not used
    // afterwards. The messages keep the order of the listing.
    for (MessageLocation &where : listed.value()) {
        auto data = std::make_shared<MessageData>();
        data->store = m_store;
        data->location = std::move(where);
        messages.append(Message(std::move(data)));
    }
    return Items(*this, std::move(messages));
}

Result<std::optional<FolderContents>> Folder::contents() const
{
    if (!m_store)
        return noFolder();
    Result<std::optional<FolderSummary>> summary = m_store->backend->summarizeFolder(m_stored);
    if (!summary)
        return summary.error();
    // An empty optional is a success, not an error: the caller has to use items() to learn the
    // count.
    if (!summary.value())
        return std::optional<FolderContents>();
    FolderContents contents;
    contents.count = summary.value()->count;
    // The count may be above zero with no newest message known; the message then stays null.
    if (summary.value()->newest) {
        auto data = std::make_shared<MessageData>();
        data->store = m_store;
        data->location = *summary.value()->newest;
        contents.newest = Message(std::move(data));
    }
    return std::optional<FolderContents>(std::move(contents));
}

// Compares the store object itself and the stored names; the displayed names play no part. Two
// null handles are equal.
bool Folder::operator==(const Folder &other) const
{
    return m_store == other.m_store && m_stored == other.m_stored;
}

} // namespace zym::mail
