// FtpTestServer: a pyftpdlib server on 127.0.0.1 with its own home folder, for one test.
#include "tests/support/ftp/FtpTestServer.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>

namespace zym::test {

// Runs a Python FTP server as a child process and talks to it through its standard streams. The
// options become command-line arguments and an environment variable; the child's first output line
// then decides whether the start succeeded, and its port is kept for the getters. Error output
// gathers in one buffer that failure messages quote. A failed start and the destructor both end
// the child through stop().
FtpTestServer::FtpTestServer() : FtpTestServer(Options()) {}

FtpTestServer::FtpTestServer(Options options) : m_options(std::move(options)) {}

FtpTestServer::~FtpTestServer()
{
    stop();
}

bool FtpTestServer::start(QString *error)
{
    // The log is taken before stop(), so the reason carries what the server had written when the
    // start failed.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why + QStringLiteral("\n") + log();
        stop();
        return false;
    };

    QStringList arguments{QStringLiteral(ZYM_FTP_TEST_SERVER_SCRIPT), QStringLiteral("--home"), m_home.path(),
                          QStringLiteral("--user"), m_options.user, QStringLiteral("--limit"),
                          QStringLiteral("600")};
    if (!m_options.reader.isEmpty())
        arguments << QStringLiteral("--reader") << m_options.reader;
    if (!m_options.mlsd)
        arguments << QStringLiteral("--no-mlsd");
    if (m_options.tls != Tls::Off) {
        arguments << QStringLiteral("--tls")
                  << (m_options.tls == Tls::Offer ? QStringLiteral("offer") : QStringLiteral("require"))
                  << QStringLiteral("--certdir") << m_certificates.path();
    }
    // The password travels in the environment, out of sight of a process list.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZYM_FTP_TEST_PASSWORD"), m_options.password);
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(QStringLiteral(ZYM_TEST_PYTHON));
    m_process.setArguments(arguments);
    m_process.start();
    if (!m_process.waitForStarted(60000))
        return fail(QStringLiteral("The FTP test server did not start: ") + m_process.errorString());

    const QDeadlineTimer deadline(180000);
    QByteArray line;
    while (!m_process.canReadLine()) {
        // The second canReadLine() keeps a last line that arrived together with the process's end,
        // such as a NOTLS answer, from being lost.
        if (m_process.state() != QProcess::Running && !m_process.canReadLine())
            return fail(QStringLiteral("The FTP test server ended before it was ready."));
        if (deadline.hasExpired())
            return fail(QStringLiteral("The FTP test server gave no port in time."));
        m_process.waitForReadyRead(200);
    }
    line = m_process.readLine().trimmed();
    if (line.startsWith("NOTLS")) {
        // Set before failing, so that a caller can tell missing TLS from other failed starts.
        m_tlsUnavailable = true;
        return fail(QStringLiteral("The FTP test server cannot offer TLS: ") + QString::fromUtf8(line.mid(6)));
    }
    if (!line.startsWith("PORT "))
        return fail(QStringLiteral("The FTP test server said: ") + QString::fromUtf8(line));
    // "PORT 2121" gives 2121; text that is no number gives 0, which the next line turns into a
    // failure.
    m_port = line.mid(5).toInt();
    return m_port > 0 ? true : fail(QStringLiteral("The FTP test server gave no port."));
}

QString FtpTestServer::certificateFile() const
{
    return m_certificates.filePath(QStringLiteral("server-cert.pem"));
}

QString FtpTestServer::log()
{
    // Reading empties the process's buffer, so the bytes are added to those kept, and decoding the
    // whole keeps a character split between two reads intact.
    m_log += m_process.readAllStandardError();
    return QString::fromUtf8(m_log);
}

void FtpTestServer::stop()
{
    // Makes a second call harmless, as when the destructor follows a failed start.
    if (m_process.state() == QProcess::NotRunning)
        return;
    // The server stops by itself when its input closes; a kill is the last resort.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace zym::test
