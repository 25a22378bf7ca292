// Tests of the IMAP store's bounds: behind a proxy that stalls, answers with wrong tags, floods and trickles each call ends, the connection is dropped and opened again once, and the run's end holds; a large message and a large folder are read a piece and a page at a time.
#include "platform/mail/Items.h"
#include "platform/mail/MailServerLimits.h"
#include "platform/mail/Session.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/imap/DovecotTestServer.h"
#include "tests/support/imap/ImapFaultProxy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace zym::mail::test {
namespace {

using zym::test::DovecotTestServer;
using zym::test::ImapFaultProxy;
using zym::test::TempFolder;

const QString kUser = QStringLiteral("alex");
const QString kPassword = QStringLiteral("Pa55-word!");

// Kilobytes of /proc/self/status's field ("VmRSS", "VmHWM").
qint64 memoryKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field) + ':'))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Sets the peak of the process's resident memory back to what it holds now; false where the
// system does not allow it.
bool resetMemoryPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// A limit of the store that a case does not test: one a busy machine never reaches.
constexpr int kLongMsecs = 10 * 60 * 1000;

class ImapFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DovecotTestServer::available())
            GTEST_SKIP() << "Dovecot is not installed";
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
        m_server = std::make_unique<DovecotTestServer>();
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
        const QDateTime received(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
        deliver(m_server->mailRoot() + QStringLiteral("/Inbox"), simpleMessage(QStringLiteral("Still here")), true, received);
        m_server->handOver();
        m_proxy = std::make_unique<ImapFaultProxy>(m_server->host(), m_server->port());
        ASSERT_TRUE(m_proxy->start(&error)) << error.toStdString();
    }
    void TearDown() override
    {
        MailServerLimits::setCurrent(MailServerLimits());
        m_proxy.reset();
        m_server.reset();
        if (m_previousCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_previousCache);
    }

    // The store's own limits for the connections made from now on: each answer within answerMsecs,
    // and nothing past runEndMsecs from now. A fault the store does not catch still ends the case,
    // late and with another error.
    static void limits(int answerMsecs, int runEndMsecs = kLongMsecs)
    {
        MailServerLimits limits;
        limits.answerMsecs = answerMsecs;
        limits.runEnd = QDeadlineTimer(runEndMsecs);
        MailServerLimits::setCurrent(limits);
    }
    std::unique_ptr<Session> logon()
    {
        auto session = std::make_unique<Session>();
        const Status in = session->logonExchangeMailbox(kUser, m_proxy->server(), kPassword);
        EXPECT_TRUE(in) << in.errorText().toStdString();
        return session;
    }
    static Folder inbox(const Session &session)
    {
        Result<Folder> folder = session.stores().defaultStore().value().ipmRootFolder().folder(QStringLiteral("Inbox"));
        EXPECT_TRUE(folder) << folder.errorText().toStdString();
        return folder ? folder.value() : Folder();
    }

    TempFolder m_cache;
    QByteArray m_previousCache;
    std::unique_ptr<DovecotTestServer> m_server;
    std::unique_ptr<ImapFaultProxy> m_proxy;
};

struct FaultCase {
    const char *name;
    ImapFaultProxy::Fault fault;
    const char *why; // what the error says
    // The store's answer time-out: short where the fault is a server that is too slow, long where
    // only a bound on what the store keeps can end the answer.
    int answerMsecs;
};

class ImapFaultCases : public ImapFaultTest, public ::testing::WithParamInterface<FaultCase> {};

