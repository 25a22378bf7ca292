// EmailLogon: logging a mailbox's mail session on (Exchange, hosted Exchange, personal folders, default profile) and the run's session getter.
#pragma once

#include "agent/core/MailboxOpen.h"
#include "common/mail/MailLogon.h"

#include <QString>
#include <QtGlobal>

// The run's session whenever it is set (logged on or not, whatever the mailbox); otherwise a new
// session logged on for the mailbox from its settings, which the caller then owns. Nothing when
// the mailbox has no mail store (silently) or the log-on failed ("Login Failed! Mailbox ID: n").
zym::SessionRef emGetf_Session2(qint32 mailboxId);

// Logs a fresh session on, in the first mode that applies: hosted Exchange, Exchange, the
// personal-folder path pstFile (then the same path without its extension, then the default
// profile), or the default profile. Returns -1 when the session is logged on afterwards, else 0
// after reporting why. The hosted-Exchange password is that of the run's mailbox (gnMailboxID),
// else the HostedExchangePassword setting; it goes to the mail layer only, never into a message.
int rdoLogon(bool fExchangeServer, zym::mail::Session &session, const QString &mailboxName,
             const QString &exchangeServerName, const QString &pstFile, bool fHostedExchange);

namespace zym {

// What a hosted-Exchange log-on sends: the user name serves as the address as well.
struct HostedExchangeLogon {
    QString user;
    QString password;
};

// The HostedExchangeUserID setting, else the mailbox name; the password as rdoLogon takes it.
// A password stored sealed is opened here; one that cannot be opened is reported without its
// value and counts as empty.
HostedExchangeLogon hostedExchangeLogon(const QString &mailboxName);

} // namespace zym
