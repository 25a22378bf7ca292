// DovecotTestServer: a configuration in a temporary folder, dovecot -c started and stopped by its master's pid.
#include "tests/support/imap/DovecotTestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::test {

namespace {

constexpr uid_t kNobody = 65534;

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QString userName(uid_t uid)
{
    const passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

QString groupName(gid_t gid)
{
    const group *entry = ::getgrgid(gid);
    return entry ? QString::fromLocal8Bit(entry->gr_name) : QString::number(gid);
}

bool answers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000))
        return false;
    const bool greeted = socket.waitForReadyRead(10000) && socket.readAll().startsWith("* OK");
    socket.abort();
    return greeted;
}

// "pid (name) state ppid ...": the fields after the name, which may hold blanks.
QList<QByteArray> statFields(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// The processes the master has started (its log, auth, login and mail processes).
QList<pid_t> childrenOf(pid_t parent)
{
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = static_cast<pid_t>(entry.toLong(&isPid));
        if (!isPid)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1 && fields.at(1).toLong() == parent)
            children.append(pid);
    }
    return children;
}

// A process that has ended is gone even while nobody has collected it (a container's first
// process may never do so).
bool alive(pid_t pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && fields.first() != "Z" && fields.first() != "X";
}

} // namespace

DovecotTestServer::DovecotTestServer() : DovecotTestServer(Options()) {}

DovecotTestServer::DovecotTestServer(Options options) : m_options(std::move(options))
{
    m_mailRoot = m_options.mailRoot.isEmpty() ? m_dir.filePath(QStringLiteral("mail")) : QDir::cleanPath(m_options.mailRoot);
}

DovecotTestServer::~DovecotTestServer()
{
    stop();
}

bool DovecotTestServer::available()
{
    return QFileInfo(QStringLiteral(ZYM_TEST_DOVECOT)).isExecutable();
}

QString DovecotTestServer::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString DovecotTestServer::certificateFile() const
{
    return m_dir.filePath(QStringLiteral("server-cert.pem"));
}

