// DovecotTestServer: Debian's Dovecot serving one user's Maildir tree over IMAP on 127.0.0.1, for one test.
#pragma once

#include "tests/support/TestSupport.h"

#include <QString>
#include <QStringList>

namespace zym::test {

// The configuration is the one the README gives an office for serving a store our Maildir layer
// writes (LAYOUT=fs, UTF-8 names, the Inbox's sub-folders in a namespace of their own), written
// into a temporary folder with the server's run, state and log files; no system service is used.
// Run as root, the mail is served as the user "nobody" (the tree is handed to it at start()); run
// as another user, everything runs as that user.
class DovecotTestServer {
public:
    struct Options {
        QString user = QStringLiteral("alex");
        QString password = QStringLiteral("Pa55-word!");
        // The Maildir tree to serve; empty: one of the server's own with Inbox and Sent Items.
        QString mailRoot;
        // TLS required: STARTTLS on the plain port and a TLS port, with a certificate for 127.0.0.1.
        bool tls = false;
        // The capabilities the server announces after log-on, in place of its own list (empty:
        // its own); a command left out stays usable, but a client that reads the list will not use it.
        QString capabilities;
        // A storage quota in bytes for the mailbox's top namespace; 0: none. Messages put into the
        // tree by a test count too, so a quota below what is there refuses every APPEND and COPY.
        qint64 quotaBytes = 0;
    };

    DovecotTestServer();
    explicit DovecotTestServer(Options options);
    ~DovecotTestServer();
    DovecotTestServer(const DovecotTestServer &) = delete;
    DovecotTestServer &operator=(const DovecotTestServer &) = delete;

    // Whether Dovecot is installed here.
    static bool available();

    // Writes the configuration (the first time), starts the server and waits until it answers;
    // false with the reason (and the server's log) when it could not.
    bool start(QString *error = nullptr);
    // Stops the server through its master process and waits until it is gone.
    void stop();
    bool running() const;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }
    // "127.0.0.1:<port>", as the ExchangeServerName setting gives it.
    QString server() const;
    const Options &options() const { return m_options; }
    QString mailRoot() const { return m_mailRoot; }
    // The server's self-signed certificate (with tls), to trust in a test.
    QString certificateFile() const;
    QString log() const;

    // Hands the mail tree to the user that serves it again, after a test has written into it.
    void handOver() const;

private:
    bool writeConfiguration(QString *error);

    Options m_options;
    TempFolder m_dir;
    QString m_mailRoot;
    int m_port = 0;
    int m_tlsPort = 0;
    bool m_configured = false;
};

} // namespace zym::test