// The listing's FETCH goes wrong: the call fails and says why, on the first connection and on the
// one opened again for it; with the server sane again the next call works on a third.
TEST_P(ImapFaultCases, AServerThatMisbehavesIsDroppedAndTheNextCallWorksOnANewConnection)
{
    const FaultCase &c = GetParam();
    limits(c.answerMsecs);
    auto session = logon();
    const Folder folder = inbox(*session);
    ASSERT_EQ(m_proxy->connections(), 1);

    ImapFaultProxy::Plan plan;
    plan.fault = c.fault;
    plan.trigger = "FETCH";
    plan.tricklePauseMsecs = 300;
    m_proxy->setPlan(plan);
    const Result<Items> spoilt = folder.items();
    ASSERT_FALSE(spoilt);
    EXPECT_TRUE(spoilt.errorText().contains(QLatin1String(c.why))) << spoilt.errorText().toStdString();
    // Given up, opened again once for the listing (which only reads), given up again.
    EXPECT_EQ(m_proxy->connections(), 2);
    EXPECT_EQ(m_proxy->spoiltConnections(), 2);
    // What the proxy made up went no further than a bounded read of it.
    EXPECT_LT(m_proxy->madeUpBytes(), 64LL * 1024 * 1024);

    m_proxy->setPlan({});
    const Result<Items> again = folder.items();
    ASSERT_TRUE(again) << again.errorText().toStdString();
    EXPECT_EQ(again.value().count(), 1);
    EXPECT_EQ(again.value().item(1).value().subject(), QStringLiteral("Still here"));
    EXPECT_EQ(m_proxy->connections(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ImapFaultCases,
    ::testing::Values(FaultCase{"Stall", ImapFaultProxy::Fault::Stall, "no answer within 1 seconds", 1000},
                      FaultCase{"WrongTags", ImapFaultProxy::Fault::WrongTags, "answered with the tag \"W9Z", kLongMsecs},
                      FaultCase{"EndlessLine", ImapFaultProxy::Fault::EndlessLine, "a line of its answer is longer than 1048576 bytes",
                                kLongMsecs},
                      FaultCase{"ContinuationFlood", ImapFaultProxy::Fault::ContinuationFlood,
                                "asked for more of a command that was sent whole", kLongMsecs},
                      FaultCase{"UntaggedFlood", ImapFaultProxy::Fault::UntaggedFlood,
                                "its answer is larger than the", kLongMsecs},
                      FaultCase{"Trickle", ImapFaultProxy::Fault::Trickle, "no answer within 1 seconds", 1000},
                      FaultCase{"HugeLiteral", ImapFaultProxy::Fault::HugeLiteral,
                                "announced 2000000000 bytes where the command can need at most", kLongMsecs}),
    [](const ::testing::TestParamInfo<FaultCase> &param) { return std::string(param.param.name); });

// A server that stalls where the answer time-out is long: the run's end stops the wait, and after
// it every call fails at once without reaching the server.
TEST_F(ImapFaultTest, TheRunsEndStopsEveryWaitAndEveryLaterCall)
{
    limits(kLongMsecs);
    auto session = logon();
    const Folder folder = inbox(*session);
    // The run's end is near only once the session is open: a busy machine may take its time to
    // log on, and the stalled listing waits for the end whenever it comes.
    limits(kLongMsecs, 2000);
    ImapFaultProxy::Plan plan;
    plan.fault = ImapFaultProxy::Fault::Stall;
    plan.trigger = "FETCH";
    m_proxy->setPlan(plan);

    const Result<Items> stalled = folder.items();
    ASSERT_FALSE(stalled);
    EXPECT_TRUE(stalled.errorText().contains(QLatin1String("time limit has passed"))) << stalled.errorText().toStdString();
    const int connections = m_proxy->connections();

    m_proxy->setPlan({});
    const Result<Items> after = folder.items();
    ASSERT_FALSE(after);
    EXPECT_TRUE(after.errorText().contains(QLatin1String("time limit has passed"))) << after.errorText().toStdString();
    EXPECT_EQ(m_proxy->connections(), connections);
}

// A message of 79 MB (an attachment of random bytes), written into the Inbox a line at a time with
// the CR LF line ends the server gives: it is listed, saved and opened through its file, byte for
// byte the server's text, and the process never holds it whole.
TEST_F(ImapFaultTest, ALargeMessageArrivesByteExactAPieceAtATime)
{
    const QString path = m_server->mailRoot() + QStringLiteral("/Inbox/cur/1772442000.M1P1.large:2,S");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("From: Pat Lee <pat@example.com>\r\nTo: Alex Morgan <alex@example.com>\r\nSubject: Survey scans\r\n"
                   "Message-ID: <large@example.com>\r\nDate: Mon, 2 Mar 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\nScans attached."
                   "\r\n--b1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment; filename=\"scans.bin\"\r\n\r\n");
        QRandomGenerator random(41);
        QByteArray raw(57 * 1000, Qt::Uninitialized);
        for (int block = 0; block < 1050; ++block) {
            random.fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
            const QByteArray encoded = raw.toBase64();
            for (qsizetype at = 0; at < encoded.size(); at += 76)
                file.write(encoded.mid(at, 76) + "\r\n");
        }
        file.write("--b1--\r\n");
        ASSERT_GT(file.size(), 79LL * 1000 * 1000);
    }
    m_server->handOver();
    limits(kLongMsecs);
    auto session = logon();
    const Result<Items> items = inbox(*session).items();
    ASSERT_TRUE(items) << items.errorText().toStdString();
    ASSERT_EQ(items.value().count(), 2);
    const Message large = items.value().item(items.value().count()).value();
    ASSERT_EQ(large.subject(), QStringLiteral("Survey scans"));

    const bool measured = resetMemoryPeak();
    const qint64 before = memoryKilobytes("VmRSS");
    const QString saved = m_cache.path() + QStringLiteral("/saved.eml");
    const Status written = large.saveAs(saved);
    ASSERT_TRUE(written) << written.errorText().toStdString();
    EXPECT_EQ(QFileInfo(saved).size(), QFileInfo(path).size());
    EXPECT_EQ(fileDigest(saved), fileDigest(path));
    const Result<int> opened = large.openFile();
    ASSERT_TRUE(opened) << opened.errorText().toStdString();
    QFile read;
    ASSERT_TRUE(read.open(opened.value(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    ASSERT_TRUE(hash.addData(&read));
    EXPECT_EQ(hash.result(), fileDigest(path));
    if (measured) {
        EXPECT_LT(memoryKilobytes("VmHWM") - before, 32 * 1024) << "peak above the memory before, in KB";
    }
}

// A folder of more messages than a page of header blocks is listed whole, in delivery order, each
// message once, also when the server tells of an expunge between two pages (the message numbers
// have moved: the listing starts again).
TEST_F(ImapFaultTest, AFolderIsListedAPageAtATime)
{
    const QDateTime start(QDate(2026, 3, 3), QTime(8, 0), QTimeZone::utc());
    for (int i = 0; i < 250; ++i) {
        demo::MailMessage m = simpleMessage(QStringLiteral("Note %1").arg(i + 1));
        m.messageId(QStringLiteral("note-%1@example.com").arg(i + 1));
        deliver(m_server->mailRoot() + QStringLiteral("/Inbox"), m, true, start.addSecs(60 * i));
    }
    m_server->handOver();
    auto session = logon();
    for (const bool expunge : {false, true}) {
        SCOPED_TRACE(expunge ? "an expunge told between two pages" : "nothing moves");
        if (expunge) {
            ImapFaultProxy::Plan plan;
            plan.fault = ImapFaultProxy::Fault::FakeExpunge;
            plan.trigger = " FETCH 101:";
            m_proxy->setPlan(plan);
        }
        const Result<Items> items = inbox(*session).items();
        ASSERT_TRUE(items) << items.errorText().toStdString();
        EXPECT_EQ(m_proxy->spoiltConnections(), expunge ? 1 : 0);
        ASSERT_EQ(items.value().count(), 251);
        QSet<QString> ids;
        for (qsizetype i = 2; i <= items.value().count(); ++i) {
            const Message m = items.value().item(i).value();
            EXPECT_EQ(m.subject(), QStringLiteral("Note %1").arg(i - 1));
            ids.insert(m.entryId());
        }
        EXPECT_EQ(ids.size(), 250);
    }
}

} // namespace
} // namespace zym::mail::test
