// FilerMailServer: a real Dovecot on 127.0.0.1 serving a mailbox's Maildir store, with the filer's settings pointed at it for the server log-on.
#pragma once

#include "tests/support/imap/DovecotTestServer.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace zym::test {

// For one test: the filer's mail objects and server settings cache are cleared, and a cache folder
// of the test's own is used, from start() until the object goes.
class FilerMailServer {
public:
    using SetParam = std::function<void(const QString &name, const QVariant &value)>;

    FilerMailServer() = default;
    ~FilerMailServer();
    FilerMailServer(const FilerMailServer &) = delete;
    FilerMailServer &operator=(const FilerMailServer &) = delete;

    // Serves store to user with password and sets the office's switches (through setParam) for the
    // log-on to an own server at it; false with the reason when the server did not start.
    bool start(const QString &cacheFolder, const QString &user, const QString &password, const QString &store,
               const SetParam &setParam, QString *error);
    QString server() const { return m_server ? m_server->server() : QString(); }
    // Hands the served tree back to the server's user after the test wrote into it.
    void handOver() const
    {
        if (m_server)
            m_server->handOver();
    }

private:
    bool m_started = false;
    QByteArray m_previousCache;
    std::unique_ptr<DovecotTestServer> m_server;
};

} // namespace zym::test
