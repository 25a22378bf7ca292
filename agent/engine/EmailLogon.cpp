// EmailLogon: the four log-on modes, their failure messages, and the settings a mailbox's log-on reads.
#include "agent/engine/EmailLogon.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentParams.h"
#include "agent/core/MailboxParams.h"

#include "common/Messages.h"
#include "common/ValueHelpers.h"
#include "common/mail/MailLogon.h"

#include "platform/secrets/SecretStore.h"

#include <memory>

namespace {

// The HostedExchangePassword setting as the log-on must send it. A value kept in clear text from
// before is taken as it stands; a sealed one is opened with the user's key.
QString hostedExchangePassword()
{
    const QString stored = zym::valueText(Nz(Get_Param(QStringLiteral("HostedExchangePassword")), QString()));
    if (stored.isEmpty() || !zym::SecretStore::isEncrypted(stored))
        return stored;
    const zym::Result<QString> plain = zym::SecretStore().decrypt(stored);
    if (!plain) {
        // The error names the key file and why it failed, never the stored value.
        ShowErr(QStringLiteral("The HostedExchangePassword setting cannot be read: ") + plain.errorText());
        return QString();
    }
    return plain.value();
}

QString flagNumber(bool flag) { return flag ? QStringLiteral("-1") : QStringLiteral("0"); }

} // namespace

namespace zym {

HostedExchangeLogon hostedExchangeLogon(const QString &mailboxName)
{
    HostedExchangeLogon logon;
    logon.user = valueText(Nz(Get_Param(QStringLiteral("HostedExchangeUserID")), QString()));
    if (logon.user.isEmpty())
        logon.user = mailboxName;
    logon.password = prmGetf_MailboxPassword(gnMailboxID);
    if (logon.password.isEmpty())
        logon.password = hostedExchangePassword();
    return logon;
}

} // namespace zym

int rdoLogon(bool fExchangeServer, zym::mail::Session &session, const QString &mailboxName,
             const QString &exchangeServerName, const QString &pstFile, bool fHostedExchange)
{
    zym::MailLogonRequest request;
    request.exchangeServer = fExchangeServer;
    request.hostedExchange = fHostedExchange;
    request.mailboxName = mailboxName;
    request.exchangeServerName = exchangeServerName;
    request.pstFile = pstFile;
    if (fHostedExchange) {
        // Read only for a hosted log-on: opening a sealed password may report a missing key.
        const zym::HostedExchangeLogon logon = zym::hostedExchangeLogon(mailboxName);
        request.hostedUser = logon.user;
        request.hostedPassword = logon.password;
    }
    const zym::MailLogonOutcome outcome = zym::logonMailSession(session, request);

    if (!outcome.raised) {
        ShowErr(QStringLiteral("Fn: rdoLogon() ") + QStringLiteral("Mailbox: ") + mailboxName + QStringLiteral("  ") +
                outcome.raised.errorText());
        if (!outcome.details.isEmpty())
            ShowErr(QStringLiteral("Details: ") + outcome.details);
        return 0;
    }
    if (!session.loggedOn()) {
        ShowErr(zym::sessionLogonFailedText(request, outcome.pendingError));
        return 0;
    }
    return -1;
}

zym::SessionRef emGetf_Session2(qint32 mailboxId)
{
    if (g_rdoSession)
        return g_rdoSession;

    const QString exchangeServerName = prmGetf_ExchangeServerName();
    const bool exchangeServer = prmGetf_ExchangeServerYN();
    const bool hostedExchange = prmGetf_HostedExchangeYN();
    if (Getf_EmailStoreName(mailboxId).isEmpty())
        return nullptr; // a mailbox without a mail store has nothing to log on to

    const QString pstFile = prmGetf_OutlookPSTFile(mailboxId);
    const QString mailboxName = prmGetf_MailboxName(mailboxId);
    auto session = std::make_shared<zym::mail::Session>();

    if (gfDebugModeYN)
        ShowErr(QStringLiteral("Outlook Log On: ") + QStringLiteral("     sMailboxID_To: ") + mailboxName +
                QStringLiteral("     fHostedExchangeYN%:") + flagNumber(hostedExchange) +
                QStringLiteral("     fExchangeServerYN%: ") + flagNumber(exchangeServer) +
                QStringLiteral("     sExchangeServerName$: ") + exchangeServerName + QStringLiteral("     sPSTFile$: ") +
                pstFile);

    if (rdoLogon(exchangeServer, *session, mailboxName, exchangeServerName, pstFile, hostedExchange) != -1) {
        ShowErr(QStringLiteral("Login Failed! Mailbox ID: ") + QString::number(mailboxId));
        return nullptr;
    }
    return session;
}
