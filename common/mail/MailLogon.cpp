// MailLogon: the order of the log-on modes and the personal-folder fall-backs.
#include "common/mail/MailLogon.h"

namespace zym {

// Chooses one log-on mode from the request and runs its attempts on the caller's session. The
// server flags are looked at before the personal-folder path, so a path counts only when both are
// off. The server modes and the default profile return their call's failure in raised, while
// personal folders leave raised untouched and put only the last failure's text in pendingError. A
// caller therefore has to test the session itself before treating it as logged on.
MailLogonMode mailLogonMode(const MailLogonRequest &request)
{
    if (request.hostedExchange)
        return MailLogonMode::HostedExchange;
    if (request.exchangeServer)
        return MailLogonMode::Exchange;
    return request.pstFile.isEmpty() ? MailLogonMode::DefaultProfile : MailLogonMode::PersonalFolders;
}

MailLogonOutcome logonMailSession(mail::Session &session, const MailLogonRequest &request)
{
    MailLogonOutcome outcome;
    outcome.mode = mailLogonMode(request);
    switch (outcome.mode) {
    case MailLogonMode::HostedExchange:
        outcome.details = request.hostedUser + QLatin1Char(' ') + request.hostedUser;
        outcome.raised = session.logonHostedExchangeMailbox(request.hostedUser, request.hostedUser, request.password,
                                                            request.exchangeServerName);
        break;
    case MailLogonMode::Exchange:
        outcome.details = request.mailboxName + QLatin1Char(' ') + request.exchangeServerName;
        outcome.raised = session.logonExchangeMailbox(request.mailboxName, request.exchangeServerName, request.password);
        break;
    case MailLogonMode::PersonalFolders: {
        Status tried = session.logonPstStore(request.pstFile);
        if (!tried) {
            const QString shorter = pstPathWithoutExtension(request.pstFile);
            // Without an extension the second attempt would repeat the first, so it is skipped and
            // the first failure stands.
            if (shorter != request.pstFile)
                tried = session.logonPstStore(shorter);
        }
        // This result overwrites the earlier one, so pendingError then speaks of the default
        // profile and not of the path.
        if (!tried)
            tried = session.logon();
        if (!tried)
            outcome.pendingError = tried.errorText();
        break;
    }
    case MailLogonMode::DefaultProfile:
        outcome.raised = session.logon();
        break;
    }
    return outcome;
}

QString pstPathWithoutExtension(const QString &path)
{
    // With no slash lastIndexOf gives -1, so the name starts at 0.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    // Searching from the name's second character spares a leading dot: ".pst" stays whole,
    // "/home/a.b/mail.pst" becomes "/home/a.b/mail", and "old.2024.pst" becomes "old".
    const qsizetype dot = path.indexOf(QLatin1Char('.'), nameStart + 1);
    return dot < 0 ? path : path.left(dot);
}

QString sessionLogonFailedText(const MailLogonRequest &request, const QString &pendingError)
{
    // A path, when set, is named whichever mode was tried.
    const QString what = request.pstFile.isEmpty()
                             ? request.mailboxName + QStringLiteral(" on ") + request.exchangeServerName
                             : request.pstFile;
    return QStringLiteral("Session Logon failed for - ") + what + QStringLiteral("\r\n") + pendingError;
}

} // namespace zym
