// ImapConnectionLoaded: the agent's IMAP connection, from its module, loaded on first use. The
// agent never asks mayStayPlain itself (open does, inside the module), so it is not given here.
#include "agent/modules/CarriedModule.h"
#include "agent/modules/MailPartsEntry.h"

#include "platform/mail/MailError.h"
#include "platform/mail/MailServerLimits.h"

namespace zym::mail {

namespace {

const Result<const ImapConnectionEntry *> &connectionCode()
{
    static const Result<const ImapConnectionEntry *> loaded = loadCarriedModule<ImapConnectionEntry>(kImapModule);
    return loaded;
}

Error connectionCodeMissing(MailError kind)
{
    return makeMailError(kind, QStringLiteral("The IMAP connection cannot be loaded: ") + connectionCode().errorText());
}

} // namespace

ImapConnection::ImapConnection() : m_timeout(MailServerLimits::current().answerMsecs) {}

ImapConnection::~ImapConnection()
{
    close();
}

// Only the module makes sockets, so it is there when there is one to delete.
void ImapConnection::SocketDelete::operator()(QSslSocket *socket) const
{
    if (const auto &loaded = connectionCode())
        loaded.value()->deleteSocket(socket);
}

Status ImapConnection::open(const ImapEndpoint &endpoint)
{
    if (const auto &loaded = connectionCode())
        return loaded.value()->open(*this, endpoint);
    return connectionCodeMissing(MailError::LogonFailed);
}

Status ImapConnection::login(const QString &user, const QString &password)
{
    if (const auto &loaded = connectionCode())
        return loaded.value()->login(*this, user, password);
    return connectionCodeMissing(MailError::LogonFailed);
}

Result<ImapConnection::Reply> ImapConnection::run(const ImapCommand &command)
{
    return run(command, Expect());
}

Result<ImapConnection::Reply> ImapConnection::run(const ImapCommand &command, const Expect &expect)
{
    if (const auto &loaded = connectionCode())
        return loaded.value()->run(*this, command, expect);
    return connectionCodeMissing(MailError::StoreFailed);
}

bool ImapConnection::isOpen() const
{
    const auto &loaded = connectionCode();
    return loaded && loaded.value()->isOpen(*this);
}

bool ImapConnection::isEncrypted() const
{
    const auto &loaded = connectionCode();
    return loaded && loaded.value()->isEncrypted(*this);
}

bool ImapConnection::hasCapability(const QByteArray &name) const
{
    const auto &loaded = connectionCode();
    return loaded && loaded.value()->hasCapability(*this, name);
}

void ImapConnection::close()
{
    if (const auto &loaded = connectionCode())
        loaded.value()->close(*this);
}

} // namespace zym::mail
