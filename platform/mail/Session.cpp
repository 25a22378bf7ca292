// Mail sessions: log-on modes (profile, personal folders, a mailbox on a server) and message lookup across the open stores.
#include "platform/mail/Session.h"

#include "platform/mail/ImapBackend.h"
#include "platform/mail/MailError.h"
#include "platform/mail/MailProfile.h"
#include "platform/mail/MaildirBackend.h"
#include "platform/mail/MessageData.h"
#include "platform/mail/StoreData.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <utility>

namespace zym::mail {

namespace {

// Logs a session on in one of several ways, each giving it open stores with a default among them
// and raising the logged-on flag. Every log-on clears the old state first and sets the new one
// only after the backend it depends on has answered, so an early return leaves the session logged
// off. Message lookup and notices then go through the backends of the open stores. Store data is
// held by shared pointer, so handles given out can outlive the session's own.
std::shared_ptr<StoreData> openStore(const QString &name, StoreKind kind, const QString &path, const QString &server)
{
    auto data = std::make_shared<StoreData>();
    data->name = name;
    data->kind = kind;
    data->path = path;
    data->server = server;
    data->backend = std::make_shared<MaildirBackend>(path);
    return data;
}

} // namespace

Session::Session() = default;

Session::Session(QString profilePath) : m_profilePath(std::move(profilePath)) {}

QString Session::profilePath() const
{
    return m_profilePath.isEmpty() ? MailProfile::defaultPath() : m_profilePath;
}

Status Session::logon()
{
    logoff();
    Result<MailProfile> profile = MailProfile::load(profilePath());
    if (!profile)
        return profile.error();

    QList<Store> stores;
    qsizetype defaultIndex = 0;
    for (const StoreEntry &entry : profile.value().stores()) {
        // The default entry is matched by address, so entries with equal names are not confused;
        // the list's size before the append is the index this entry is about to get.
        if (&entry == &profile.value().defaultStore())
            defaultIndex = stores.size();
        stores.append(Store(openStore(entry.name, entry.kind, entry.path, entry.server)));
    }
    // The other stores may be on a share that is not mounted yet; only the default one must open.
    if (Status opened = stores.at(defaultIndex).data()->backend->checkRoot(); !opened)
        return makeMailError(MailError::LogonFailed, QStringLiteral("The default mail store \"%1\" cannot be opened: %2")
                                                         .arg(stores.at(defaultIndex).name(), opened.errorText()));

    m_stores = Stores(std::move(stores), defaultIndex);
    m_currentUser = profile.value().userName();
    m_serverName = profile.value().defaultStore().server;
    m_loggedOn = true;
    return {};
}

Status Session::logonPstStore(const QString &path)
{
    logoff();
    if (path.trimmed().isEmpty())
        return makeMailError(MailError::LogonFailed, QStringLiteral("No personal-folder path is given"));
    // Without a trailing slash fileName() gives the folder's own name: "/mail/Old/" becomes
    // "/mail/Old" and the store is named "Old". For "/" it gives nothing, and the whole path
    // serves as the name.
    const QString clean = QDir::cleanPath(path);
    auto data = openStore(QFileInfo(clean).fileName(), StoreKind::PersonalFolders, clean, QString());
    if (data->name.isEmpty())
        data->name = clean;
    if (Status opened = data->backend->checkRoot(); !opened)
        return opened;
    m_stores = Stores({Store(std::move(data))}, 0);
    m_loggedOn = true;
    return {};
}

Status Session::logonExchangeMailbox(const QString &mailbox, const QString &server, const QString &password)
{
    return logonServer(mailbox, server, mailbox, password,
                       QStringLiteral("Cannot log on to the mailbox \"%1\" on \"%2\"").arg(mailbox, server));
}

Status Session::logonHostedExchangeMailbox(const QString &address, const QString &user, const QString &password,
                                           const QString &server)
{
    return logonServer(address, server, user, password,
                       QStringLiteral("Cannot log on to the hosted mailbox \"%1\" as \"%2\" on \"%3\"").arg(address, user, server));
}

Status Session::logonServer(const QString &storeName, const QString &server, const QString &user, const QString &password,
                            const QString &what)
{
    logoff();
    if (user.trimmed().isEmpty())
        return makeMailError(MailError::LogonFailed, what + QStringLiteral(": no user name is given"));
    auto backend = std::make_shared<ImapBackend>(ImapAccount{server, user, password});
    if (Status in = backend->logon(); !in)
        return makeMailError(MailError::LogonFailed, what + QStringLiteral(": ") + in.errorText());
    auto data = std::make_shared<StoreData>();
    data->name = storeName;
    data->kind = StoreKind::PrimaryMailbox;
    // Read before the backend is moved into the store data below, which leaves this pointer null.
    data->path = backend->rootPath();
    data->server = server;
    data->backend = std::move(backend);
    m_stores = Stores({Store(std::move(data))}, 0);
    m_currentUser = user;
    m_serverName = server;
    m_loggedOn = true;
    return {};
}

// Lets go of this session's references only; a Store or Message held elsewhere keeps its StoreData
// and backend alive. Calling it when already logged off changes nothing, so each log-on can call
// it unconditionally.
void Session::logoff()
{
    m_loggedOn = false;
    m_stores = Stores();
    m_currentUser.clear();
    m_serverName.clear();
}

Result<Message> Session::messageFromId(const QString &entryId) const
{
    if (!m_loggedOn)
        return makeMailError(MailError::NotLoggedOn, QStringLiteral("The mail session is not logged on"));
    // The default store is searched first, the others in their listed order: with A, B and C open
    // and B the default, the order is B, A, C. Comparing data pointers keeps the default from
    // being searched twice.
    QList<Store> order;
    if (Result<Store> first = m_stores.defaultStore(); first)
        order.append(first.value());
    for (const Store &store : m_stores) {
        if (order.isEmpty() || store.data() != order.first().data())
            order.append(store);
    }
    std::optional<Error> ambiguous;
    for (const Store &store : std::as_const(order)) {
        // A store whose root folder is absent, such as one on an unmounted share, is passed over
        // here because logon() lets it in unchecked.
        if (!store.data()->backend->folderExists({}))
            continue;
        Result<MessageLocation> found = store.data()->backend->findMessage(entryId);
        // An ambiguous id in one store does not end the search: a later store that finds the
        // message wins, and the first ambiguity is returned only when none does. Other lookup
        // errors are dropped, ending as UnknownMessage if no ambiguity was met.
        if (!found && mailError(found.error()) == MailError::AmbiguousMessage && !ambiguous)
            ambiguous = found.error();
        if (!found)
            continue;
        auto data = std::make_shared<MessageData>();
        data->store = store.data();
        data->location = std::move(found).value();
        return Message(std::move(data));
    }
    if (ambiguous)
        return *ambiguous;
    return makeMailError(MailError::UnknownMessage, QStringLiteral("No message with the entry id \"%1\" in the open mail stores").arg(entryId));
}

QStringList Session::takeNotices() const
{
    QStringList notices;
    for (const Store &store : m_stores)
        notices << store.data()->backend->takeNotices();
    return notices;
}

} // namespace zym::mail
