// FtpTestServer: a pyftpdlib server on 127.0.0.1 with its own home folder, for one test.
#pragma once

#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QString>

namespace zym::test {

class FtpTestServer {
public:
    enum class Tls { Off, Offer, Require };
    struct Options {
        QString user = QStringLiteral("tester");
        QString password = QStringLiteral("Pa55-word!");
        QString reader;  // a second user, with the same password and read rights only
        bool mlsd = true;
        Tls tls = Tls::Off;
    };

    FtpTestServer();
    explicit FtpTestServer(Options options);
    ~FtpTestServer();
    FtpTestServer(const FtpTestServer &) = delete;
    FtpTestServer &operator=(const FtpTestServer &) = delete;

    // Starts the server and waits for its port; false with the reason when it could not.
    bool start(QString *error = nullptr);
    // True when TLS was asked for and the server could not offer it (a missing module).
    bool tlsUnavailable() const { return m_tlsUnavailable; }

    int port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    const Options &options() const { return m_options; }
    // The user's home folder: the server's "/".
    const TempFolder &home() const { return m_home; }
    // The server's self-signed certificate, to trust in TLS tests.
    QString certificateFile() const;
    // What the server wrote on its error output so far, for failure messages.
    QString log();

    void stop();

private:
    Options m_options;
    TempFolder m_home;
    TempFolder m_certificates;
    QProcess m_process;
    QByteArray m_log;
    int m_port = 0;
    bool m_tlsUnavailable = false;
};

} // namespace zym::test
