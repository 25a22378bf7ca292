// Tests of the agent program importing and filing the demo mailbox through the server log-on modes, with Dovecot on 127.0.0.1 serving its Maildir.
#include "demo/MailMessage.h"
#include "demo/MaildirWriter.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/mail/Items.h"
#include "platform/mail/Session.h"
#include "platform/process/LoginName.h"
#include "platform/secrets/SecretStore.h"
#include "tests/support/TestSupport.h"
#include "platform/ini/IniFile.h"
#include "tests/support/imap/DovecotTestServer.h"
#include "tests/support/imap/ImapFaultProxy.h"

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

#include <functional>

namespace zym::test {
namespace {

const QString kPassword = QStringLiteral("Mailb0x-pw!");
const QString kStore = QStringLiteral("alex.morgan");
const QString kAddress = QStringLiteral("alex.morgan@harbourvale.example");

enum class LogOn { Exchange, Hosted };

class ImapProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DovecotTestServer::available())
            GTEST_SKIP() << "Dovecot is not installed";
    }

    // The demo office, filing mail in the mail store into a folder per group and company below the
    // Inbox, with its mailbox reached through the given log-on mode and a Dovecot serving its Maildir.
    void makeOffice(LogOn mode, int extraMessages = 0)
    {
        buildOffice(mode == LogOn::Exchange ? QStringLiteral("exchange") : QStringLiteral("hosted"));
        if (HasFatalFailure())
            return;
        exec(m_layout.mainFile(), QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES ('FileToOutlookPrivateFolderYN', '-1')"));
        exec(m_layout.mainFile(), QStringLiteral("UPDATE zmtGroup SET FileToOutlookYN = 1"));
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
        m_messages = countMessages();

        DovecotTestServer::Options options;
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
    void buildOffice(const QString &name)
    {
        m_root = m_tmp.path() + QLatin1Char('/') + name;
        const Result<QString> login = processLoginName();
        ASSERT_TRUE(login);
        ASSERT_TRUE(demo::buildDemoOffice(m_root, login.value(), QDateTime::currentDateTime()).ok());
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

    void startAgent(QProcess &process)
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
        process.start(m_agent, {QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")});
        ASSERT_TRUE(process.waitForStarted(30000));
    }
    QString runAgent(int *exitCode = nullptr)
    {
        QProcess process;
        startAgent(process);
        EXPECT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        if (exitCode)
            *exitCode = process.exitCode();
        return QString::fromUtf8(process.readAll());
    }
    // The agent reaches its mail server through a proxy in front of the Dovecot.
    void putProxyBetween()
    {
        m_proxy = std::make_unique<ImapFaultProxy>(m_server->host(), m_server->port());
        QString error;
        ASSERT_TRUE(m_proxy->start(&error)) << error.toStdString();
        exec(m_layout.mainFile(), QStringLiteral("UPDATE Param SET ParamValue = ? WHERE ParamName = 'ExchangeServerName'"),
             {m_proxy->server()});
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

    TempFolder m_tmp;
    QString m_root;
    demo::OfficeLayout m_layout;
    QString m_agent;
    QString m_store;
    int m_messages = 0;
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
    makeOffice(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    putProxyBetween();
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
        const QString output = runAgent(&exitCode);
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

// A server that stalls where the answer time-out is long: the run stops at its time limit with a
// failure status and the mailbox free for the next run.
TEST_F(ImapProcess, AStalledServerEndsTheRunAtItsTimeLimit)
{
    makeOffice(LogOn::Exchange);
    if (HasFatalFailure())
        return;
    putProxyBetween();
    if (HasFatalFailure())
        return;
    setAgentSetting(QStringLiteral("MailServerTimeoutSecs"), QStringLiteral("600"));
    setAgentSetting(QStringLiteral("RunTimeLimitSecs"), QStringLiteral("3"));
    ImapFaultProxy::Plan plan;
    plan.fault = ImapFaultProxy::Fault::Stall;
    plan.trigger = "FETCH";
    m_proxy->setPlan(plan);
    int exitCode = 0;
    const QString output = runAgent(&exitCode);
    EXPECT_EQ(exitCode, 1) << output.toStdString();
    EXPECT_TRUE(agentLog().contains(QLatin1String("time limit of 3 seconds"))) << agentLog().toStdString();
    EXPECT_FALSE(QFileInfo::exists(lockFile()));

    m_proxy->setPlan({});
    setAgentSetting(QStringLiteral("RunTimeLimitSecs"), QStringLiteral("600"));
    const QString clean = runAgent(&exitCode);
    EXPECT_EQ(exitCode, 0) << clean.toStdString();
    EXPECT_TRUE(clean.contains(QStringLiteral("12 messages imported"))) << clean.toStdString();
}

// A store the Maildir layer wrote, filed by the personal-folder log-on, served as it stands with the
// recipe of the README: every folder can be opened and holds the same messages.
TEST_F(ImapProcess, TheServerServesEveryFolderOfAStoreTheMaildirLayerWrote)
{
    buildOffice(QStringLiteral("maildir"));
    if (HasFatalFailure())
        return;
    exec(m_layout.mainFile(), QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES ('FileToOutlookPrivateFolderYN', '-1')"));
    exec(m_layout.mainFile(), QStringLiteral("UPDATE zmtGroup SET FileToOutlookYN = 1"));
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

} // namespace
} // namespace zym::test
