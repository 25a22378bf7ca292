// Session: a log-on to the user's mail stores (default profile, a personal-folder path or a mailbox on a server) and message lookup by id.
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/Message.h"
#include "platform/mail/Stores.h"

#include <QString>

namespace zym::mail {

// A session starts logged off. Each log-on first logs off what was open; a failed log-on
// leaves the session logged off with an error that says why (never a password).
//
// Stores, folders and messages taken from a session stay usable after it logs off or is
// destroyed: they share the store, not the session.
class Session {
public:
    // Uses the mail profile at MailProfile::defaultPath() as it is when logon() runs.
    Session();
    explicit Session(QString profilePath);

    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    QString profilePath() const;

    // The default profile: every store it lists, its default store as the default. Fails when
    // the profile cannot be read or the default store's folder is missing or no mail store.
    Status logon();
    // One personal-folder store: the Maildir tree at path, named after its folder. Fails when
    // the path is missing, is not a folder, or holds something other than mail folders.
    Status logonPstStore(const QString &path);
    // A mailbox on a mail server, reached over IMAP: server is "host" or "host:port" (TLS unless
    // the server is on this computer, see ImapConnection). Exchange logs on as the mailbox name,
    // hosted Exchange as user; the session's one store is named after the mailbox (Exchange) or
    // the address (hosted). Fails as LogonFailed with the server's reason, never the password.
    Status logonExchangeMailbox(const QString &mailbox, const QString &server, const QString &password = QString());
    Status logonHostedExchangeMailbox(const QString &address, const QString &user, const QString &password,
                                      const QString &server = QString());
    void logoff();

    bool loggedOn() const { return m_loggedOn; }
    const Stores &stores() const { return m_stores; }

    // The message of that entry id in any open store (exact, case-sensitive id; the message found
    // may carry a newer id, see MailBackend::findMessage); UnknownMessage when none holds it,
    // AmbiguousMessage when the id could name several, NotLoggedOn before a log-on.
    Result<Message> messageFromId(const QString &entryId) const;

    // What the open stores did on their own since they were last asked, for the run's log (see
    // MailBackend::takeNotices); each store's are given once.
    QStringList takeNotices() const;

    // The profile's user name, or the user a server log-on used (empty for a personal-folder log-on).
    QString currentUser() const { return m_currentUser; }
    // The server the profile gives for the default store, or the one a server log-on reached.
    QString exchangeMailboxServerName() const { return m_serverName; }

private:
    Status logonServer(const QString &storeName, const QString &server, const QString &user, const QString &password,
                       const QString &what);

    QString m_profilePath;
    bool m_loggedOn = false;
    Stores m_stores;
    QString m_currentUser;
    QString m_serverName;
};

} // namespace zym::mail
