// Tests of the agent program importing and filing the demo mailbox through the server log-on modes, with Dovecot on 127.0.0.1 serving its Maildir.
#include "demo/MailMessage.h"
#include "demo/MaildirWriter.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/mail/ImapEntryId.h"
#include "platform/mail/Items.h"
#include "platform/mail/Session.h"
#include "platform/process/LoginName.h"
#include "platform/secrets/SecretStore.h"
#include "tests/support/TestSupport.h"
#include "platform/ini/IniFile.h"
#include "tests/support/imap/DovecotTestServer.h"
#include "tests/support/imap/ImapFaultProxy.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <initializer_list>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zym::test {
namespace {

const QString kPassword = QStringLiteral("Mailb0x-pw!");
const QString kStore = QStringLiteral("alex.morgan");
const QString kAddress = QStringLiteral("alex.morgan@harbourvale.example");

enum class LogOn { Exchange, Hosted };

// A proxy between the agent and Dovecot that relays everything, but ends the connection once, in
// place of the server's answer to the first command line holding the given text: the server has
// done the command, the agent never hears so. Later connections are relayed whole.
class DroppingProxy {
public:
    DroppingProxy(int serverPort, QByteArray command) : m_serverPort(serverPort), m_command(std::move(command))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int yes = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 8);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~DroppingProxy()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    bool dropped() const { return m_dropped; }

private:
    // Whole lines, and the literals they announce, taken off the front of a buffer.
    struct Stream {
        QByteArray pending;
        qint64 literal = 0;
        // The next piece to relay: a line (with its CR LF) or literal bytes; empty while incomplete.
        QByteArray next(bool &isLine)
        {
            if (literal > 0) {
                const QByteArray piece = pending.left(literal);
                pending.remove(0, piece.size());
                literal -= piece.size();
                isLine = false;
                return piece;
            }
            const qsizetype end = pending.indexOf("\r\n");
            if (end < 0)
                return {};
            const QByteArray line = pending.left(end + 2);
            pending.remove(0, line.size());
            static const QRegularExpression announced(QStringLiteral("\\{([0-9]+)\\+?\\}\\r\\n$"));
            const QRegularExpressionMatch match = announced.match(QString::fromLatin1(line));
            literal = match.hasMatch() ? match.captured(1).toLongLong() : 0;
            isLine = true;
            return line;
        }
    };

    void run()
    {
        while (!m_stop) {
            pollfd listening{m_listener, POLLIN, 0};
            if (::poll(&listening, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<uint16_t>(m_serverPort));
            if (::connect(server, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
                relay(client, server);
            ::close(server);
            ::close(client);
        }
    }

    static bool sendAll(int fd, const QByteArray &bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    void relay(int client, int server)
    {
        Stream fromClient;
        Stream fromServer;
        QByteArray armedTag;
        char buffer[65536];
        while (!m_stop) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(fds, 2, 50) <= 0)
                continue;
            for (int side = 0; side < 2; ++side) {
                if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const ssize_t n = ::recv(fds[side].fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    return;
                Stream &stream = side == 0 ? fromClient : fromServer;
                stream.pending.append(buffer, n);
                bool isLine = false;
                for (QByteArray piece = stream.next(isLine); !piece.isEmpty(); piece = stream.next(isLine)) {
                    if (side == 0 && isLine && !m_dropped && armedTag.isEmpty() && piece.contains(m_command))
                        armedTag = piece.left(piece.indexOf(' ') + 1);
                    // The server's answer to the armed command: it is done, and the line goes nowhere.
                    if (side == 1 && isLine && !armedTag.isEmpty() && piece.startsWith(armedTag)) {
                        m_dropped = true;
                        return;
                    }
                    if (!sendAll(side == 0 ? server : client, piece))
                        return;
                }
            }
        }
    }

    int m_serverPort;
    QByteArray m_command;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_dropped{false};
    std::thread m_thread;
};

class ImapProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DovecotTestServer::available())
            GTEST_SKIP() << "Dovecot is not installed";
    }

    // The demo office, filing mail in the mail store into a folder per group and company below the
    // Inbox, with its mailbox reached through the given log-on mode and a Dovecot serving its Maildir.
    void makeOffice(LogOn mode, int extraMessages = 0, const QString &suffix = QString())
    {
        buildOffice((mode == LogOn::Exchange ? QStringLiteral("exchange") : QStringLiteral("hosted")) + suffix);
        if (HasFatalFailure())
            return;
        fileIntoTheStore();
        // A busier mailbox: mail from a known contact, read, so that it is filed as it comes in.
        const QDateTime start = QDateTime::currentDateTime().addDays(-2);
        for (int i = 0; i < extraMessages; ++i) {
            demo::MailMessage m;
            m.from(QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example"))
                .to(QStringLiteral("Alex Morgan"), kAddress)
                .subject(QStringLiteral("Site note %1").arg(i + 1))
                .messageId(QStringLiteral("note-%1@northgate-dev.example").arg(i + 1))
                .date(start.addSecs(60 * i))
                .body(QStringLiteral("Note %1 from the site.").arg(i + 1));
            ASSERT_TRUE(demo::MaildirWriter::deliver(m_store + QStringLiteral("/Inbox"), m.toBytes(), true, start.addSecs(60 * i)));
        }
        serve(mode);
    }

    // The office files the mail it files into the mail store too, in a folder per group and company.
    void fileIntoTheStore()
    {
        exec(m_layout.mainFile(), QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES ('FileToOutlookPrivateFolderYN', '-1')"));
        exec(m_layout.mainFile(), QStringLiteral("UPDATE zmtGroup SET FileToOutlookYN = 1"));
    }

    // A read message of a known contact to the Inbox.
    void deliverFromTom(const QString &subject, const QString &messageId, const QString &body, const QDateTime &when)
    {
        demo::MailMessage m;
        m.from(QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example"))
            .to(QStringLiteral("Alex Morgan"), kAddress)
            .subject(subject)
            .messageId(messageId)
            .date(when)
            .body(body);
        ASSERT_TRUE(demo::MaildirWriter::deliver(m_store + QStringLiteral("/Inbox"), m.toBytes(), true, when));
    }

    // Messages of the build robot to the Inbox, all with one header ("Nightly build", one Message-ID
    // and date), one per body, delivered at that date or at the time given.
    void deliverNightlyBuilds(std::initializer_list<const char *> bodies, const QDateTime &when,
                              const QDateTime &delivered = QDateTime())
    {
        for (const char *body : bodies) {
            demo::MailMessage m;
            m.from(QStringLiteral("Build Robot"), QStringLiteral("robot@builds.example"))
                .to(QStringLiteral("Alex Morgan"), kAddress)
                .subject(QStringLiteral("Nightly build"))
                .messageId(QStringLiteral("nightly@builds.example"))
                .date(when)
                .body(QString::fromLatin1(body));
            ASSERT_TRUE(demo::MaildirWriter::deliver(m_store + QStringLiteral("/Inbox"), m.toBytes(), true,
                                                     delivered.isValid() ? delivered : when));
        }
    }

    // Dovecot serving the office's Maildir, and the office's settings for reaching it in that mode.
    void serve(LogOn mode)
    {
        m_messages = countMessages();
        DovecotTestServer::Options options;
        options.capabilities = m_capabilities;
        options.user = mode == LogOn::Exchange ? kStore : kAddress;
        options.password = kPassword;
        options.mailRoot = m_store;
        m_server = std::make_unique<DovecotTestServer>(options);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();

        const Result<QString> sealed = SecretStore(keyFile()).encrypt(kPassword);
        ASSERT_TRUE(sealed) << sealed.errorText().toStdString();
        exec(m_layout.emailFile(), QStringLiteral("UPDATE zmtMailbox SET MailboxName = ?, OutlookPSTFile = NULL, MailboxPassword = ?"),
             {kStore, sealed.value()});
        const std::pair<const char *, QString> params[] = {
            {"ExchangeServerYN", mode == LogOn::Exchange ? QStringLiteral("-1") : QStringLiteral("0")},
            {"HostedExchangeYN", mode == LogOn::Hosted ? QStringLiteral("-1") : QStringLiteral("0")},
            {"HostedExchangeUserID", mode == LogOn::Hosted ? kAddress : QString()},
            {"ExchangeServerName", m_server->server()},
        };
        for (const auto &[name, value] : params) {
            exec(m_layout.mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {QString::fromLatin1(name)});
            exec(m_layout.mainFile(), QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES (?, ?)"),
                 {QString::fromLatin1(name), value});
        }
    }

    // The demo office in a folder of its own below the test's, with the agent program in its
    // program folder; every store folder the filing makes is one per group and company below the Inbox.
    void buildOffice(const QString &name, const QDateTime &now = QDateTime::currentDateTime())
    {
        m_root = m_tmp.path() + QLatin1Char('/') + name;
        const Result<QString> login = processLoginName();
        ASSERT_TRUE(login);
        ASSERT_TRUE(demo::buildDemoOffice(m_root, login.value(), now).ok());
        m_layout = demo::OfficeLayout::under(m_root);
        m_agent = m_layout.agentFolder + QStringLiteral("ZymAgent");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_AGENT), m_agent));
        m_store = m_layout.mailFolder + kStore;
    }

