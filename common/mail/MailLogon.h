// MailLogon: logging a fresh mail session on in the first mode that applies (hosted Exchange, Exchange, personal folders, default profile).
#pragma once

#include "platform/base/Result.h"
#include "platform/mail/Session.h"

#include <QString>

namespace zym {

enum class MailLogonMode { HostedExchange, Exchange, PersonalFolders, DefaultProfile };

// What a log-on needs. The password goes to the mail layer only, never into a message or a log.
struct MailLogonRequest {
    bool exchangeServer = false;
    bool hostedExchange = false; // wins over exchangeServer
    QString mailboxName;
    QString exchangeServerName;  // the mail server of both server modes: "host" or "host:port"
    QString pstFile;
    QString hostedUser;          // address and user name of a hosted log-on
    QString password;            // the mail server's password (both server modes)
};

struct MailLogonOutcome {
    MailLogonMode mode = MailLogonMode::DefaultProfile;
    // The log-on call's own failure (every mode but personal folders, whose attempts are only tested).
    Status raised;
    // The last failure of the personal-folder attempts.
    QString pendingError;
    // What a failed server log-on is reported with: user and user, or mailbox and server; never the password.
    QString details;
};

MailLogonMode mailLogonMode(const MailLogonRequest &request);

// Runs the attempts of the mode: hosted and Exchange one call each; personal folders the path, then
// the path without its extension, then the default profile; otherwise the default profile.
MailLogonOutcome logonMailSession(mail::Session &session, const MailLogonRequest &request);

// The personal-folder path for the second attempt: the last component cut before its first dot (a
// name starting with a dot has no extension); folders above are never cut, so the attempt can only
// name a sibling of the configured store, never a folder further up.
QString pstPathWithoutExtension(const QString &path);

// "Session Logon failed for - " and the PST path, or the mailbox name, " on " and the server.
QString sessionLogonFailedText(const MailLogonRequest &request, const QString &pendingError);

} // namespace zym