QString DovecotTestServer::log() const
{
    QFile file(m_dir.filePath(QStringLiteral("dovecot.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void DovecotTestServer::handOver() const
{
    if (::geteuid() != 0)
        return;
    // The server's mail processes run as "nobody": the tree becomes theirs, and the folders above
    // it (the test's temporary folders) must let them through.
    (void)::lchown(QFile::encodeName(m_mailRoot).constData(), kNobody, kNobody);
    QDirIterator it(m_mailRoot, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        (void)::lchown(QFile::encodeName(it.next()).constData(), kNobody, kNobody);
    for (QString folder = QFileInfo(m_mailRoot).absolutePath(); folder != QLatin1String("/");
         folder = QFileInfo(folder).absolutePath()) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || (st.st_mode & S_IXOTH))
            continue;
        (void)::chmod(QFile::encodeName(folder).constData(), (st.st_mode & 07777) | S_IXOTH);
    }
}

bool DovecotTestServer::writeConfiguration(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const bool root = ::geteuid() == 0;
    const QString dir = m_dir.path();
    for (const char *sub : {"run", "state", "home"})
        QDir().mkpath(dir + QLatin1Char('/') + QLatin1String(sub));
    if (m_options.mailRoot.isEmpty()) {
        for (const char *folder : {"Inbox", "Sent Items"}) {
            for (const char *sub : {"cur", "new", "tmp"})
                QDir().mkpath(m_mailRoot + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + QLatin1String(sub));
        }
    }

    m_port = freePort();
    m_tlsPort = m_options.tls ? freePort() : 0;
    if (m_port == 0)
        return fail(QStringLiteral("no free port on 127.0.0.1"));

    QFile passwd(dir + QStringLiteral("/passwd"));
    if (!passwd.open(QIODevice::WriteOnly))
        return fail(passwd.errorString());
    passwd.write(m_options.user.toUtf8() + ":{PLAIN}" + m_options.password.toUtf8() + "\n");
    passwd.close();

    if (m_options.tls) {
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral(ZYM_TEST_OPENSSL),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                       QStringLiteral("-keyout"), dir + QStringLiteral("/server-key.pem"), QStringLiteral("-out"),
                       certificateFile()});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return fail(QStringLiteral("openssl made no certificate: ") + QString::fromUtf8(openssl.readAll()));
    }

    const QString root_ = m_mailRoot;
    const uid_t uid = root ? kNobody : ::geteuid();
    const gid_t gid = root ? kNobody : ::getegid();
    QString conf;
    conf += QStringLiteral("base_dir = %1/run\nstate_dir = %1/state\nlog_path = %1/dovecot.log\n").arg(dir);
    conf += QStringLiteral("protocols = imap\nlisten = 127.0.0.1\nauth_mechanisms = plain\n");
    // Folders the Maildir layer makes on the disk while the server runs are seen at once.
    conf += QStringLiteral("mailbox_list_index = no\n");
    // A refused password is answered at once, not after the usual pause against guessing.
    conf += QStringLiteral("auth_failure_delay = 0\n");
    if (m_options.tls) {
        conf += QStringLiteral("ssl = required\nssl_cert = <%1\nssl_key = <%2/server-key.pem\n").arg(certificateFile(), dir);
        conf += QStringLiteral("disable_plaintext_auth = yes\n");
    } else {
        conf += QStringLiteral("ssl = no\ndisable_plaintext_auth = no\n");
    }
    if (root) {
        conf += QStringLiteral("default_internal_user = dovecot\ndefault_login_user = dovenull\n");
    } else {
        // A server run by an ordinary user: every process is that user's, nothing chroots.
        conf += QStringLiteral("default_internal_user = %1\ndefault_internal_group = %2\ndefault_login_user = %1\n")
                    .arg(userName(uid), groupName(gid));
        conf += QStringLiteral("service anvil {\n  chroot =\n}\n");
    }
    // One login process for all connections: a test logs on often.
    conf += QStringLiteral("service imap-login {\n  service_count = 0\n  process_min_avail = 1\n");
    if (!root)
        conf += QStringLiteral("  chroot =\n");
    conf += QStringLiteral("  inet_listener imap {\n    address = 127.0.0.1\n    port = %1\n  }\n").arg(m_port);
    conf += QStringLiteral("  inet_listener imaps {\n    address = 127.0.0.1\n    port = %1\n%2  }\n}\n")
                .arg(m_tlsPort)
                .arg(m_options.tls ? QStringLiteral("    ssl = yes\n") : QString());
    conf += QStringLiteral("passdb {\n  driver = passwd-file\n  args = %1/passwd\n}\n").arg(dir);
    conf += QStringLiteral("userdb {\n  driver = static\n  args = uid=%1 gid=%2 home=%3/home\n}\n").arg(uid).arg(gid).arg(dir);
    // The office recipe: the store's top is the Maildir tree as our layer writes it; INBOX is its
    // "Inbox" folder, whose sub-folders the server would look for under "INBOX/", so they are
    // served by a second namespace rooted in the Inbox folder itself.
    conf += QStringLiteral("namespace inbox {\n  inbox = yes\n  prefix =\n  separator = /\n"
                           "  location = maildir:%1:LAYOUT=fs:UTF-8:INBOX=%1/Inbox\n}\n")
                .arg(root_);
    conf += QStringLiteral("namespace inboxfolders {\n  prefix = INBOX/\n  separator = /\n"
                           "  location = maildir:%1/Inbox:LAYOUT=fs:UTF-8\n  list = yes\n  subscriptions = no\n}\n")
                .arg(root_);
    if (!m_options.capabilities.isEmpty())
        conf += QStringLiteral("protocol imap {\n  imap_capability = %1\n}\n").arg(m_options.capabilities);
    if (m_options.quotaBytes > 0) {
        conf += QStringLiteral("mail_plugins = $mail_plugins quota\n");
        conf += QStringLiteral("plugin {\n  quota = maildir:User quota:ns=\n  quota_rule = *:storage=%1B\n}\n")
                    .arg(m_options.quotaBytes);
    }
    QFile file(dir + QStringLiteral("/dovecot.conf"));
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    file.write(conf.toUtf8());
    file.close();

    if (root) {
        (void)::lchown(QFile::encodeName(dir + QStringLiteral("/home")).constData(), kNobody, kNobody);
        (void)::chmod(QFile::encodeName(dir).constData(), 0711);
    }
    m_configured = true;
    return true;
}

bool DovecotTestServer::start(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why + QStringLiteral("\n") + log();
        stop();
        return false;
    };
    if (!available())
        return fail(QStringLiteral("Dovecot is not installed (%1)").arg(QStringLiteral(ZYM_TEST_DOVECOT)));
    if (!m_configured && !writeConfiguration(error))
        return false;
    handOver();

    // The master forks and its first process ends at once; nothing waits on the server's output.
    QProcess dovecot;
    dovecot.setStandardOutputFile(QProcess::nullDevice());
    dovecot.setStandardErrorFile(m_dir.filePath(QStringLiteral("start.err")));
    dovecot.start(QStringLiteral(ZYM_TEST_DOVECOT), {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("dovecot.conf"))});
    if (!dovecot.waitForFinished(30000) || dovecot.exitCode() != 0) {
        QFile err(m_dir.filePath(QStringLiteral("start.err")));
        const QString said = err.open(QIODevice::ReadOnly) ? QString::fromUtf8(err.readAll()) : QString();
        return fail(QStringLiteral("dovecot did not start: ") + said);
    }
    // However busy the machine: a server that has started answers in the end.
    const QDeadlineTimer deadline(180000);
    while (!answers(m_port)) {
        if (deadline.hasExpired())
            return fail(QStringLiteral("dovecot does not answer on port %1").arg(m_port));
        QThread::msleep(50);
    }
    return true;
}

bool DovecotTestServer::running() const
{
    QFile pidFile(m_dir.filePath(QStringLiteral("run/master.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toLong());
    return pid > 0 && alive(pid);
}

void DovecotTestServer::stop()
{
    QFile pidFile(m_dir.filePath(QStringLiteral("run/master.pid")));
    if (!pidFile.open(QIODevice::ReadOnly))
        return;
    const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toLong());
    pidFile.close();
    if (pid <= 0)
        return;
    // The server is gone only when the processes serving the connections are: they are ended with
    // the master, so that a connection drops at once as it does when a server goes down.
    QList<pid_t> processes = childrenOf(pid);
    processes.prepend(pid);
    for (const pid_t process : std::as_const(processes))
        ::kill(process, SIGTERM);
    const QDeadlineTimer deadline(5000);
    for (const pid_t process : std::as_const(processes)) {
        while (alive(process) && !deadline.hasExpired())
            QThread::msleep(10);
        if (alive(process))
            ::kill(process, SIGKILL);
    }
    QFile::remove(m_dir.filePath(QStringLiteral("run/master.pid")));
}

} // namespace zym::test