    QString agentLog() const
    {
        QFile file(m_layout.logFolder + QStringLiteral("agent/Log2.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString keyFile() const { return m_root + QStringLiteral("/config/zym/secret.key"); }

    void exec(const QString &file, const QString &sql, const QVariantList &binds = {})
    {
        Result<Database> db = Database::open(file);
        ASSERT_TRUE(db) << db.errorText().toStdString();
        Result<qint64> done = db.value().execute(sql, binds);
        ASSERT_TRUE(done) << done.errorText().toStdString();
    }
    qint64 count(const QString &file, const QString &sql)
    {
        Result<Database> db = Database::open(file);
        EXPECT_TRUE(db);
        Result<QVariant> value = db.value().queryValue(sql);
        EXPECT_TRUE(value) << value.errorText().toStdString();
        return value ? value.value().toLongLong() : -1;
    }

    void startAgent(QProcess &process, const QString &command = QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1"))
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        // The key file and the folder states are the test's own.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_root + QStringLiteral("/cache"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_layout.agentFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_agent, {command});
        ASSERT_TRUE(process.waitForStarted(30000));
    }
    QString runAgent(const QString &command = QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1"), int *exitCode = nullptr)
    {
        QProcess process;
        startAgent(process, command);
        EXPECT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        if (exitCode)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAll());
    }
    // The mail server the agent logs on to, by the office's setting.
    void pointAgentAt(const QString &server)
    {
        exec(m_layout.mainFile(), QStringLiteral("UPDATE Param SET ParamValue = ? WHERE ParamName = 'ExchangeServerName'"), {server});
    }
    // One run of the agent through a proxy that drops the connection at the first line holding
    // command; the agent then logs on to the server itself again.
    void runOnceThroughADroppingProxy(const char *command)
    {
        DroppingProxy proxy(m_server->port(), command);
        pointAgentAt(proxy.server());
        const QString output = runAgent();
        pointAgentAt(m_server->server());
        ASSERT_TRUE(proxy.dropped()) << output.toStdString();
    }
    // The agent reaches its mail server through a proxy in front of the Dovecot.
    // An office whose agent reaches the server through the fault proxy.
    void makeOfficeBehindProxy(LogOn mode, int extraMessages = 0)
    {
        makeOffice(mode, extraMessages);
        if (!HasFatalFailure())
            putProxyBetween();
    }

    void putProxyBetween()
    {
        m_proxy = std::make_unique<ImapFaultProxy>(m_server->host(), m_server->port());
        QString error;
        ASSERT_TRUE(m_proxy->start(&error)) << error.toStdString();
        pointAgentAt(m_proxy->server());
    }
    void setAgentSetting(const QString &key, const QString &value)
    {
        const Status written = IniFile(m_layout.agentFolder + QStringLiteral("ZymAgent.Ini")).write(QStringLiteral("Params"), key, value);
        ASSERT_TRUE(written) << written.errorText().toStdString();
    }
    QString lockFile() const { return m_layout.serverFolder + QStringLiteral("Doc_HoldingArea/ZymAgent_MB01.lock"); }
    // Starts the agent, stops the server as soon as reached() says so, and waits for the agent.
    // True when the server was stopped before the run ended.
    bool runAgentAndStopTheServerWhen(const std::function<bool()> &reached)
    {
        QProcess process;
        startAgent(process);
        bool stopped = false;
        const QDeadlineTimer deadline(300000);
        while (process.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            if (reached()) {
                m_server->stop();
                stopped = true;
                break;
            }
            process.waitForFinished(5);
        }
        const bool beforeTheEnd = stopped && process.state() != QProcess::NotRunning;
        if (process.state() != QProcess::NotRunning) {
            EXPECT_TRUE(process.waitForFinished(300000));
        }
        if (stopped) {
            QString error;
            EXPECT_TRUE(m_server->start(&error)) << error.toStdString();
        }
        return beforeTheEnd;
    }

    // The messages of the mailbox's Maildir tree, by folder below the store.
    QHash<QString, int> messagesByFolder() const
    {
        QHash<QString, int> out;
        QDirIterator it(m_store, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            const QString sub = file.dir().dirName();
            if (sub != QLatin1String("cur") && sub != QLatin1String("new"))
                continue;
            QDir folder = file.dir();
            folder.cdUp();
            out[QDir(m_store).relativeFilePath(folder.path())] += 1;
        }
        return out;
    }
    int countMessages() const
    {
        int total = 0;
        for (int n : messagesByFolder())
            total += n;
        return total;
    }
    int filedInStore() const
    {
        int total = 0;
        const QHash<QString, int> folders = messagesByFolder();
        for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
            if (it.key().startsWith(QLatin1String("Inbox/")))
                total += it.value();
        }
        return total;
    }
    qint64 holdingFiles() const
    {
        qint64 n = 0;
        QDirIterator it(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        return n;
    }

    // Every message imported once, every filed e-mail filed once: one action, one document, one
    // message in its company's folder, and no message lost or doubled in the store.
    void expectEverythingOnce(bool filed)
    {
        const QString email = m_layout.emailFile();
        const QString action = m_layout.actionFile();
        EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages);
        EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), m_messages);
        EXPECT_EQ(countMessages(), m_messages);
        if (!filed)
            return;
        const qint64 filedRows = count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2"));
        EXPECT_GT(filedRows, 0);
        // Everything ready was filed but the demo's two unread messages, which wait until they are read.
        EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1")), 2);
        EXPECT_EQ(count(action, QStringLiteral("SELECT COUNT(*) FROM Action")), filedRows);
        EXPECT_EQ(count(action, QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Action")), filedRows);
        const qint64 inboundFiled =
            count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2 AND InOutID = 1"));
        EXPECT_EQ(filedInStore(), inboundFiled);
        Result<Database> db = Database::open(email);
        ASSERT_TRUE(db);
        Result<QList<QVariantMap>> rows = db.value().query(
            QStringLiteral("SELECT EmailDocPath || EmailDocFileName AS Path FROM Email WHERE FiledStatusID = 2"));
        ASSERT_TRUE(rows);
        QSet<QString> paths;
        for (const QVariantMap &row : rows.value()) {
            const QString path = row.value(QStringLiteral("Path")).toString();
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
            paths.insert(path);
        }
        EXPECT_EQ(paths.size(), rows.value().size());
    }

    // The folders below the store (with cur or new) whose messages hold the text, one entry per message.
    QStringList foldersHolding(const QByteArray &text) const
    {
        QStringList out;
        QDirIterator it(m_store, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            const QString sub = file.dir().dirName();
            if (sub != QLatin1String("cur") && sub != QLatin1String("new"))
                continue;
            QFile f(file.filePath());
            if (!f.open(QIODevice::ReadOnly) || !f.readAll().contains(text))
                continue;
            QDir folder = file.dir();
            folder.cdUp();
            out << QDir(m_store).relativeFilePath(folder.path());
        }
        out.sort();
        return out;
    }
    // What the store and the e-mail rows hold, to compare one run with the next.
    QString snapshot()
    {
        QStringList lines;
        const QHash<QString, int> folders = messagesByFolder();
        for (auto it = folders.cbegin(); it != folders.cend(); ++it)
            lines << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db);
        Result<QList<QVariantMap>> rows = db.value().query(QStringLiteral(
            "SELECT EmailID, OutlookMsgUniqueID, FiledStatusID, EmailDocPath, EmailDocFileName FROM Email ORDER BY EmailID"));
        EXPECT_TRUE(rows);
        for (const QVariantMap &row : rows.value()) {
            QStringList values;
            for (const QVariant &value : row)
                values << value.toString();
            lines << values.join(QLatin1Char('|'));
        }
        lines.sort();
        return lines.join(QLatin1Char('\n'));
    }
    // Allocates the e-mail whose body holds the text (the first not yet allocated) to the company.
    void allocate(const QString &text, const QString &company)
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        ASSERT_TRUE(db);
        Result<QVariant> id = db.value().queryValue(
            QStringLiteral("SELECT MIN(EmailID) FROM Email WHERE BodyText LIKE ? AND CompanyID_TEMP IS NULL"),
            {QLatin1Char('%') + text + QLatin1Char('%')});
        ASSERT_TRUE(id && !id.value().isNull()) << text.toStdString();
        Result<Database> main = Database::open(m_layout.mainFile());
        ASSERT_TRUE(main);
        Result<QVariant> companyId =
            main.value().queryValue(QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyFolderName = ?"), {company});
        ASSERT_TRUE(companyId && !companyId.value().isNull());
        ASSERT_TRUE(db.value().execute(QStringLiteral("UPDATE Email SET CompanyID_TEMP = ?, ReadyToFileYN = 1, FiledStatusID = 1 "
                                                      "WHERE EmailID = ?"),
                                       {companyId.value(), id.value()}));
    }

    TempFolder m_tmp;
    QString m_root;
    demo::OfficeLayout m_layout;
    QString m_agent;
    QString m_store;
    int m_messages = 0;
    QString m_capabilities; // the server's own list when empty
    std::unique_ptr<DovecotTestServer> m_server;
    std::unique_ptr<ImapFaultProxy> m_proxy;
};

TEST_F(ImapProcess, BothServerModesImportAndFileTheMailboxOnTheServerAndASecondRunFindsNothing)
{
    for (const LogOn mode : {LogOn::Exchange, LogOn::Hosted}) {
        SCOPED_TRACE(mode == LogOn::Exchange ? "Exchange" : "hosted Exchange");
        m_server.reset();
        makeOffice(mode);
        if (HasFatalFailure())
            return;
        const QString first = runAgent();
        EXPECT_TRUE(first.contains(QStringLiteral("12 messages imported"))) << first.toStdString() << m_server->log().toStdString();
        EXPECT_TRUE(first.contains(QStringLiteral("3 attachments saved"))) << first.toStdString();
        expectEverythingOnce(true);
        // The filing made the folders on the server, where the Maildir layer keeps them.
        EXPECT_GT(messagesByFolder().value(QStringLiteral("Inbox/Client/Northgate Developments")), 0)
            << QStringList(messagesByFolder().keys()).join(QLatin1Char(' ')).toStdString();

        const QString second = runAgent();
        EXPECT_FALSE(second.contains(QRegularExpression(QStringLiteral("[1-9][0-9]* messages imported")))) << second.toStdString();
        expectEverythingOnce(true);
    }
}

// The import reads the texts of the new messages from the server a batch at a time, never once
// each, and does not fetch again the headers the folder's listing gave it.
TEST_F(ImapProcess, TheImportFetchesTheNewMessagesTextsInBatches)
{
    makeOfficeBehindProxy(LogOn::Exchange, 150);
    if (HasFatalFailure())
        return;
    const QString output = runAgent(QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"));
    expectEverythingOnce(false);
    EXPECT_TRUE(output.contains(QStringLiteral("%1 messages imported").arg(m_messages))) << output.toStdString();
    // Over 160 messages in two folders: a few commands of up to a hundred texts each.
    EXPECT_LE(m_proxy->linesHolding("BODY.PEEK[]"), 6);
    // The listing's pages of a hundred headers, and nothing per message.
    EXPECT_LE(m_proxy->linesHolding("BODY.PEEK[HEADER]"), 6);
}

// Filing many e-mails into the same few folders asks the server for its folders a few times per
// folder, not level by level again for every e-mail.
TEST_F(ImapProcess, FilingManyEmailsAsksForTheFoldersOnlyAfterTheyChange)
{
    makeOfficeBehindProxy(LogOn::Exchange, 80);
    if (HasFatalFailure())
        return;
    runAgent();
    expectEverythingOnce(true);
    const qint64 filed = count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2"));
    ASSERT_GT(filed, 80);
    EXPECT_LT(m_proxy->linesHolding(" LIST "), filed) << "LIST commands for " << filed << " e-mails filed";
}

TEST_F(ImapProcess, AServerStoppedDuringTheImportLeavesEveryMessageImportedOnceAfterTheRerun)
{
    makeOffice(LogOn::Exchange, 300);
    if (HasFatalFailure())
        return;
    // Messages are staged one by one with their holding files: stop the server part way.
    const bool interrupted = runAgentAndStopTheServerWhen([this] { return holdingFiles() >= 40; });
    EXPECT_TRUE(interrupted);
    EXPECT_LT(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages) << "the run did not finish";

    runAgent();
    runAgent();
    expectEverythingOnce(true);
    if (HasFailure())
        ADD_FAILURE() << agentLog().toStdString();
}

TEST_F(ImapProcess, AServerStoppedDuringTheFilingLeavesEveryEmailFiledOnceAfterTheRerun)
{
    makeOffice(LogOn::Exchange, 300);
    if (HasFatalFailure())
        return;
    const bool interrupted = runAgentAndStopTheServerWhen([this] { return filedInStore() >= 40; });
    EXPECT_TRUE(interrupted);
    EXPECT_GT(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1")), 2)
        << "the filing did not finish";

    runAgent();
    runAgent();
    expectEverythingOnce(true);
    if (HasFailure())
        ADD_FAILURE() << agentLog().toStdString();
}

// A server that goes wrong in each way during the import's listing: each run ends by itself within
// its limits, with a failure status, says why in its log and leaves the mailbox free; once the
// server is sane again, one run imports and files everything once.
TEST_F(ImapProcess, AMisbehavingServerEndsEachRunWithAFailureAndTheMailboxFree)
{
    makeOfficeBehindProxy(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    setAgentSetting(QStringLiteral("MailServerTimeoutSecs"), QStringLiteral("1"));
    setAgentSetting(QStringLiteral("RunTimeLimitSecs"), QStringLiteral("60"));
    struct Case {
        ImapFaultProxy::Fault fault;
        const char *name;
        const char *logged;
    };
    const Case cases[] = {
        {ImapFaultProxy::Fault::Stall, "stall", "no answer within 1 seconds"},
        {ImapFaultProxy::Fault::WrongTags, "wrong tags", "of no command sent"},
        {ImapFaultProxy::Fault::EndlessLine, "endless line", "longer than 1048576 bytes"},
        {ImapFaultProxy::Fault::ContinuationFlood, "continuation flood", "asked for more of a command that was sent whole"},
        {ImapFaultProxy::Fault::UntaggedFlood, "untagged flood", "its answer is larger than the"},
        {ImapFaultProxy::Fault::HugeLiteral, "huge literal", "announced 2000000000 bytes"},
        {ImapFaultProxy::Fault::Trickle, "trickle", "no answer within 1 seconds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImapFaultProxy::Plan plan;
        plan.fault = c.fault;
        plan.trigger = "FETCH";
        plan.tricklePauseMsecs = 1500;
        m_proxy->setPlan(plan);
        int exitCode = 0;
        const QString output = runAgent(QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1"), &exitCode);
        EXPECT_NE(exitCode, 0) << output.toStdString();
        EXPECT_TRUE(agentLog().contains(QLatin1String(c.logged))) << agentLog().toStdString();
        EXPECT_FALSE(QFileInfo::exists(lockFile()));
        EXPECT_LT(m_proxy->madeUpBytes(), 256LL * 1024 * 1024);
    }

    m_proxy->setPlan({});
    const QString clean = runAgent();
    EXPECT_TRUE(clean.contains(QStringLiteral("12 messages imported"))) << clean.toStdString() << agentLog().toStdString();
    expectEverythingOnce(true);
}

// A server that ends the session whenever one message's text is fetched (a damaged file on its
// disk, say): the import stages every other message, names the one it could not read, and leaves
// it for the next run, which imports it once the server can give it.
TEST_F(ImapProcess, AMessageTheServerEndsTheSessionOnIsLeftForTheNextRunAndTheRestIsImported)
{
    buildOffice(QStringLiteral("endson"));
    if (HasFatalFailure())
        return;
    deliverFromTom(QStringLiteral("Survey results"), QStringLiteral("survey@northgate-dev.example"),
                   QStringLiteral("The server gives up on this text."), QDateTime::currentDateTime().addSecs(-5400));
    if (HasFatalFailure())
        return;
    serve(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    putProxyBetween();
    if (HasFatalFailure())
        return;
    ImapFaultProxy::Plan plan;
    plan.fault = ImapFaultProxy::Fault::EndsOnText;
    plan.trigger = "The server gives up on this text.";
    m_proxy->setPlan(plan);
    const QString survey = QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject = 'Survey results'");

    int exitCode = 0;
    const QString first = runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"), &exitCode);
    EXPECT_GT(m_proxy->spoiltConnections(), 0);
    EXPECT_EQ(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages - 1)
        << first.toStdString() << agentLog().toStdString();
    EXPECT_EQ(count(m_layout.emailFile(), survey), 0);
    EXPECT_TRUE(agentLog().contains(QStringLiteral("\"Survey results\""))) << "the message is named: " << agentLog().toStdString();

    // Still failing: nothing doubled, still left out.
    runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
    EXPECT_EQ(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages - 1);

    m_proxy->setPlan({});
    const QString healed = runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"), &exitCode);
    EXPECT_EQ(exitCode, 0) << healed.toStdString();
    EXPECT_EQ(count(m_layout.emailFile(), survey), 1) << agentLog().toStdString();
    expectEverythingOnce(false);
}

// A session the server drops while the run reads: the run opens it again and goes on, and its log
// says so in one line.
TEST_F(ImapProcess, ARunThatRecoversFromADroppedSessionSaysSoInItsLog)
{
    makeOffice(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    runOnceThroughADroppingProxy(" FETCH ");
    if (HasFatalFailure())
        return;
    const QString log = agentLog();
    EXPECT_EQ(log.count(QStringLiteral("the run recovered from the mail server")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("was lost"))) << log.toStdString();
    expectEverythingOnce(true);
    if (HasFailure())
        ADD_FAILURE() << agentLog().toStdString();
}

// A server that stalls where the answer time-out is long: the run stops at its time limit with a
// failure status and the mailbox free for the next run.
TEST_F(ImapProcess, AStalledServerEndsTheRunAtItsTimeLimit)
{
    makeOfficeBehindProxy(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    setAgentSetting(QStringLiteral("MailServerTimeoutSecs"), QStringLiteral("600"));
    setAgentSetting(QStringLiteral("RunTimeLimitSecs"), QStringLiteral("3"));
    ImapFaultProxy::Plan plan;
    plan.fault = ImapFaultProxy::Fault::Stall;
    plan.trigger = "FETCH";
    m_proxy->setPlan(plan);
    int exitCode = 0;
    const QString output = runAgent(QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1"), &exitCode);
    EXPECT_EQ(exitCode, 1) << output.toStdString();
    EXPECT_TRUE(agentLog().contains(QLatin1String("time limit of 3 seconds"))) << agentLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(lockFile()));

    m_proxy->setPlan({});
    setAgentSetting(QStringLiteral("RunTimeLimitSecs"), QStringLiteral("600"));
    const QString clean = runAgent(QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1"), &exitCode);
    EXPECT_EQ(exitCode, 0) << clean.toStdString();
    EXPECT_TRUE(clean.contains(QStringLiteral("12 messages imported"))) << clean.toStdString();
}

// Messages with one header block and different texts (a build robot's reports, a message sent from
// home to a client whose copies lie in the Inbox and in Sent Items), and two deliveries of the very
// same text: each is imported, each files into the folder of the company it was allocated to, and no
// message goes that was not filed. A further run changes nothing.
TEST_F(ImapProcess, MessagesWithOneHeaderAreEachImportedAndFiledToTheirOwnCompany)
{
    // Through the mail server, and from the Maildir store (whose ids are its file names) alike.
    for (const bool served : {true, false}) {
        SCOPED_TRACE(served ? "through the mail server" : "from the Maildir store");
        m_server.reset();
        buildOffice(served ? QStringLiteral("exchange") : QStringLiteral("maildir"));
        if (HasFatalFailure())
            return;
        const QDateTime when = QDateTime::currentDateTime().addSecs(-3600);
        const auto same = [&](const QString &fromName, const QString &from, const QString &toName, const QString &to,
                              const QString &subject, const QString &id) {
            demo::MailMessage m;
            m.from(fromName, from).to(toName, to).subject(subject).messageId(id).date(when);
            return m;
        };
        struct Delivery {
            const char *folder;
            const char *body;
        };
        demo::MailMessage robot = same(QStringLiteral("Build Robot"), QStringLiteral("robot@builds.example"), QStringLiteral("Alex Morgan"),
                                       kAddress, QStringLiteral("Nightly build"), QStringLiteral("nightly@builds.example"));
        demo::MailMessage home = same(QStringLiteral("Alex Morgan"), QStringLiteral("alex@home.example"), QStringLiteral("Pat Lee"),
                                      QStringLiteral("pat@lee.example"), QStringLiteral("Survey notes"), QStringLiteral("notes@home.example"));
        const std::pair<demo::MailMessage *, Delivery> deliveries[] = {
            {&robot, {"Inbox", "build 1 passed"}},
            {&robot, {"Inbox", "build 2 FAILED"}},
            {&home, {"Inbox", "notes as received"}},
            {&home, {"Sent Items", "notes as sent"}},
            {&robot, {"Inbox", "build 3 twice"}},
            {&robot, {"Inbox", "build 3 twice"}},
        };
        for (const auto &[message, d] : deliveries) {
            demo::MailMessage m = *message;
            m.body(QString::fromLatin1(d.body));
            ASSERT_TRUE(demo::MaildirWriter::deliver(m_store + QLatin1Char('/') + QLatin1String(d.folder), m.toBytes(), true, when));
        }
        // The two halves of each pair share their header block.
        {
            demo::MailMessage a = robot;
            demo::MailMessage b = robot;
            const QByteArray first = a.body(QStringLiteral("build 1 passed")).toBytes();
            const QByteArray second = b.body(QStringLiteral("build 2 FAILED")).toBytes();
            ASSERT_EQ(first.left(first.indexOf("\r\n\r\n")), second.left(second.indexOf("\r\n\r\n")));
        }
        fileIntoTheStore();
        m_messages = countMessages();
        if (served)
            serve(LogOn::Exchange);
        if (HasFatalFailure())
            return;

        runAgent();
        const QString email = m_layout.emailFile();
        for (const char *body : {"build 1 passed", "build 2 FAILED", "notes as received", "notes as sent"}) {
            EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE BodyText LIKE '%%1%'").arg(QLatin1String(body))), 1)
                << body << agentLog().toStdString();
        }
        EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE BodyText LIKE '%build 3 twice%'")), 2);
        EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email")),
                  count(email, QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")));
        EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(DISTINCT EmailDocFileName) FROM Email WHERE EmailSubject IN "
                                              "('Nightly build', 'Survey notes')")),
                  6);
        EXPECT_EQ(countMessages(), m_messages);

        const QString north = QStringLiteral("Northgate Developments");
        const QString bright = QStringLiteral("Brightwater Housing");
        for (const auto &[text, company] : {std::pair<QString, QString>{QStringLiteral("build 1 passed"), north},
                                            {QStringLiteral("build 2 FAILED"), bright},
                                            {QStringLiteral("notes as received"), north},
                                            {QStringLiteral("notes as sent"), bright},
                                            {QStringLiteral("build 3 twice"), north},
                                            {QStringLiteral("build 3 twice"), bright}}) {
            allocate(text, company);
            if (HasFatalFailure())
                return;
        }
        runAgent();
        EXPECT_EQ(foldersHolding("build 1 passed"), QStringList{QStringLiteral("Inbox/Client/") + north}) << agentLog().toStdString();
        EXPECT_EQ(foldersHolding("build 2 FAILED"), QStringList{QStringLiteral("Inbox/Client/") + bright});
        EXPECT_EQ(foldersHolding("notes as received"), QStringList{QStringLiteral("Inbox/Client/") + north});
        EXPECT_EQ(foldersHolding("notes as sent"), QStringList{QStringLiteral("Sent Items/Client/") + bright});
        EXPECT_EQ(foldersHolding("build 3 twice"),
                  (QStringList{QStringLiteral("Inbox/Client/") + bright, QStringLiteral("Inbox/Client/") + north}));
        EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2 AND EmailSubject IN "
                                              "('Nightly build', 'Survey notes')")),
                  6);
        EXPECT_EQ(countMessages(), m_messages) << "no message went that was not filed";

        const QString before = snapshot();
        runAgent();
        EXPECT_EQ(snapshot(), before);
    }
}

// An e-mail whose message another mail program has removed from the server is filed without it,
// and the search for it does not list the whole folder the message came from: the server tells at
// once that no listing could give it.
TEST_F(ImapProcess, AnEmailWhoseMessageIsGoneIsLookedForWithoutListingItsFolder)
{
    makeOfficeBehindProxy(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    runAgent(QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"));
    const QString email = m_layout.emailFile();
    const qint64 ready = count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1 AND ReadyToFileYN = 1"));
    ASSERT_GT(ready, 0);
    // A ready inbound e-mail whose subject no other e-mail has; its message goes from the server.
    Result<Database> db = Database::open(email);
    ASSERT_TRUE(db);
    Result<QVariant> subject = db.value().queryValue(QStringLiteral(
        "SELECT MIN(EmailSubject) FROM Email e WHERE FiledStatusID = 1 AND ReadyToFileYN = 1 AND InOutID = 1 AND "
        "(SELECT COUNT(*) FROM Email o WHERE o.EmailSubject = e.EmailSubject) = 1"));
    ASSERT_TRUE(subject && !subject.value().isNull());
    const QByteArray line = "Subject: " + subject.value().toString().toUtf8();
    int removed = 0;
    QDirIterator it(m_store + QStringLiteral("/Inbox"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (text.contains(line + '\r') || text.contains(line + '\n')) {
            file.close();
            removed += QFile::remove(file.fileName()) ? 1 : 0;
        }
    }
    ASSERT_EQ(removed, 1) << line.toStdString();

    const int listedBefore = m_proxy->linesHolding(" FETCH 1:");
    const QString output = runAgent(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    EXPECT_EQ(m_proxy->linesHolding(" FETCH 1:") - listedBefore, 0) << "a folder was listed to look for the message";
    EXPECT_TRUE(output.contains(QStringLiteral("is no longer in the mail store"))) << output.toStdString();
    // Everything ready was filed, the e-mail without its message too, but the demo's two unread
    // messages, which wait until they are read.
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1 AND ReadyToFileYN = 1")), 2);
    const qint64 filed = count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2"));
    EXPECT_EQ(filed, ready - 2);
    EXPECT_EQ(count(m_layout.actionFile(), QStringLiteral("SELECT COUNT(*) FROM Action")), filed);
}

// An e-mail whose id no longer names a place that holds its message is looked for by the key of its
// header; where two messages have that key, neither is its for certain: the filing moves, flags and
// removes neither, leaves the e-mail unfiled and says so.
TEST_F(ImapProcess, AnIdThatCouldNameTwoMessagesIsNeverUsedToMoveOrFlagOne)
{
    buildOffice(QStringLiteral("exchange"));
    if (HasFatalFailure())
        return;
    deliverNightlyBuilds({"build 1 passed", "build 2 FAILED"}, QDateTime::currentDateTime().addSecs(-3600));
    if (HasFatalFailure())
        return;
    fileIntoTheStore();
    serve(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    runAgent();
    const QString email = m_layout.emailFile();
    ASSERT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject = 'Nightly build'")), 2);
    // The first e-mail's id names a UID its folder never gave (a place the message has left).
    Result<Database> db = Database::open(email);
    ASSERT_TRUE(db);
    Result<QVariant> id = db.value().queryValue(
        QStringLiteral("SELECT OutlookMsgUniqueID FROM Email WHERE BodyText LIKE '%build 1 passed%'"));
    ASSERT_TRUE(id);
    const QString gone = id.value().toString().section(QLatin1Char('-'), 0, 2) + QStringLiteral("-999999");
    ASSERT_TRUE(db.value().execute(QStringLiteral("UPDATE Email SET OutlookMsgUniqueID = ?, EntryID_OOM = ? WHERE BodyText LIKE "
                                                  "'%build 1 passed%'"),
                                   {gone, gone}));
    allocate(QStringLiteral("build 1 passed"), QStringLiteral("Northgate Developments"));
    if (HasFatalFailure())
        return;
    const QHash<QString, int> before = messagesByFolder();
    runAgent();
    EXPECT_EQ(messagesByFolder(), before) << agentLog().toStdString();
    EXPECT_EQ(foldersHolding("build 1 passed"), QStringList{QStringLiteral("Inbox")});
    EXPECT_EQ(foldersHolding("build 2 FAILED"), QStringList{QStringLiteral("Inbox")});
    EXPECT_EQ(count(email, QStringLiteral("SELECT FiledStatusID FROM Email WHERE BodyText LIKE '%build 1 passed%'")), 1);
    EXPECT_TRUE(agentLog().contains(QStringLiteral("is left where it is"))) << agentLog().toStdString();
}

// A run stopped between the server's taking a flagged message's new text and the e-mail's row
// taking its new id leaves the row naming the old place: the next import takes the flagged text for
// that e-mail's message (it is not imported again), and the filing finds it by its key.
TEST_F(ImapProcess, AFlaggedTextWhoseIdTheRowDidNotTakeIsNotImportedAgain)
{
    buildOffice(QStringLiteral("exchange"));
    if (HasFatalFailure())
        return;
    // The newest message of the Inbox, so that the next import's walk reaches it.
    deliverNightlyBuilds({"build 1 passed"}, QDateTime::currentDateTime().addSecs(-60));
    if (HasFatalFailure())
        return;
    fileIntoTheStore();
    serve(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
    const QString email = m_layout.emailFile();
    ASSERT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages) << agentLog().toStdString();
    Result<Database> db = Database::open(email);
    ASSERT_TRUE(db);
    const Result<QVariant> id =
        db.value().queryValue(QStringLiteral("SELECT OutlookMsgUniqueID FROM Email WHERE EmailSubject = 'Nightly build'"));
    ASSERT_TRUE(id);
    {
        // The flag saved on the server, and the run stopped before the row took the new id.
        mail::Session served;
        ASSERT_TRUE(served.logonExchangeMailbox(kStore, m_server->server(), kPassword));
        Result<mail::Message> message = served.messageFromId(id.value().toString());
        ASSERT_TRUE(message) << message.errorText().toStdString();
        mail::Message flagged = message.value();
        flagged.setFlagRequest(QStringLiteral("FILED"));
        ASSERT_TRUE(flagged.save());
        ASSERT_NE(flagged.entryId(), id.value().toString());
    }
    runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages) << agentLog().toStdString();

    allocate(QStringLiteral("build 1 passed"), QStringLiteral("Northgate Developments"));
    if (HasFatalFailure())
        return;
    runAgent();
    EXPECT_EQ(foldersHolding("build 1 passed"), QStringList{QStringLiteral("Inbox/Client/Northgate Developments")})
        << agentLog().toStdString();
    EXPECT_EQ(count(email, QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = 'Nightly build'")), 2);
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages);
    EXPECT_EQ(countMessages(), m_messages);
}

// A message that another e-mail's row names is never this e-mail's: found through an id whose
// place is gone, it is left to that e-mail, and this one stays unfiled.
TEST_F(ImapProcess, AMessageAnotherEmailNamesIsNotFiledForThisOne)
{
    buildOffice(QStringLiteral("exchange"));
    if (HasFatalFailure())
        return;
    const QDateTime when = QDateTime::currentDateTime().addSecs(-3600);
    for (const char *subject : {"Report one", "Report two"}) {
        demo::MailMessage m;
        m.from(QStringLiteral("Build Robot"), QStringLiteral("robot@builds.example"))
            .to(QStringLiteral("Alex Morgan"), kAddress)
            .subject(QString::fromLatin1(subject))
            .messageId(QString::fromLatin1(subject).replace(QLatin1Char(' '), QLatin1Char('.')) + QStringLiteral("@builds.example"))
            .date(when)
            .body(QString::fromLatin1(subject));
        ASSERT_TRUE(demo::MaildirWriter::deliver(m_store + QStringLiteral("/Inbox"), m.toBytes(), true, when));
    }
    fileIntoTheStore();
    serve(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    runAgent();
    const QString email = m_layout.emailFile();
    Result<Database> db = Database::open(email);
    ASSERT_TRUE(db);
    const Result<QVariant> second =
        db.value().queryValue(QStringLiteral("SELECT OutlookMsgUniqueID FROM Email WHERE EmailSubject = 'Report two'"));
    ASSERT_TRUE(second && !second.value().isNull());
    // The first e-mail's id: the second message's key, at a place that holds nothing.
    const QString stale = second.value().toString().section(QLatin1Char('-'), 0, 2) + QStringLiteral("-999999");
    ASSERT_TRUE(db.value().execute(QStringLiteral("UPDATE Email SET OutlookMsgUniqueID = ?, EntryID_OOM = ? "
                                                  "WHERE EmailSubject = 'Report one'"),
                                   {stale, stale}));
    allocate(QStringLiteral("Report one"), QStringLiteral("Northgate Developments"));
    if (HasFatalFailure())
        return;
    runAgent();
    EXPECT_EQ(foldersHolding("Subject: Report two"), QStringList{QStringLiteral("Inbox")}) << agentLog().toStdString();
    EXPECT_EQ(foldersHolding("Subject: Report one"), QStringList{QStringLiteral("Inbox")});
    EXPECT_EQ(count(email, QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = 'Report one'")), 1);
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE OutlookMsgUniqueID = '%1'").arg(second.value().toString())), 1);
    EXPECT_TRUE(agentLog().contains(QStringLiteral("which is the message of the e-mail"))) << agentLog().toStdString();
}

// An office that upgrades keeps its e-mails: the ids an earlier version stored (the key of the
// header alone) are taken over by the next import, which imports nothing twice; of two messages
// with one header of which that version imported one, the one whose text the e-mail holds keeps
// the e-mail and the other is imported now. The filing then finds and files them.
TEST_F(ImapProcess, IdsStoredByAnEarlierVersionAreTakenOverWithoutImportingAnythingTwice)
{
    buildOffice(QStringLiteral("exchange"));
    if (HasFatalFailure())
        return;
    deliverNightlyBuilds({"build 1 passed", "build 2 FAILED"}, QDateTime::currentDateTime().addSecs(-3600));
    if (HasFatalFailure())
        return;
    fileIntoTheStore();
    serve(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
    const QString email = m_layout.emailFile();
    ASSERT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages) << agentLog().toStdString();
    ASSERT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2")), 0);

    // What the earlier version left: every id the key alone, and one e-mail for the two robot messages.
    const qint64 kept = count(email, QStringLiteral("SELECT EmailID FROM Email WHERE BodyText LIKE '%build 2 FAILED%'"));
    exec(email, QStringLiteral("DELETE FROM Email WHERE BodyText LIKE '%build 1 passed%'"));
    const QString keyOnly = QStringLiteral("CASE WHEN instr(%1, '-') > 0 THEN substr(%1, 1, instr(%1, '-') - 1) ELSE %1 END");
    exec(email, QStringLiteral("UPDATE Email SET OutlookMsgUniqueID = %1, EntryID_OOM = %1")
                    .arg(keyOnly.arg(QStringLiteral("OutlookMsgUniqueID"))));
    exec(email, QStringLiteral("UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = %1, LastImportedMsgEntryID_SentItems = %2")
                    .arg(keyOnly.arg(QStringLiteral("LastImportedMsgEntryID_Inbox")),
                         keyOnly.arg(QStringLiteral("LastImportedMsgEntryID_SentItems"))));
    ASSERT_EQ(count(email, QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email WHERE OutlookMsgUniqueID LIKE '%-%'")), 0);

    runAgent();
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages) << agentLog().toStdString();
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), m_messages);
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE OutlookMsgUniqueID NOT LIKE '%-%'")), 0);
    EXPECT_EQ(count(email, QStringLiteral("SELECT EmailID FROM Email WHERE BodyText LIKE '%build 2 FAILED%'")), kept);
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE BodyText LIKE '%build 1 passed%'")), 1);
    // Each robot e-mail's id names the message whose text it holds.
    mail::Session served;
    ASSERT_TRUE(served.logonExchangeMailbox(kStore, m_server->server(), kPassword));
    Result<Database> db = Database::open(email);
    ASSERT_TRUE(db);
    Result<QList<QVariantMap>> robots = db.value().query(
        QStringLiteral("SELECT OutlookMsgUniqueID, BodyText FROM Email WHERE EmailSubject = 'Nightly build'"));
    ASSERT_TRUE(robots);
    ASSERT_EQ(robots.value().size(), 2);
    for (const QVariantMap &row : robots.value()) {
        const Result<mail::Message> message = served.messageFromId(row.value(QStringLiteral("OutlookMsgUniqueID")).toString());
        ASSERT_TRUE(message) << message.errorText().toStdString();
        EXPECT_EQ(message.value().body().trimmed(), row.value(QStringLiteral("BodyText")).toString().trimmed());
    }
    const qint64 filed = count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2"));
    EXPECT_GT(filed, 0);
    EXPECT_EQ(count(m_layout.actionFile(), QStringLiteral("SELECT COUNT(*) FROM Action")), filed);
    EXPECT_EQ(filedInStore(), count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2 AND InOutID = 1")));
    EXPECT_EQ(countMessages(), m_messages);
}

// The e-mails' rows as the import made them, one line each in a fixed order: what the two stores
// must agree on (the attachment names without the time stamp the holding area adds, with the
// digest of the saved file).
QStringList importedRows(const demo::OfficeLayout &layout)
{
    QStringList lines;
    Result<Database> db = Database::open(layout.emailFile());
    EXPECT_TRUE(db);
    if (!db)
        return lines;
    Result<QList<QVariantMap>> rows = db.value().query(QStringLiteral(
        "SELECT EmailID, EmailSubject, ContactName, ContactEmailAddress, EmailSentDateTime, ReceivedTime, InOutID, "
        "BodyText, EmailDocPath FROM Email"));
    EXPECT_TRUE(rows);
    for (const QVariantMap &row : rows.value()) {
        QStringList fields;
        for (const char *name : {"EmailSubject", "ContactName", "ContactEmailAddress", "EmailSentDateTime",
                                 "ReceivedTime", "InOutID", "BodyText"})
            fields << row.value(QLatin1String(name)).toString();
        Result<QList<QVariantMap>> files = db.value().query(
            QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ? ORDER BY FileName"), {row.value(QStringLiteral("EmailID"))});
        EXPECT_TRUE(files);
        for (const QVariantMap &file : files.value()) {
            const QString name = file.value(QStringLiteral("FileName")).toString();
            QFile saved(row.value(QStringLiteral("EmailDocPath")).toString() + name);
            EXPECT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
            QString plain = name;
            plain.remove(QRegularExpression(QStringLiteral("(_[0-9]+)+(?=\\.[^.]*$|\\.$)")));
            fields << plain + QLatin1Char('=') +
                          QString::fromLatin1(QCryptographicHash::hash(saved.readAll(), QCryptographicHash::Sha256).toHex());
        }
        lines << fields.join(QStringLiteral(" | "));
    }
    lines.sort();
    return lines;
}

// One corpus (the demo mailbox, hand-written messages in many encodings and structures, text
// attachments, a message in Sent Items) imported once from the Maildir store and once through the
// mail server gives the same rows: subjects, names, addresses, dates, body texts, attachment names
// and bytes.
TEST_F(ImapProcess, TheSameMailGivesTheSameRowsThroughEitherStore)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime when = now.addSecs(-7200);
    QList<QByteArray> inbound;
    for (const QString &name : QDir(QStringLiteral(ZYM_MAIL_FIXTURES)).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(QStringLiteral(ZYM_MAIL_FIXTURES "/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // With one kind of line end throughout, as a program delivering into a Maildir writes them.
        QByteArray text = file.readAll();
        text.replace("\r\n", "\n");
        inbound << text;
    }
    demo::MailMessage notes;
    notes.from(QStringLiteral("Sam Carter"), QStringLiteral("sam@carter-build.example"))
        .to(QStringLiteral("Alex Morgan"), kAddress)
        .subject(QStringLiteral("Snagging list"))
        .messageId(QStringLiteral("snag@carter-build.example"))
        .date(when)
        .body(QStringLiteral("First line.\nSecond line.\n\nAfter a blank line."))
        .attach(QStringLiteral("snags.txt"), QStringLiteral("text/plain"), "Door sticks\r\nWindow cracked\r\n")
        .attach(QStringLiteral("levels.csv"), QStringLiteral("text/csv"), "room,level\nhall,0.0\n");
    inbound << notes.toBytes();
    // The same text with bare LF line ends, as a program writing the Maildir may leave it.
    QByteArray bare = notes.messageId(QStringLiteral("snag-lf@carter-build.example")).toBytes();
    bare.replace("\r\n", "\n");
    inbound << bare;
    demo::MailMessage sent;
    sent.from(QStringLiteral("Alex Morgan"), kAddress)
        .to(QStringLiteral("Sam Carter"), QStringLiteral("sam@carter-build.example"))
        .subject(QStringLiteral("Re: Snagging list"))
        .messageId(QStringLiteral("re-snag@harbourvale.example"))
        .date(when.addSecs(600))
        .body(QStringLiteral("Thanks,\nwe will look on Monday.\n"))
        .attach(QStringLiteral("reply notes.txt"), QStringLiteral("text/plain"), "Monday 9:00\nbring ladder\n");

    QStringList rows[2];
    int i = 0;
    for (const bool served : {false, true}) {
        SCOPED_TRACE(served ? "through the mail server" : "from the Maildir store");
        m_server.reset();
        buildOffice(served ? QStringLiteral("exchange") : QStringLiteral("maildir"), now);
        if (HasFatalFailure())
            return;
        for (qsizetype k = 0; k < inbound.size(); ++k)
            ASSERT_TRUE(demo::MaildirWriter::deliver(m_store + QStringLiteral("/Inbox"), inbound.at(k), true, when.addSecs(k)));
        ASSERT_TRUE(demo::MaildirWriter::deliver(m_store + QStringLiteral("/Sent Items"), sent.toBytes(), true, when.addSecs(600)));
        if (served) {
            serve(LogOn::Exchange);
            if (HasFatalFailure())
                return;
        }
        runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
        rows[i++] = importedRows(m_layout);
        EXPECT_GE(rows[i - 1].size(), inbound.size() + 1) << agentLog().toStdString();
    }
    ASSERT_EQ(rows[1].size(), rows[0].size());
    for (qsizetype k = 0; k < rows[0].size(); ++k)
        EXPECT_EQ(rows[1].at(k).toStdString(), rows[0].at(k).toStdString());
}

// Flagging a filed message on the server puts its new text beside the old one (APPEND), marks the
// old one deleted (STORE) and expunges it. A connection lost at either step leaves the message
// where it is, said in the run's errors; the next run finishes the step and keeps one copy, filed,
// in the company's folder, and no message goes.
TEST_F(ImapProcess, AConnectionLostWhileFlaggingLeavesOneFiledCopyAfterTheNextRun)
{
    for (const char *command : {" APPEND ", "+FLAGS.SILENT (\\Deleted)"}) {
        SCOPED_TRACE(command);
        m_server.reset();
        makeOffice(LogOn::Exchange, 0, QString::fromLatin1(command).contains(QLatin1String("APPEND")) ? QStringLiteral("-append")
                                                                                                      : QStringLiteral("-store"));
        if (HasFatalFailure())
            return;
        runOnceThroughADroppingProxy(command);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(agentLog().contains(QStringLiteral("could not be flagged FILED"))) << agentLog().toStdString();
        EXPECT_EQ(countMessages(), m_messages + 1) << "the old text and the new one, until the next run";
        runAgent();
        expectEverythingOnce(true);
        // Every filed message is the flagged text, and none is left marked deleted.
        QDirIterator it(m_store, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.contains(QStringLiteral("/cur/")) && !path.contains(QStringLiteral("/new/")))
                continue;
            EXPECT_FALSE(path.section(QLatin1Char(','), -1).contains(QLatin1Char('T'))) << path.toStdString();
            if (path.contains(QStringLiteral("/Inbox/Client/"))) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_TRUE(file.readAll().contains("X-Message-Flag: FILED")) << path.toStdString();
            }
        }
        if (HasFailure())
            ADD_FAILURE() << agentLog().toStdString();
    }
}

// A server without MOVE has a message moved by COPY, then STORE \Deleted and EXPUNGE of the
// original. A connection lost after any of them leaves the next run one copy of each message, in
// the folder it was moved to, and none marked deleted.
TEST_F(ImapProcess, AMoveCutShortOnAServerWithoutMoveLeavesOneCopyAfterTheNextRun)
{
    m_capabilities = QStringLiteral("IMAP4rev1 LITERAL+ SASL-IR LOGIN-REFERRALS ID ENABLE IDLE NAMESPACE UIDPLUS "
                                    "CHILDREN UNSELECT LIST-EXTENDED LIST-STATUS");
    int run = 0;
    for (const char *command : {" COPY ", "+FLAGS.SILENT (\\Deleted)", " EXPUNGE "}) {
        SCOPED_TRACE(command);
        m_server.reset();
        makeOffice(LogOn::Exchange, 0, QStringLiteral("-nomove%1").arg(++run));
        if (HasFatalFailure())
            return;
        runOnceThroughADroppingProxy(command);
        if (HasFatalFailure())
            return;
        runAgent();
        runAgent();
        expectEverythingOnce(true);
        QDirIterator it(m_store, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QStringLiteral("/cur/")) || path.contains(QStringLiteral("/new/"))) {
                EXPECT_FALSE(path.section(QLatin1Char(','), -1).contains(QLatin1Char('T'))) << path.toStdString();
            }
        }
        if (HasFailure()) {
            ADD_FAILURE() << agentLog().toStdString();
            return;
        }
    }
}

// A server without UIDPLUS can only expunge every message of a folder marked deleted at once. The
// filing then expunges nothing: what another mail program marked deleted and kept in the Inbox and
// in Sent Items is still there after the run, the originals of the filing's own moves and saves are
// left marked deleted, and the log says so. Every e-mail is filed once all the same.
TEST_F(ImapProcess, WithoutUidplusFilingExpungesNothingAndSaysWhatItLeftMarkedDeleted)
{
    const QString common = QStringLiteral("IMAP4rev1 LITERAL+ SASL-IR LOGIN-REFERRALS ID ENABLE IDLE NAMESPACE CHILDREN "
                                          "UNSELECT LIST-EXTENDED LIST-STATUS");
    int run = 0;
    for (const QString &capabilities : {common + QStringLiteral(" MOVE"), common}) {
        SCOPED_TRACE(capabilities.toStdString());
        m_server.reset();
        m_capabilities = capabilities;
        buildOffice(QStringLiteral("nouidplus%1").arg(++run));
        if (HasFatalFailure())
            return;
        fileIntoTheStore();
        // Another mail program's: marked deleted, not expunged (yet).
        const QDateTime when = QDateTime::currentDateTime().addDays(-1);
        for (const char *folder : {"Inbox", "Sent Items"}) {
            demo::MailMessage m;
            m.from(QStringLiteral("Pat Other"), QStringLiteral("pat@other.example"))
                .to(QStringLiteral("Alex Morgan"), kAddress)
                .subject(QStringLiteral("Kept by another program"))
                .messageId(QStringLiteral("kept-%1@other.example").arg(QLatin1String(folder).left(4)))
                .date(when)
                .body(QStringLiteral("Marked deleted elsewhere."));
            const QString path = m_store + QLatin1Char('/') + QLatin1String(folder);
            const Result<QString> name = demo::MaildirWriter::deliver(path, m.toBytes(), true, when);
            ASSERT_TRUE(name);
            const QDir cur(path + QStringLiteral("/cur"));
            for (const QString &file : cur.entryList(QDir::Files)) {
                if (file.startsWith(name.value())) {
                    ASSERT_TRUE(QFile::rename(cur.filePath(file), cur.filePath(file + QLatin1Char('T'))));
                }
            }
        }
        serve(LogOn::Exchange);
        if (HasFatalFailure())
            return;
        runAgent();
        EXPECT_EQ(foldersHolding("Marked deleted elsewhere."), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Sent Items")}))
            << "another program's deleted mail was expunged";
        EXPECT_TRUE(agentLog().contains(QStringLiteral("left marked deleted in Inbox"))) << agentLog().toStdString();
        EXPECT_TRUE(agentLog().contains(QStringLiteral("it has no UIDPLUS"))) << agentLog().toStdString();
        // Every e-mail filed once, each filed message once in its company's folder (and its
        // originals, marked deleted, where they were).
        const qint64 filed = count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2"));
        EXPECT_GT(filed, 0);
        EXPECT_EQ(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages - 2);
        EXPECT_EQ(count(m_layout.actionFile(), QStringLiteral("SELECT COUNT(*) FROM Action")), filed);
        EXPECT_EQ(filedInStore(), count(m_layout.emailFile(),
                                        QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2 AND InOutID = 1")));
        // A second run finds nothing new and leaves it all as it is.
        const QString again = runAgent();
        EXPECT_FALSE(again.contains(QStringLiteral("messages imported"))) << again.toStdString();
        EXPECT_EQ(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email")), m_messages - 2);
        EXPECT_EQ(foldersHolding("Marked deleted elsewhere."), (QStringList{QStringLiteral("Inbox"), QStringLiteral("Sent Items")}));
        if (HasFailure()) {
            ADD_FAILURE() << agentLog().toStdString();
            return;
        }
    }
}

// The demo mailbox imported and filed from its Maildir store, then served by the office's mail
// server ("Own Exchange Server"): the server's ids differ from the Maildir names, and the mail
// already imported is known by the messages' own identity. No e-mail is stored twice, the e-mails
// and the import's marks take the server's ids, and new mail is imported as ever. Without a mark
// (cleared, as the filer's Delete does) the whole date window is walked, to the same end.
TEST_F(ImapProcess, AMailboxMovedFromItsMaildirStoreToTheServerImportsNoMessageTwice)
{
    for (const bool clearMarks : {false, true}) {
        SCOPED_TRACE(clearMarks ? "marks cleared" : "marks carried over");
        m_server.reset();
        buildOffice(clearMarks ? QStringLiteral("moved-nomarks") : QStringLiteral("moved"));
        if (HasFatalFailure())
            return;
        const QString maildir = runAgent();
        EXPECT_TRUE(maildir.contains(QStringLiteral("12 messages imported"))) << maildir.toStdString();
        const qint64 rows = count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email"));
        ASSERT_EQ(rows, 12);
        const qint64 actions = count(m_layout.actionFile(), QStringLiteral("SELECT COUNT(*) FROM Action"));
        if (clearMarks)
            exec(m_layout.emailFile(), QStringLiteral("UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = NULL, "
                                                      "LastImportedMsgEntryID_SentItems = NULL"));

        serve(LogOn::Exchange);
        if (HasFatalFailure())
            return;
        const QString served = runAgent();
        EXPECT_FALSE(served.contains(QStringLiteral("messages imported"))) << served.toStdString() << agentLog().toStdString();
        EXPECT_EQ(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email")), rows);
        EXPECT_EQ(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM (SELECT EmailSubject, InOutID FROM Email "
                                                              "GROUP BY EmailSubject, InOutID, ContactEmailAddress, EmailSentDateTime "
                                                              "HAVING COUNT(*) > 1)")),
                  0);
        EXPECT_EQ(count(m_layout.actionFile(), QStringLiteral("SELECT COUNT(*) FROM Action")), actions) << agentLog().toStdString();
        EXPECT_EQ(countMessages(), m_messages) << "a message went";
        // The marks now name the server's messages.
        {
            Result<Database> db = Database::open(m_layout.emailFile());
            ASSERT_TRUE(db);
            const Result<QVariant> inboxMark =
                db.value().queryValue(QStringLiteral("SELECT LastImportedMsgEntryID_Inbox FROM zmtMailbox WHERE MailboxID = 1"));
            ASSERT_TRUE(inboxMark);
            EXPECT_FALSE(mail::ImapEntryId::parse(inboxMark.value().toString()).key.isEmpty()) << inboxMark.value().toString().toStdString();
        }

        // New mail comes in once.
        deliverFromTom(QStringLiteral("After the move"), QStringLiteral("after-move@northgate-dev.example"),
                       QStringLiteral("Sent once the mailbox was on the server."), QDateTime::currentDateTime().addSecs(-600));
        if (HasFatalFailure())
            return;
        m_server->handOver();
        const QString later = runAgent();
        EXPECT_TRUE(later.contains(QStringLiteral("1 messages imported"))) << later.toStdString() << agentLog().toStdString();
        EXPECT_EQ(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email")), rows + 1);
        EXPECT_EQ(count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject = 'After the move'")), 1);
        if (HasFailure()) {
            ADD_FAILURE() << agentLog().toStdString();
            return;
        }
    }
}

// Two messages with one header block and two texts (a sender that gives all its mail one
// Message-ID): the first imported from the Maildir store, the second delivered after it, and then
// the mailbox moved to the server. Each text is stored once, in a row of its own whose file holds
// it, whether the second came before or after the first in the folder, and also when the first
// was filed away before the move.
TEST_F(ImapProcess, TwinsWithOneHeaderAcrossAMoveToTheServerAreEachStoredOnce)
{
    struct Case {
        const char *name;
        int secondDeliveredAfter; // seconds after the first; before it when negative
        bool firstFiled;
    };
    const Case cases[] = {
        {"the second is the newer", 60, false},
        {"the second is the older", -60, false},
        {"the first was filed before the move", 60, true},
    };
    const QString north = QStringLiteral("Northgate Developments");
    int office = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.reset();
        buildOffice(QStringLiteral("twins") + QString::number(++office));
        if (HasFatalFailure())
            return;
        fileIntoTheStore();
        const QDateTime when = QDateTime::currentDateTime().addSecs(-3600);
        deliverNightlyBuilds({"text A"}, when);
        if (HasFatalFailure())
            return;
        runAgent();
        const QString email = m_layout.emailFile();
        const qint64 rows = count(email, QStringLiteral("SELECT COUNT(*) FROM Email"));
        ASSERT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE BodyText LIKE '%text A%'")), 1) << agentLog().toStdString();
        if (c.firstFiled) {
            allocate(QStringLiteral("text A"), north);
            if (HasFatalFailure())
                return;
            runAgent();
            ASSERT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE BodyText LIKE '%text A%' AND FiledStatusID = 2")), 1)
                << agentLog().toStdString();
            ASSERT_EQ(foldersHolding("text A"), QStringList{QStringLiteral("Inbox/Client/") + north});
        }
        deliverNightlyBuilds({"text B"}, when, when.addSecs(c.secondDeliveredAfter));
        if (HasFatalFailure())
            return;

        serve(LogOn::Exchange);
        if (HasFatalFailure())
            return;
        const QString served = runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
        const auto log = [&] { return served.toStdString() + agentLog().toStdString(); };
        EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email")), rows + 1) << log();
        EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), rows + 1);
        for (const char *text : {"text A", "text B"}) {
            SCOPED_TRACE(text);
            Result<Database> db = Database::open(email);
            ASSERT_TRUE(db);
            const Result<QList<QVariantMap>> found = db.value().query(
                QStringLiteral("SELECT EmailDocPath || EmailDocFileName AS Path, FiledStatusID FROM Email WHERE BodyText LIKE ?"),
                {QStringLiteral("%%1%").arg(QLatin1String(text))});
            ASSERT_TRUE(found);
            EXPECT_EQ(found.value().size(), 1) << log();
            if (found.value().size() != 1)
                continue;
            const QByteArray held = contentOf(found.value().first().value(QStringLiteral("Path")).toString());
            EXPECT_TRUE(held.contains(text)) << held.constData();
            EXPECT_EQ(found.value().first().value(QStringLiteral("FiledStatusID")).toInt() == 2,
                      c.firstFiled && QByteArray(text) == "text A");
        }
        EXPECT_EQ(countMessages(), m_messages) << "a message went";

        // A second run finds nothing to add or change.
        const QString before = snapshot();
        runAgent(QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"));
        EXPECT_EQ(snapshot(), before);
        if (HasFailure())
            return;
    }
}

// One message delivered twice, byte for byte (one header, one text), both imported from the Maildir
// store, and then the mailbox moved to the server: each e-mail keeps a row of its own, which takes
// the id of one of the two messages there, nothing is imported again, and a second run finds
// nothing to add or change.
TEST_F(ImapProcess, TwinsDeliveredByteForByteAcrossAMoveToTheServerEachKeepARowOfTheirOwn)
{
    buildOffice(QStringLiteral("byte-twins"));
    if (HasFatalFailure())
        return;
    fileIntoTheStore();
    deliverNightlyBuilds({"the very same text", "the very same text"}, QDateTime::currentDateTime().addSecs(-3600));
    if (HasFatalFailure())
        return;
    runAgent();
    const QString email = m_layout.emailFile();
    const qint64 rows = count(email, QStringLiteral("SELECT COUNT(*) FROM Email"));
    const auto twinIds = [&] {
        QStringList ids;
        Result<Database> db = Database::open(email);
        EXPECT_TRUE(db);
        if (!db)
            return ids;
        const Result<QList<QVariantMap>> found = db.value().query(
            QStringLiteral("SELECT OutlookMsgUniqueID FROM Email WHERE BodyText LIKE '%the very same text%' ORDER BY EmailID"));
        EXPECT_TRUE(found);
        for (const QVariantMap &row : found.valueOr(QList<QVariantMap>()))
            ids << row.value(QStringLiteral("OutlookMsgUniqueID")).toString();
        return ids;
    };
    const QStringList before = twinIds();
    ASSERT_EQ(before.size(), 2) << agentLog().toStdString();
    ASSERT_NE(before.at(0), before.at(1));

    serve(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    const QString served = runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
    const auto log = [&] { return served.toStdString() + agentLog().toStdString(); };
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(*) FROM Email")), rows) << log();
    EXPECT_EQ(count(email, QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), rows);
    const QStringList after = twinIds();
    ASSERT_EQ(after.size(), 2) << log();
    EXPECT_NE(after.at(0), after.at(1));
    for (const QString &id : after)
        EXPECT_TRUE(mail::ImapEntryId::parse(id).placed()) << "a twin kept the id it had in the Maildir store: " << id.toStdString();
    EXPECT_EQ(countMessages(), m_messages) << "a message went";

    const QString settled = snapshot();
    runAgent(QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"));
    EXPECT_EQ(snapshot(), settled);
}

// A store the Maildir layer wrote, filed by the personal-folder log-on, served as it stands with the
// recipe of the README: every folder can be opened and holds the same messages.
TEST_F(ImapProcess, TheServerServesEveryFolderOfAStoreTheMaildirLayerWrote)
{
    buildOffice(QStringLiteral("maildir"));
    if (HasFatalFailure())
        return;
    fileIntoTheStore();
    runAgent();
    const QHash<QString, int> onDisk = messagesByFolder();
    ASSERT_GT(onDisk.value(QStringLiteral("Inbox/Client/Northgate Developments")), 0);

    DovecotTestServer::Options options;
    options.user = kStore;
    options.password = kPassword;
    options.mailRoot = m_store;
    m_server = std::make_unique<DovecotTestServer>(options);
    QString error;
    ASSERT_TRUE(m_server->start(&error)) << error.toStdString();

    mail::Session local;
    ASSERT_TRUE(local.logonPstStore(m_store));
    mail::Session served;
    ASSERT_TRUE(served.logonExchangeMailbox(kStore, m_server->server(), kPassword));
    QList<std::pair<mail::Folder, mail::Folder>> pending{
        {local.stores().defaultStore().value().ipmRootFolder(), served.stores().defaultStore().value().ipmRootFolder()}};
    int folders = 0;
    while (!pending.isEmpty()) {
        const auto [mine, theirs] = pending.takeLast();
        const Result<QList<mail::Folder>> children = mine.folders();
        ASSERT_TRUE(children);
        for (const mail::Folder &child : children.value()) {
            SCOPED_TRACE(child.path().join(QLatin1Char('/')).toStdString());
            const Result<mail::Folder> twin = theirs.folder(child.name());
            ASSERT_TRUE(twin) << twin.errorText().toStdString();
            const Result<mail::Items> expected = child.items();
            const Result<mail::Items> got = twin.value().items();
            ASSERT_TRUE(expected && got) << got.errorText().toStdString();
            EXPECT_EQ(got.value().count(), expected.value().count());
            QStringList subjects;
            QStringList servedSubjects;
            for (const mail::Message &m : expected.value())
                subjects << m.subject();
            for (const mail::Message &m : got.value())
                servedSubjects << m.subject();
            subjects.sort();
            servedSubjects.sort();
            EXPECT_EQ(servedSubjects, subjects);
            pending.append({child, twin.value()});
            ++folders;
        }
    }
    EXPECT_GE(folders, 5);
}

// Filing over a mail server asks each question of a message once in each step: per e-mail filed,
// the message is found when its filing starts, found again by the save that flags it (after the
// document step) and by the move (after the save), and its text is read once; the save puts the
// flagged text in beside the old one after looking for one a save cut short left, then removes the
// old one; the move is one command.
TEST_F(ImapProcess, FilingAnEmailSendsEachCommandItNeedsOnce)
{
    makeOffice(LogOn::Exchange, 100);
    if (HasFatalFailure())
        return;
    runAgent(QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1"));
    putProxyBetween();
    if (HasFatalFailure())
        return;
    runAgent(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    expectEverythingOnce(true);
    const qint64 filed = count(m_layout.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2"));
    ASSERT_GT(filed, 100);
    const struct {
        const char *command;
        qint64 perEmail;
    } expected[] = {
        {"BODY.PEEK[HEADER]", 3}, {"BODY.PEEK[]", 1}, {"UID SEARCH", 1}, {"APPEND", 1},
        {"UID STORE", 1},         {"EXPUNGE", 1},     {"UID MOVE", 1},
    };
    for (const auto &e : expected) {
        // A few more for the run itself, never one more per e-mail.
        const int sent = m_proxy->linesHolding(e.command);
        EXPECT_GE(sent, e.perEmail * filed) << e.command;
        EXPECT_LE(sent, e.perEmail * filed + 5) << e.command << " sent " << sent << " times for " << filed << " e-mails filed";
    }
}

} // namespace
} // namespace zym::test
