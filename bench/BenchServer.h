// BenchServer: the demo office's mailbox as the benchmarks find it and serve it from Dovecot on 127.0.0.1.
#pragma once

#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/secrets/SecretStore.h"
#include "tests/support/imap/DovecotTestServer.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <memory>

namespace zym::bench {

// The Inbox of the first store under the office's mail folder that has one; empty when none has.
inline QString mailboxInbox(const QString &mailFolder)
{
    for (const QString &store : QDir(mailFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString inbox = mailFolder + store + QStringLiteral("/Inbox");
        if (QDir(inbox).exists())
            return inbox;
    }
    return QString();
}

// The mailbox on a mail server: Dovecot serving the Maildir that holds inbox, and the office set to
// the Exchange log-on mode with the mailbox's password sealed by the key file under root's config.
// Nothing (the reason printed) when the server cannot start or the office cannot be set up.
inline std::unique_ptr<test::DovecotTestServer> serveMailbox(const QString &root, const demo::OfficeLayout &layout,
                                                             const QString &inbox)
{
    test::DovecotTestServer::Options options;
    options.user = QFileInfo(QFileInfo(inbox).path()).fileName();
    options.password = QStringLiteral("bench-Pa55");
    options.mailRoot = QFileInfo(inbox).path();
    auto server = std::make_unique<test::DovecotTestServer>(options);
    QString error;
    if (!test::DovecotTestServer::available() || !server->start(&error)) {
        std::fprintf(stderr, "Dovecot cannot serve the mailbox: %s\n", qPrintable(error));
        return nullptr;
    }
    const Result<QString> sealed = SecretStore(root + QStringLiteral("/config/zym/secret.key")).encrypt(options.password);
    Result<Database> email = Database::open(layout.emailFile());
    Result<Database> main = Database::open(layout.mainFile());
    if (!sealed || !email || !main
        || !email.value().execute(QStringLiteral("UPDATE zmtMailbox SET MailboxName = ?, OutlookPSTFile = NULL, MailboxPassword = ?"),
                                  {options.user, sealed.value()})
        || !main.value().execute(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES ('ExchangeServerYN', '-1'), "
                                                "('ExchangeServerName', ?)"),
                                 {server->server()})) {
        std::fprintf(stderr, "cannot set the mailbox up for the server\n");
        return nullptr;
    }
    return server;
}

} // namespace zym::bench
