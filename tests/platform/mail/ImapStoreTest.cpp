// Tests of the IMAP store against a real Dovecot on 127.0.0.1: log-on, TLS, folders, listings, lookup by id, moves, saves, folder state.
#include "platform/mail/FolderContents.h"
#include "platform/mail/ImapConnection.h"
#include "platform/mail/ImapEntryId.h"
#include "platform/mail/Items.h"
#include "platform/mail/MailError.h"
#include "platform/mail/RawHeaders.h"
#include "platform/mail/Session.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/imap/DovecotTestServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace zym::mail::test {
namespace {

using zym::test::DovecotTestServer;
using zym::test::TempFolder;

const QString kUser = QStringLiteral("alex");
const QString kPassword = QStringLiteral("Pa55-word!");

// In UTC, so that expected times do not depend on the time zone of the computer the tests run on.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 0), QTimeZone::utc());
}

// With an empty messageId the setter is not called; the tests use this for messages that are to
// have no Message-ID.
demo::MailMessage message(const QString &subject, const QString &messageId)
{
    demo::MailMessage m = simpleMessage(subject);
    if (!messageId.isEmpty())
        m.messageId(messageId);
    return m;
}

// Each test starts a server of its own with startServer, which has to come first because m_server
// is null until then. The server's Maildir lies on the local disk, so a test can put, move and
// inspect files there without the store, as another mail program would. What the store asked of
// the server is read from the server's log.
class ImapStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!DovecotTestServer::available())
            GTEST_SKIP() << "Dovecot is not installed";
        // The folder states the store keeps between runs go to the test's own cache folder.
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    }
    // Google Test calls this even when SetUp has skipped the test. The variable was not saved
    // then, and without this check the null value would unset the caller's own XDG_CACHE_HOME.
    void TearDown() override
    {
        if (!DovecotTestServer::available())
            return;
        // A null value means that the variable did not exist, which is not the same as an empty
        // one, so it is removed again instead of being set to nothing.
        if (m_previousCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_previousCache);
    }

    // The ASSERT ends only this helper, not the test that calls it. Tests that start servers in a
    // loop therefore look at HasFatalFailure afterwards.
    void startServer(DovecotTestServer::Options options = {})
    {
        m_server = std::make_unique<DovecotTestServer>(std::move(options));
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
    }
    QString folderPath(const QString &folder) const { return m_server->mailRoot() + QLatin1Char('/') + folder; }
    // Writes the message straight into the Maildir, past the server, and then hands the files
    // over. Tests that call deliver for several messages finish with one handOver, their own or
    // the one in here. The returned name is the start of the file name; the flag letters behind it
    // can change.
    QString put(const QString &folder, const demo::MailMessage &m, bool seen, const QDateTime &received)
    {
        const QString name = deliver(folderPath(folder), m, seen, received);
        m_server->handOver();
        return name;
    }
    // EXPECT, because a function that returns a value cannot use ASSERT. After a refused log-on
    // the session is returned all the same, and the server's log is in the failure message.
    std::unique_ptr<Session> logon()
    {
        auto session = std::make_unique<Session>();
        const Status in = session->logonExchangeMailbox(kUser, m_server->server(), kPassword);
        EXPECT_TRUE(in) << in.errorText().toStdString() << m_server->log().toStdString();
        return session;
    }
    // Walks down from the root one name at a time. A name that is missing fails the test and gives
    // an empty Folder, since ASSERT cannot be used in a function with a result.
    Folder folder(const Session &session, const QStringList &path)
    {
        Folder at = session.stores().defaultStore().value().ipmRootFolder();
        for (const QString &name : path) {
            Result<Folder> next = at.folder(name);
            EXPECT_TRUE(next) << next.errorText().toStdString();
            if (!next)
                return {};
            at = next.value();
        }
        return at;
    }
    // The lines of the server's log that match, once there are at least count of them, or all there
    // are when the wait ends: Dovecot's processes write their lines after they have answered.
    QStringList logLines(const QRegularExpression &match, qsizetype count)
    {
        // The three minutes matter only when something is wrong: the loop returns as soon as
        // enough lines are there and looks again every 20 ms. The caller has to check the number
        // of lines, as a timeout returns what was found so far.
        const QDeadlineTimer deadline(180000);
        for (;;) {
            const QStringList lines = m_server->log().split(QLatin1Char('\n')).filter(match);
            if (lines.size() >= count || deadline.hasExpired())
                return lines;
            QThread::msleep(20);
        }
    }
    // The counts Dovecot logs when a session ends: headers and bodies it was asked for.
    QString logoutLine(int sessions)
    {
        const QStringList lines = logLines(QRegularExpression(QStringLiteral("Disconnected: Logged out")), sessions);
        return lines.size() >= sessions ? lines.at(sessions - 1) : QString();
    }

    // Sessions of one test share this cache, so a later session can use what an earlier one left;
    // another test starts with an empty one.
    TempFolder m_cache;
    QByteArray m_previousCache;
    std::unique_ptr<DovecotTestServer> m_server;
};

TEST_F(ImapStoreTest, BothServerLogOnsOpenTheMailboxAsOneStore)
{
    startServer();
    Session exchange;
    ASSERT_TRUE(exchange.logonExchangeMailbox(kUser, m_server->server(), kPassword)) << m_server->log().toStdString();
    EXPECT_TRUE(exchange.loggedOn());
    ASSERT_EQ(exchange.stores().count(), 1);
    const Store store = exchange.stores().defaultStore().value();
    EXPECT_EQ(store.name(), kUser);
    EXPECT_EQ(store.kind(), StoreKind::PrimaryMailbox);
    // Stores are looked up by name in any letter case, and the result keeps its own spelling.
    EXPECT_EQ(exchange.stores().item(QStringLiteral("ALEX")).value().name(), kUser);
    EXPECT_EQ(exchange.exchangeMailboxServerName(), m_server->server());
    Result<QList<Folder>> top = store.ipmRootFolder().folders();
    ASSERT_TRUE(top) << top.errorText().toStdString();
    QStringList names;
    for (const Folder &f : top.value())
        names << f.name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Inbox"), QStringLiteral("Sent Items")}));

    // The hosted log-on takes the address apart from the user name. The store is named after the
    // address, while the server is still logged on to as kUser.
    Session hosted;
    ASSERT_TRUE(hosted.logonHostedExchangeMailbox(QStringLiteral("alex@office.example"), kUser, kPassword, m_server->server()));
    EXPECT_EQ(hosted.stores().defaultStore().value().name(), QStringLiteral("alex@office.example"));
    EXPECT_TRUE(hosted.stores().defaultStore().value().ipmRootFolder().folder(QStringLiteral("Inbox")));
}

TEST_F(ImapStoreTest, RefusedLogOnsSayWhyWithoutThePassword)
{
    startServer();
    // Every row uses this one password, so a single check of the error text shows that it does not
    // leak, whichever way the log-on fails.
    const QString wrong = QStringLiteral("Not-the-Pa55");
    struct Case {
        const char *label;
        QString server;
        QString user;
        QString password;
        const char *says;
    };
    // A wrong password and an unknown user are expected to read alike. The port 1 row has to name
    // the address, so that a user can see a mistyped server setting.
    const Case cases[] = {
        {"wrong password", m_server->server(), kUser, wrong, "Authentication failed"},
        {"unknown user", m_server->server(), QStringLiteral("nobody-here"), wrong, "Authentication failed"},
        {"no server", QString(), kUser, wrong, "No mail server is given"},
        {"nothing listens", QStringLiteral("127.0.0.1:1"), kUser, wrong, "127.0.0.1:1"},
        {"no user", m_server->server(), QString(), wrong, "no user name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        Session session;
        // The session first has a working local store. A refused log-on has to leave it with none:
        // no stores and not logged on, rather than quietly still showing the earlier mailbox.
        ASSERT_TRUE(session.logonPstStore(m_server->mailRoot()));
        const Status in = session.logonExchangeMailbox(c.user, c.server, c.password);
        ASSERT_FALSE(in);
        EXPECT_EQ(mailError(in.error()), MailError::LogonFailed);
        EXPECT_TRUE(in.errorText().contains(QLatin1String(c.says))) << in.errorText().toStdString();
        EXPECT_FALSE(in.errorText().contains(wrong));
        EXPECT_FALSE(session.loggedOn());
        EXPECT_TRUE(session.stores().isEmpty());
    }
}

TEST_F(ImapStoreTest, TlsIsUsedWhereOfferedAndTheServerMustBeTrusted)
{
    DovecotTestServer::Options options;
    options.tls = true;
    startServer(options);

    // A certificate nobody vouches for is refused.
    Session untrusted;
    // The test server's certificate is not among the known authorities yet, so this log-on has to
    // fail while TLS is being set up, and the text has to say that the certificate is the reason.
    const Status refused = untrusted.logonExchangeMailbox(kUser, m_server->server(), kPassword);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.errorText().contains(QLatin1String("certificate"), Qt::CaseInsensitive)) << refused.errorText().toStdString();

    // The default configuration belongs to the whole process, so it is put back below; otherwise
    // later tests would accept this certificate too. The block in between uses EXPECT alone: an
    // ASSERT there would return before the old setting is restored.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(QSslCertificate::fromPath(m_server->certificateFile()));
    QSslConfiguration::setDefaultConfiguration(trusting);

    {
        // The plain port, switched to TLS with STARTTLS: the server takes no password before.
        Session session;
        const Status in = session.logonExchangeMailbox(kUser, m_server->server(), kPassword);
        EXPECT_TRUE(in) << in.errorText().toStdString() << m_server->log().toStdString();
        EXPECT_TRUE(session.stores().defaultStore().value().ipmRootFolder().folder(QStringLiteral("Inbox")));

        // TLS from the first byte, as on port 993.
        ImapConnection direct;
        // Filled in by hand because ImapEndpoint::parse ties implicit TLS to port 993, and the
        // test server listens for TLS on a port of its own.
        ImapEndpoint endpoint;
        endpoint.host = m_server->host();
        endpoint.port = static_cast<quint16>(m_server->tlsPort());
        endpoint.implicitTls = true;
        const Status opened = direct.open(endpoint);
        EXPECT_TRUE(opened) << opened.errorText().toStdString();
        EXPECT_TRUE(direct.isEncrypted());
        EXPECT_TRUE(direct.login(kUser, kPassword));
    }
    QSslConfiguration::setDefaultConfiguration(before);
    // One line from the session that switched with STARTTLS and one from the direct connection.
    // The refused session adds none, as it did not get as far as a log-on.
    EXPECT_EQ(logLines(QRegularExpression(QStringLiteral("Login: user=<alex>.*TLS")), 2).size(), 2) << m_server->log().toStdString();
}

TEST_F(ImapStoreTest, FoldersAreFoundWithoutCaseAndNewOnesAreServedAsTheMaildirLayerNamesThem)
{
    startServer();
    auto session = logon();
    const Folder root = session->stores().defaultStore().value().ipmRootFolder();
    EXPECT_EQ(root.folder(QStringLiteral("inbox")).value().name(), QStringLiteral("Inbox"));
    EXPECT_EQ(root.folder(QStringLiteral("SENT ITEMS")).value().name(), QStringLiteral("Sent Items"));
    const Result<Folder> missing = root.folder(QStringLiteral("Northgate"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(mailError(missing.error()), MailError::UnknownFolder);

    const Folder inbox = root.folder(QStringLiteral("Inbox")).value();
    Result<Folder> client = inbox.addFolder(QStringLiteral("Client"));
    ASSERT_TRUE(client) << client.errorText().toStdString();
    // The server itself would take "CLIENT" as another folder beside "Client". The store refuses
    // it, because its own lookups ignore letter case and could not tell the two apart.
    const Result<Folder> twice = inbox.addFolder(QStringLiteral("CLIENT"));
    ASSERT_FALSE(twice);
    EXPECT_EQ(mailError(twice.error()), MailError::FolderExists);
    // Each of these but the first is awkward somewhere: a slash separates folder levels, the
    // accent needs encoding on the wire, a leading dot has a meaning in Maildir, and "new" is one
    // of a Maildir's own subfolders. On disk the critical character becomes a backslash and its
    // hex code: \2f for the slash, \2e for the dot, \6e for the n.
    const QStringList names = {QStringLiteral("Northgate Developments"), QStringLiteral("A/B Ltd"), QStringLiteral("Café Noir"),
                               QStringLiteral(".dot"), QStringLiteral("new")};
    for (const QString &name : names)
        ASSERT_TRUE(client.value().addFolder(name)) << name.toStdString();
    // A Folder built for a path that does not exist on the server. Adding to it has to fail with
    // UnknownFolder and not create the missing parent on the way.
    const Result<Folder> orphan = Folder(root.storeData(), {QStringLiteral("Gone")}, {QStringLiteral("Gone")}).addFolder(QStringLiteral("X"));
    ASSERT_FALSE(orphan);
    EXPECT_EQ(mailError(orphan.error()), MailError::UnknownFolder);

    // The server put them where the Maildir layer would have, and both read them back alike.
    for (const char *disk : {"Inbox/Client/Northgate Developments/cur", "Inbox/Client/A\\2fB Ltd/cur", "Inbox/Client/Café Noir/cur",
                             "Inbox/Client/\\2edot/cur", "Inbox/Client/\\6eew/cur"})
        EXPECT_TRUE(QDir(folderPath(QString::fromUtf8(disk))).exists()) << disk;
    // Opens the server's own mail directory directly, so the same folders can be read once through
    // IMAP and once from the disk.
    Session local;
    ASSERT_TRUE(local.logonPstStore(m_server->mailRoot()));
    for (Session *s : {session.get(), &local}) {
        QStringList listed;
        for (const Folder &f : folder(*s, {QStringLiteral("Inbox"), QStringLiteral("Client")}).folders().value())
            listed << f.name();
        // Both layers list folders by name without regard to case, so "new" comes before
        // "Northgate Developments", although a plain comparison of characters would put it last.
        QStringList expected = names;
        std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        EXPECT_EQ(listed, expected);
    }

    // A folder the Maildir layer makes below the Inbox while the server runs: listed once, and it
    // can be opened.
    ASSERT_TRUE(folder(local, {QStringLiteral("Inbox"), QStringLiteral("Client")}).addFolder(QStringLiteral("Harbour Ltd")));
    put(QStringLiteral("Inbox/Client/Harbour Ltd"), message(QStringLiteral("Quote"), QStringLiteral("q1@x")), true, at(2, 9));
    const Folder harbour = folder(*session, {QStringLiteral("Inbox"), QStringLiteral("Client"), QStringLiteral("Harbour Ltd")});
    Result<Items> items = harbour.items();
    ASSERT_TRUE(items) << items.errorText().toStdString();
    ASSERT_EQ(items.value().count(), 1);
    EXPECT_EQ(items.value().item(1).value().subject(), QStringLiteral("Quote"));
    // Client is the one child. It is not listed a second time for INBOX spelled another way, and
    // Harbour Ltd, one level deeper, does not count.
    EXPECT_EQ(folder(*session, {QStringLiteral("Inbox")}).folders().value().size(), 1);
}

TEST_F(ImapStoreTest, ItemsComeInDeliveryOrderFromTheHeadersAlone)
{
    startServer();
    // Put in the order Second, First, Third, while the dates run First, Second, Third: a listing
    // in the order of arrival would fail below.
    put(QStringLiteral("Inbox"), message(QStringLiteral("Second"), QStringLiteral("m2@x")), false, at(3, 10));
    put(QStringLiteral("Inbox"), message(QStringLiteral("First"), QStringLiteral("m1@x")), true, at(2, 9));
    put(QStringLiteral("Inbox"), message(QStringLiteral("Third"), QString()), false, at(4, 11));
    {
        // The block ends the session, and with it comes the log line that logoutLine(1) waits for.
        auto session = logon();
        Result<Items> items = folder(*session, {QStringLiteral("Inbox")}).items();
        ASSERT_TRUE(items) << items.errorText().toStdString();
        ASSERT_EQ(items.value().count(), 3);
        ItemTable table = items.value().table({MessageColumn::Subject, MessageColumn::SenderEmailAddress, MessageColumn::To,
                                               MessageColumn::ReceivedTime, MessageColumn::UnRead, MessageColumn::EntryId});
        QStringList subjects;
        QList<bool> unread;
        QList<QDateTime> received;
        QSet<QString> ids;
        // getRow moves on by one row each time and gives an empty optional after the last. The
        // values stand in the order in which the columns were asked for.
        while (std::optional<QVariantList> row = table.getRow()) {
            subjects << row->at(0).toString();
            EXPECT_EQ(row->at(1).toString(), QStringLiteral("pat@example.com"));
            EXPECT_EQ(row->at(2).toString(), QStringLiteral("Alex Morgan"));
            received << row->at(3).toDateTime();
            unread << row->at(4).toBool();
            ids << row->at(5).toString();
        }
        EXPECT_EQ(subjects, (QStringList{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
        EXPECT_EQ(received, (QList<QDateTime>{at(2, 9), at(3, 10), at(4, 11)}));
        EXPECT_EQ(unread, (QList<bool>{false, true, true}));
        // Third was put without a Message-ID and still has an id of its own, so ids must not
        // depend on that field being there.
        EXPECT_EQ(ids.size(), 3);
    }
    // Listing and table asked the server for headers only.
    const QString listing = logoutLine(1);
    // Three messages, three headers: the table works from what the listing has fetched and does
    // not ask for the headers again.
    EXPECT_TRUE(listing.contains(QLatin1String("hdr_count=3"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QLatin1String("body_count=0"))) << listing.toStdString();
    {
        auto session = logon();
        // Items count from 1. This is a new session, so nothing fetched by the previous one is in
        // memory.
        const Message first = folder(*session, {QStringLiteral("Inbox")}).items().value().item(1).value();
        EXPECT_EQ(first.body().trimmed(), QStringLiteral("Text of First"));
        EXPECT_EQ(first.attachments().size(), 0);
        EXPECT_TRUE(first.readStatus());
    }
    // The body was fetched once for all three questions.
    const QString reading = logoutLine(2);
    EXPECT_TRUE(reading.contains(QLatin1String("body_count=1"))) << reading.toStdString();
}

TEST_F(ImapStoreTest, AMessageIsFoundByItsIdWhereverItHasGone)
{
    startServer();
    // Two kinds of message are moved: one whose Message-ID the server can be asked for, and one
    // without, which can be recognised by the digest of its header alone.
    const QString tracked = put(QStringLiteral("Inbox"), message(QStringLiteral("Tracked"), QStringLiteral("t1@x")), true, at(2, 9));
    const QString bare = put(QStringLiteral("Inbox"), message(QStringLiteral("No id"), QString()), true, at(2, 10));
    put(QStringLiteral("Inbox"), message(QStringLiteral("Other"), QStringLiteral("t2@x")), true, at(2, 11));
    QString trackedId;
    QString bareId;
    {
        auto session = logon();
        Result<Items> items = folder(*session, {QStringLiteral("Inbox")}).items();
        ASSERT_TRUE(items);
        // The listing is ordered by time, so item 1 is the message of 9 o'clock and item 2 the one
        // of 10 o'clock. Both ids name places in the Inbox that are empty after the renames below.
        trackedId = items.value().item(1).value().entryId();
        bareId = items.value().item(2).value().entryId();
    }
    // Another mail program moves two of them into Sent Items behind our back.
    for (const QString &name : QDir(folderPath(QStringLiteral("Inbox/cur"))).entryList(QDir::Files)) {
        // Compared by the start of the name, because a file in cur carries its flags behind it.
        if (name.startsWith(tracked) || name.startsWith(bare)) {
            ASSERT_TRUE(QFile::rename(folderPath(QStringLiteral("Inbox/cur/")) + name, folderPath(QStringLiteral("Sent Items/cur/")) + name));
        }
    }
    auto session = logon();
    const Folder sent = folder(*session, {QStringLiteral("Sent Items")});
    for (const QString &id : {trackedId, bareId}) {
        Result<Message> found = session->messageFromId(id);
        ASSERT_TRUE(found) << found.errorText().toStdString();
        EXPECT_TRUE(found.value().liesIn(sent));
        EXPECT_NE(found.value().entryId(), id) << "the id names the new place";
        // The place in the id changes with the move, but the key comes from the header and does
        // not, and by it the message is recognised again. Looking up the new id then gives back
        // that same id, so a caller may store it in place of the old one.
        EXPECT_EQ(found.value().contentKey(), ImapEntryId::parse(id).key);
        EXPECT_EQ(session->messageFromId(found.value().entryId()).value().entryId(), found.value().entryId());
    }
    EXPECT_EQ(session->messageFromId(trackedId).value().subject(), QStringLiteral("Tracked"));
    EXPECT_EQ(session->messageFromId(bareId).value().subject(), QStringLiteral("No id"));
    // A text that leads to no message is reported as UnknownMessage, not as a failed connection or
    // an empty message.
    const Result<Message> unknown = session->messageFromId(QStringLiteral("74334078"));
    ASSERT_FALSE(unknown);
    EXPECT_EQ(mailError(unknown.error()), MailError::UnknownMessage);
}

TEST_F(ImapStoreTest, AMoveGivesTheMessageTheIdOfItsNewPlaceAndTheEarlierIdStillFindsIt)
{
    startServer();
    put(QStringLiteral("Inbox"), message(QStringLiteral("File me"), QStringLiteral("f1@x")), true, at(2, 9));
    auto session = logon();
    const Folder inbox = folder(*session, {QStringLiteral("Inbox")});
    const Folder target = inbox.addFolder(QStringLiteral("Client")).value().addFolder(QStringLiteral("Alpha Ltd")).value();
    Message moving = inbox.items().value().item(1).value();
    // Kept before the move, because move() changes this object to stand for the message in its new
    // place.
    const QString id = moving.entryId();
    const QDateTime received = moving.receivedTime();
    ASSERT_TRUE(moving.move(target)) << m_server->log().toStdString();
    const QString movedId = moving.entryId();
    EXPECT_NE(movedId, id);
    EXPECT_EQ(moving.subject(), QStringLiteral("File me"));
    EXPECT_EQ(inbox.items().value().count(), 0);
    // The id the moved object reports is the one a fresh listing of the target gives. Were they to
    // differ, an id stored right after a move would not match the folder's contents.
    EXPECT_EQ(target.items().value().item(1).value().entryId(), movedId);
    EXPECT_EQ(QDir(folderPath(QStringLiteral("Inbox/Client/Alpha Ltd/cur"))).entryList(QDir::Files).size(), 1);

    auto later = logon();
    // The first id leads straight to its place. The place named by the second is empty, so the
    // message has to be found by its key, and the answer carries the new id.
    for (const QString &kept : {movedId, id}) {
        Result<Message> found = later->messageFromId(kept);
        ASSERT_TRUE(found) << found.errorText().toStdString();
        EXPECT_EQ(found.value().entryId(), movedId);
        EXPECT_EQ(found.value().receivedTime(), received);
    }
    // A copy is a message of its own; the earlier id, which could now name either, names neither.
    const Result<Message> copy = moving.copyTo(inbox);
    ASSERT_TRUE(copy);
    // The copy lies in the Inbox under a new UID, so it differs from the moved message by its
    // place although both have the same key.
    EXPECT_NE(inbox.items().value().item(1).value().entryId(), movedId);
    EXPECT_EQ(later->messageFromId(movedId).value().entryId(), movedId);
    // The place the earlier id names stays empty even though the copy is in the same folder,
    // because the copy has another UID. Two messages now fit the key, and the lookup reports that
    // instead of picking one.
    const Result<Message> either = later->messageFromId(id);
    ASSERT_FALSE(either);
    EXPECT_EQ(mailError(either.error()), MailError::AmbiguousMessage);

    const Result<Folder> gone = target.addFolder(QStringLiteral("Temporary"));
    ASSERT_TRUE(gone);
    // The folder is removed on disk, behind the back of both server and store, so the store still
    // has a Folder for a target that is gone.
    ASSERT_TRUE(QDir(folderPath(QStringLiteral("Inbox/Client/Alpha Ltd/Temporary"))).removeRecursively());
    const Status refused = moving.move(gone.value());
    ASSERT_FALSE(refused);
    EXPECT_EQ(mailError(refused.error()), MailError::MoveFailed);
}

TEST_F(ImapStoreTest, SavingAFlagRequestReplacesTheMessageAndKeepsItsDate)
{
    startServer();
    put(QStringLiteral("Inbox"), message(QStringLiteral("Flag me"), QStringLiteral("g1@x")), true, at(2, 9));
    // The neighbour shows that the replacement touches one message: two are still listed
    // afterwards, and one file is flagged.
    put(QStringLiteral("Inbox"), message(QStringLiteral("Neighbour"), QStringLiteral("g2@x")), true, at(2, 10));
    QString id;
    {
        auto session = logon();
        Message m = folder(*session, {QStringLiteral("Inbox")}).items().value().item(1).value();
        // IMAP cannot change a stored message, so save() puts a new one in its place and m gets
        // the id of that one. The key stays, since the flag field is not part of the digest.
        id = m.entryId();
        m.setFlagRequest(QStringLiteral("FILED"));
        const Status saved = m.save();
        ASSERT_TRUE(saved) << saved.errorText().toStdString();
        EXPECT_NE(m.entryId(), id);
        EXPECT_EQ(m.contentKey(), ImapEntryId::parse(id).key);
        EXPECT_EQ(m.flagRequest(), QStringLiteral("FILED"));
        id = m.entryId();
    }
    auto session = logon();
    Result<Items> items = folder(*session, {QStringLiteral("Inbox")}).items();
    ASSERT_EQ(items.value().count(), 2);
    const Message saved = items.value().item(1).value();
    EXPECT_EQ(saved.entryId(), id);
    EXPECT_EQ(saved.subject(), QStringLiteral("Flag me"));
    // The new text has to be stored with the old date, as a server otherwise gives an added
    // message the present time and it would move to the end of the listing. The seen flag, checked
    // below, has to be carried over as well.
    EXPECT_EQ(saved.receivedTime(), at(2, 9));
    EXPECT_EQ(saved.flagRequest(), QStringLiteral("FILED"));
    EXPECT_FALSE(saved.unread());
    const QStringList files = QDir(folderPath(QStringLiteral("Inbox/cur"))).entryList(QDir::Files);
    // Besides the header field, the request sets the Maildir letter F, which is IMAP's \Flagged,
    // so other mail programs show the message as flagged. The name ":2,FS" matches; the
    // neighbour's does not.
    EXPECT_EQ(files.filter(QRegularExpression(QStringLiteral(":2,.*F"))).size(), 1) << files.join(QLatin1Char(' ')).toStdString();

    TempFolder out;
    ASSERT_TRUE(saved.saveAs(out.filePath(QStringLiteral("saved.eml"))));
    EXPECT_TRUE(out.read(QStringLiteral("saved.eml")).contains("X-Message-Flag: FILED"));
}

TEST_F(ImapStoreTest, TheFolderStateComesFromOneStatusAndNamesTheNewestOnceListed)
{
    startServer();
    put(QStringLiteral("Inbox"), message(QStringLiteral("Old"), QStringLiteral("s1@x")), true, at(2, 9));
    put(QStringLiteral("Inbox"), message(QStringLiteral("Newest"), QStringLiteral("s2@x")), true, at(3, 9));
    {
        auto session = logon();
        const Folder inbox = folder(*session, {QStringLiteral("Inbox")});
        // STATUS tells how many messages there are but not their dates, so the count is known here
        // and the newest is not. The outer Result is for errors, the optional inside it for a
        // state that is not available.
        Result<std::optional<FolderContents>> before = inbox.contents();
        ASSERT_TRUE(before) << before.errorText().toStdString();
        ASSERT_TRUE(before.value());
        EXPECT_EQ(before.value()->count, 2);
        EXPECT_TRUE(before.value()->newest.isNull()) << "never listed: only a listing can tell";
        Result<std::optional<FolderContents>> sent = folder(*session, {QStringLiteral("Sent Items")}).contents();
        ASSERT_TRUE(sent && sent.value());
        EXPECT_EQ(sent.value()->count, 0);
        // Besides checking the count, this listing leaves the newest message's id and time in the
        // cache folder. The next session depends on it.
        EXPECT_EQ(inbox.items().value().count(), 2);
    }
    ASSERT_FALSE(logoutLine(1).isEmpty()); // the listing's session is over before the next begins
    QString newestId;
    {
        auto session = logon();
        Result<std::optional<FolderContents>> known = folder(*session, {QStringLiteral("Inbox")}).contents();
        ASSERT_TRUE(known && known.value());
        ASSERT_FALSE(known.value()->newest.isNull());
        EXPECT_EQ(known.value()->newest.receivedTime(), at(3, 9));
        newestId = known.value()->newest.entryId();
    }
    // That session read no header: its answer came from STATUS and what the listing left.
    EXPECT_TRUE(logoutLine(2).contains(QLatin1String("hdr_count=0"))) << logoutLine(2).toStdString();

    // It arrives last but is dated 1 March, before the other two. The remembered newest no longer
    // counts once the folder has changed, yet the new listing comes to the same message again.
    put(QStringLiteral("Inbox"), message(QStringLiteral("Arrived"), QStringLiteral("s3@x")), false, at(1, 9));
    auto session = logon();
    const Folder inbox = folder(*session, {QStringLiteral("Inbox")});
    Result<std::optional<FolderContents>> changed = inbox.contents();
    ASSERT_TRUE(changed && changed.value());
    EXPECT_EQ(changed.value()->count, 3);
    EXPECT_TRUE(changed.value()->newest.isNull()) << "a message came in since the listing";
    Result<Items> items = inbox.items();
    ASSERT_TRUE(items);
    EXPECT_EQ(inbox.contents().value()->newest.entryId(), newestId) << "the newest by delivery, not by arrival";
}

TEST_F(ImapStoreTest, MessagesMarkedForDeletionAreNeitherListedNorFound)
{
    startServer();
    put(QStringLiteral("Inbox"), message(QStringLiteral("Going"), QStringLiteral("d1@x")), true, at(2, 9));
    put(QStringLiteral("Inbox"), message(QStringLiteral("Staying"), QStringLiteral("d2@x")), true, at(2, 10));
    auto session = logon();
    // Taken while the message is still listed, as its id cannot be had from a listing afterwards.
    const QString goingId = folder(*session, {QStringLiteral("Inbox")}).items().value().item(1).value().entryId();

    // Another mail program marks the first one deleted and leaves it for a later expunge.
    ImapConnection other;
    ImapEndpoint endpoint;
    endpoint.host = m_server->host();
    endpoint.port = static_cast<quint16>(m_server->port());
    endpoint.implicitTls = false;
    ASSERT_TRUE(other.open(endpoint));
    ASSERT_TRUE(other.login(kUser, kPassword));
    // STORE works on the selected mailbox, so SELECT has to come first on this same connection.
    ImapCommand select("SELECT", ImapCommand::Kind::Reading);
    select.string("INBOX");
    ASSERT_TRUE(other.run(select));
    ImapCommand mark("STORE", ImapCommand::Kind::Changing);
    // Sends STORE 1 +FLAGS (\Deleted). The 1 is a sequence number, the first message put into the
    // Inbox; the plus adds the flag and keeps those already set. As no EXPUNGE follows, the
    // message stays on the server.
    mark.atom("1").atom("+FLAGS").atom("(\\Deleted)");
    // Two things can go wrong: the command may not get through, or it does and the server answers
    // NO. The second shows in the final response, done.
    ASSERT_TRUE(other.run(mark).value().done.isOk());

    auto later = logon();
    Result<Items> items = folder(*later, {QStringLiteral("Inbox")}).items();
    ASSERT_TRUE(items);
    ASSERT_EQ(items.value().count(), 1);
    EXPECT_EQ(items.value().item(1).value().subject(), QStringLiteral("Staying"));
    const Result<Message> gone = later->messageFromId(goingId);
    // The message still exists on the server, at the very place its id names, yet the lookup
    // treats it as gone, in line with the listing.
    ASSERT_FALSE(gone);
    EXPECT_EQ(mailError(gone.error()), MailError::UnknownMessage);
}

// A flag save puts the new text in beside the old one, then marks the old one deleted and expunges
// it: a connection lost on the way leaves the old text behind. A lookup under the old text's id,
// or a save of it, finishes the job and keeps one text; a listing removes nothing, and a message of
// the same text delivered twice stays twice.
TEST_F(ImapStoreTest, TheEarlierTextOfAReplacementCutShortGoesWhenTheMessageIsNextUsed)
{
    struct Case {
        const char *name;
        bool earlierMarkedDeleted;
        bool sameText; // the second message is a second delivery, not a new text
        bool bySave;   // the next use is the save of the flag again, not a lookup
        // The messages a listing shows before the next use; a text marked deleted is not among
        // them.
        int listed;
        // The files in the folder after the next use.
        int left;
    };
    // The first row stops the replacement after the marking and before the expunge: two files, one
    // listed. The second stops it before the marking, so both texts are listed until the save. In
    // the last two rows the files are equal byte for byte, and a user who received a message twice
    // must not lose one.
    const Case cases[] = {
        {"earlier text marked deleted, lookup", true, false, false, 1, 1},
        {"earlier text still whole, save again", false, false, true, 2, 1},
        {"two deliveries of the same text, lookup", false, true, false, 2, 2},
        {"two deliveries of the same text, save", false, true, true, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new server, and the old one is dropped first.
        m_server.reset();
        startServer();
        if (HasFatalFailure())
            return;
        const QByteArray earlier = message(QStringLiteral("Replaced"), QStringLiteral("r1@x")).toBytes();
        // The text the save writes: the same message with the flag field set.
        QByteArray later = earlier;
        if (!c.sameText) {
            // The field goes into the header block alone and the body is added back unchanged, so
            // the two texts differ as they do after a real save: same key, same body, another flag
            // field.
            const qsizetype length = RawHeaders::headerBlockLength(earlier);
            later = RawHeaders::setField(earlier.left(length), "X-Message-Flag", "FILED") + earlier.mid(length);
        }
        // Both get the same time, so the date cannot tell which text is the earlier one; that is
        // left to the UID.
        const QString earlierName = deliver(folderPath(QStringLiteral("Inbox")), earlier, true, at(2, 9));
        deliver(folderPath(QStringLiteral("Inbox")), later, true, at(2, 9));
        put(QStringLiteral("Sent Items"), message(QStringLiteral("Neighbour"), QStringLiteral("r2@x")), true, at(2, 10));
        const QDir cur(folderPath(QStringLiteral("Inbox/cur")));
        // The first delivery is the first UID: the id it had before the save was cut short.
        QString id;
        {
            auto before = logon();
            Result<Items> items = folder(*before, {QStringLiteral("Inbox")}).items();
            ASSERT_TRUE(items);
            for (qsizetype i = 1; i <= items.value().count(); ++i) {
                const QString each = items.value().item(i).value().entryId();
                // With equal dates the order of the listing says nothing about age, so the lowest
                // UID is searched for. IMAP gives later messages higher UIDs.
                if (id.isEmpty() || ImapEntryId::parse(each).uid < ImapEntryId::parse(id).uid)
                    id = each;
            }
        }
        if (c.earlierMarkedDeleted) {
            for (const QString &name : cur.entryList(QDir::Files)) {
                if (name.startsWith(earlierName)) {
                    // The flags end a Maildir file name, so adding a T turns ":2,S" into ":2,ST",
                    // which Dovecot reports as \Deleted.
                    ASSERT_TRUE(QFile::rename(cur.filePath(name), cur.filePath(name + QLatin1Char('T'))));
                }
            }
        }
        m_server->handOver();

        auto session = logon();
        Result<Items> items = folder(*session, {QStringLiteral("Inbox")}).items();
        ASSERT_TRUE(items) << items.errorText().toStdString();
        EXPECT_EQ(items.value().count(), c.listed);
        // In the first row one message is listed but two files are there: a listing leaves out the
        // marked one without removing it.
        EXPECT_EQ(cur.entryList(QDir::Files).size(), c.earlierMarkedDeleted ? 2 : c.listed) << "a listing removes nothing";

        Result<Message> found = session->messageFromId(id);
        ASSERT_TRUE(found) << found.errorText().toStdString();
        if (c.bySave) {
            Message m = found.value();
            m.setFlagRequest(QStringLiteral("FILED"));
            const Status saved = m.save();
            ASSERT_TRUE(saved) << saved.errorText().toStdString();
        } else {
            // The id belonged to the text without the flag. Finding FILED under it shows that the
            // lookup went on to the new text.
            EXPECT_EQ(found.value().flagRequest(), c.sameText ? QString() : QStringLiteral("FILED"));
        }
        const QStringList files = cur.entryList(QDir::Files);
        EXPECT_EQ(files.size(), c.left) << files.join(QLatin1Char(' ')).toStdString();
        int flagged = 0;
        for (const QString &name : files) {
            QFile kept(cur.filePath(name));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            flagged += kept.readAll().contains("X-Message-Flag: FILED") ? 1 : 0;
        }
        // Where one text replaced the other, the single file left has to be the flagged one: a
        // count of 1 with the old text would mean that the change was lost. Of two equal
        // deliveries a save flags one, and a lookup flags neither.
        EXPECT_EQ(flagged, c.sameText ? (c.bySave ? 1 : 0) : 1);
    }
}

// The capabilities Dovecot announces, without MOVE.
const QString kWithoutMove = QStringLiteral("IMAP4rev1 LITERAL+ SASL-IR LOGIN-REFERRALS ID ENABLE IDLE NAMESPACE UIDPLUS "
                                            "CHILDREN UNSELECT LIST-EXTENDED LIST-STATUS");

// Whether one file of the Maildir folder holds the message with that subject, and whether it is
// marked deleted.
struct FileState {
    // Counts the files, so a test can tell a message that is gone (0) from one with both its old
    // and its new text in the folder (2).
    int files = 0;
    // True as soon as one of the counted files is marked; with two files it does not say which.
    bool markedDeleted = false;
};
// Reads the disk and not the store, so it also sees what a listing hides. Only cur is searched,
// and the subject is matched as a piece of text, so two subjects in one folder must not begin
// alike.
FileState fileState(const QString &folderPath, const QString &subject)
{
    FileState state;
    const QDir cur(folderPath + QStringLiteral("/cur"));
    for (const QString &name : cur.entryList(QDir::Files)) {
        QFile file(cur.filePath(name));
        if (!file.open(QIODevice::ReadOnly) || !file.readAll().contains("Subject: " + subject.toUtf8()))
            continue;
        ++state.files;
        // The flags are what follows the last comma, as in ":2,ST". A T elsewhere in the name, say
        // in the host name, does not count.
        state.markedDeleted = state.markedDeleted || name.section(QLatin1Char(','), -1).contains(QLatin1Char('T'));
    }
    return state;
}

// A message marked deleted by another mail program, with a later message of the same key (the same
// header but for the flag field) whose body is another: that one is no new text of it. The lookup
// under the first one's id finds nothing, and both stay on the server.
TEST_F(ImapStoreTest, AMessageMarkedDeletedIsNotReplacedByALaterOneWithAnotherBody)
{
    startServer();
    const QByteArray earlier = message(QStringLiteral("Report"), QStringLiteral("r1@x")).toBytes();
    const qsizetype length = RawHeaders::headerBlockLength(earlier);
    // The header is the one a flag save would write, but the body is not. Telling this apart from
    // a replacement takes a look at the body.
    const QByteArray other = RawHeaders::setField(earlier.left(length), "X-Message-Flag", "FILED") + "Another text altogether\r\n";
    // The test rests on the keys being equal. If they differed, the lookup would find nothing for
    // a much simpler reason and the test would prove nothing.
    ASSERT_EQ(ImapEntryId::keyOf(other.left(RawHeaders::headerBlockLength(other))), ImapEntryId::keyOf(earlier.left(length)));
    const QString earlierName = deliver(folderPath(QStringLiteral("Inbox")), earlier, true, at(2, 9));
    deliver(folderPath(QStringLiteral("Inbox")), other, true, at(2, 10));
    m_server->handOver();
    QString id;
    {
        auto before = logon();
        Result<Items> items = folder(*before, {QStringLiteral("Inbox")}).items();
        ASSERT_TRUE(items);
        ASSERT_EQ(items.value().count(), 2);
        for (qsizetype i = 1; i <= 2; ++i) {
            const QString each = items.value().item(i).value().entryId();
            // The lower UID belongs to the message delivered first, the one marked deleted next.
            if (id.isEmpty() || ImapEntryId::parse(each).uid < ImapEntryId::parse(id).uid)
                id = each;
        }
    }
    const QDir cur(folderPath(QStringLiteral("Inbox/cur")));
    for (const QString &name : cur.entryList(QDir::Files)) {
        if (name.startsWith(earlierName)) {
            ASSERT_TRUE(QFile::rename(cur.filePath(name), cur.filePath(name + QLatin1Char('T'))));
        }
    }
    m_server->handOver();

    auto session = logon();
    const Result<Message> found = session->messageFromId(id);
    // The streamed text is evaluated only when the check fails, that is, when there is a value, so
    // value() is not read from an error here.
    EXPECT_FALSE(found) << "taken for its new text: " << found.value().body().toStdString();
    if (!found) {
        EXPECT_EQ(mailError(found.error()), MailError::UnknownMessage);
    }
    const FileState state = fileState(folderPath(QStringLiteral("Inbox")), QStringLiteral("Report"));
    // Both messages have the subject Report, so 2 means that neither was removed, neither the
    // marked one nor the later one.
    EXPECT_EQ(state.files, 2) << "a message was expunged";
    EXPECT_TRUE(state.markedDeleted);
}

// A server without MOVE gets a COPY and then the removal of the original; the original goes only
// once the server has said that the copy is made.
TEST_F(ImapStoreTest, WithoutMoveTheOriginalGoesOnlyOnceTheServerHasTheCopy)
{
    struct Case {
        const char *name;
        // With 1 byte allowed, the server refuses to add anything to a mailbox; the row with 0
        // copies without hindrance.
        qint64 quotaBytes;
        bool moved;
    };
    const Case cases[] = {
        {"copy taken", 0, true},
        {"copy refused (quota full)", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.reset();
        DovecotTestServer::Options options;
        options.capabilities = kWithoutMove;
        options.quotaBytes = c.quotaBytes;
        startServer(options);
        if (HasFatalFailure())
            return;
        // A Maildir folder needs its three subfolders. They are made on disk before the log-on, so
        // the server finds the folder ready.
        QDir().mkpath(folderPath(QStringLiteral("Archive/cur")));
        QDir().mkpath(folderPath(QStringLiteral("Archive/new")));
        QDir().mkpath(folderPath(QStringLiteral("Archive/tmp")));
        // Written as a file and not through IMAP, so it gets into the Inbox in spite of the quota.
        put(QStringLiteral("Inbox"), message(QStringLiteral("Keep me"), QStringLiteral("k1@x")), true, at(2, 9));
        auto session = logon();
        const Folder inbox = folder(*session, {QStringLiteral("Inbox")});
        const Folder archive = folder(*session, {QStringLiteral("Archive")});
        Message moving = inbox.items().value().item(1).value();
        const Status status = moving.move(archive);
        EXPECT_EQ(status.ok(), c.moved) << status.errorText().toStdString() << m_server->log().toStdString();
        const FileState original = fileState(folderPath(QStringLiteral("Inbox")), QStringLiteral("Keep me"));
        const FileState copy = fileState(folderPath(QStringLiteral("Archive")), QStringLiteral("Keep me"));
        if (c.moved) {
            EXPECT_EQ(original.files, 0);
            EXPECT_EQ(copy.files, 1);
            // The object follows the message: after the move it stands for the copy in the
            // Archive.
            EXPECT_TRUE(moving.liesIn(archive));
        } else {
            EXPECT_EQ(mailError(status.error()), MailError::MoveFailed);
            EXPECT_EQ(original.files, 1);
            // Marking the original before the answer to the COPY is known would show here. It
            // would then drop out of listings with no copy anywhere, and the next expunge would
            // destroy it.
            EXPECT_FALSE(original.markedDeleted);
            EXPECT_EQ(copy.files, 0);
            EXPECT_EQ(inbox.items().value().count(), 1);
        }
    }
}

// A server without UIDPLUS can expunge only every message of a folder marked deleted at once. A
// move by COPY and a save of a new text leave their own original marked deleted there, and
// expunge nothing: a message another mail program marked deleted and kept stays on the server,
// and the store says what it left. A move by MOVE leaves nothing behind.
TEST_F(ImapStoreTest, WithoutUidplusNothingIsExpungedAndWhatIsLeftMarkedIsTold)
{
    struct Case {
        const char *name;
        const char *capabilities;
        bool save;       // a new text (the flag request saved) rather than a move
        // 1 after a move by COPY, the marked original; 2 after a save, since the old text is still
        // there beside the new one and both have the same subject.
        int originals;   // the files of our message left in the Inbox
    };
    // None of the three lists has UIDPLUS, and the first differs from the others by MOVE alone.
    const Case cases[] = {
        {"move by MOVE", "IMAP4rev1 LITERAL+ SASL-IR ID ENABLE IDLE NAMESPACE CHILDREN UNSELECT LIST-EXTENDED MOVE", false, 0},
        {"move by COPY", "IMAP4rev1 LITERAL+ SASL-IR ID ENABLE IDLE NAMESPACE CHILDREN UNSELECT LIST-EXTENDED", false, 1},
        {"new text", "IMAP4rev1 LITERAL+ SASL-IR ID ENABLE IDLE NAMESPACE CHILDREN UNSELECT LIST-EXTENDED", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.reset();
        DovecotTestServer::Options options;
        options.capabilities = QString::fromLatin1(c.capabilities);
        startServer(options);
        if (HasFatalFailure())
            return;
        for (const char *sub : {"cur", "new", "tmp"})
            QDir().mkpath(folderPath(QStringLiteral("Archive/") + QLatin1String(sub)));
        // Another mail program marked this one deleted and has not expunged it (yet).
        const QString keptName = deliver(folderPath(QStringLiteral("Inbox")),
                                         message(QStringLiteral("Kept by another"), QStringLiteral("k1@x")), true, at(2, 8));
        const QDir cur(folderPath(QStringLiteral("Inbox/cur")));
        for (const QString &name : cur.entryList(QDir::Files)) {
            if (name.startsWith(keptName)) {
                // The file is renamed before put() below hands the folder over, so the message is
                // already marked when the session first sees it.
                ASSERT_TRUE(QFile::rename(cur.filePath(name), cur.filePath(name + QLatin1Char('T'))));
            }
        }
        put(QStringLiteral("Inbox"), message(QStringLiteral("Mine"), QStringLiteral("m1@x")), true, at(2, 9));

        auto session = logon();
        const Folder inbox = folder(*session, {QStringLiteral("Inbox")});
        Result<Items> items = inbox.items();
        ASSERT_TRUE(items);
        // Needed before item(1) is used as our own message: were the other one listed, it would
        // come first, as it is an hour older.
        ASSERT_EQ(items.value().count(), 1) << "the message marked deleted is not listed";
        Message mine = items.value().item(1).value();
        Status done;
        if (c.save) {
            mine.setFlagRequest(QStringLiteral("FILED"));
            done = mine.save();
        } else {
            done = mine.move(folder(*session, {QStringLiteral("Archive")}));
        }
        ASSERT_TRUE(done) << done.errorText().toStdString() << m_server->log().toStdString();

        const FileState kept = fileState(folderPath(QStringLiteral("Inbox")), QStringLiteral("Kept by another"));
        // A plain EXPUNGE would have taken this message along with ours. That is the reason for
        // leaving our own original in place when the server cannot expunge by UID.
        EXPECT_EQ(kept.files, 1) << "another program's deleted message was expunged";
        EXPECT_TRUE(kept.markedDeleted);
        // Our own original stays, marked deleted, and the message is where the step put it.
        const FileState original = fileState(folderPath(QStringLiteral("Inbox")), QStringLiteral("Mine"));
        EXPECT_EQ(original.files, c.originals);
        EXPECT_EQ(original.markedDeleted, c.originals > 0);
        const FileState archived = fileState(folderPath(QStringLiteral("Archive")), QStringLiteral("Mine"));
        EXPECT_EQ(archived.files, c.save ? 0 : 1);

        const QStringList notices = session->takeNotices();
        // A notice is due exactly when something stays behind marked deleted, so the move by MOVE
        // gives none.
        ASSERT_EQ(notices.size(), c.originals > 0 ? 1 : 0) << notices.join(QLatin1Char('\n')).toStdString();
        if (!notices.isEmpty()) {
            // The count is 1 although two messages in the Inbox are marked deleted by now: the
            // store speaks of its own leftover and not of the other program's message.
            EXPECT_TRUE(notices.first().startsWith(QStringLiteral("1 message(s)"))) << notices.first().toStdString();
            EXPECT_TRUE(notices.first().contains(QStringLiteral(" in Inbox "))) << notices.first().toStdString();
        }
        // takeNotices hands the notices over and empties the list, so a caller that does not show
        // them loses them.
        EXPECT_TRUE(session->takeNotices().isEmpty()) << "each is told once";

        // A later look sees one message where the step put it, and the one marked deleted nowhere.
        auto later = logon();
        Result<Items> after = folder(*later, {c.save ? QStringLiteral("Inbox") : QStringLiteral("Archive")}).items();
        ASSERT_TRUE(after);
        // After the save there are three files in the Inbox, but two are marked deleted, so one
        // message is listed, the new text.
        ASSERT_EQ(after.value().count(), 1);
        EXPECT_EQ(after.value().item(1).value().flagRequest(), c.save ? QStringLiteral("FILED") : QString());
        if (!c.save) {
            EXPECT_EQ(folder(*later, {QStringLiteral("Inbox")}).items().value().count(), 0);
        }
    }
}

// A move by COPY looks for a copy that an earlier move cut short left in the target before it
// copies. A message there with the same header and size but another text is not that copy: the
// original is copied, and only then does it go.
TEST_F(ImapStoreTest, AMoveWithoutMoveTakesOnlyACopyWithTheVeryTextAsLeftBehind)
{
    DovecotTestServer::Options options;
    options.capabilities = kWithoutMove;
    startServer(options);
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(folderPath(QStringLiteral("Archive/") + QLatin1String(sub)));
    const QByteArray original = message(QStringLiteral("Twin"), QStringLiteral("t1@x")).toBytes();
    QByteArray twin = original;
    // Same header, same length, another body: "Twin" and "TWIN" have four letters each. The
    // subject also holds "Twin" but is not changed, as the pattern starts with "Text of ".
    twin.replace("Text of Twin", "Text of TWIN");
    // The two checks make sure that the replacement took place and kept the size; otherwise the
    // twin would be a true copy, or would differ in a way that is easier to see.
    ASSERT_NE(twin, original);
    ASSERT_EQ(twin.size(), original.size());
    deliver(folderPath(QStringLiteral("Inbox")), original, true, at(2, 9));
    // The date is the same as well, so neither header, size nor time tells the twin from a copy
    // left behind.
    deliver(folderPath(QStringLiteral("Archive")), twin, true, at(2, 9));
    m_server->handOver();

    auto session = logon();
    Message moving = folder(*session, {QStringLiteral("Inbox")}).items().value().item(1).value();
    const Status moved = moving.move(folder(*session, {QStringLiteral("Archive")}));
    ASSERT_TRUE(moved) << moved.errorText().toStdString();
    QStringList bodies;
    const QDir cur(folderPath(QStringLiteral("Archive/cur")));
    for (const QString &name : cur.entryList(QDir::Files)) {
        QFile file(cur.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        bodies << QString::fromLatin1(text.mid(text.indexOf("Text of ")).trimmed());
    }
    // The directory lists files in no useful order. Sorted by character code, "TWIN" comes before
    // "Twin".
    bodies.sort();
    EXPECT_EQ(bodies, (QStringList{QStringLiteral("Text of TWIN"), QStringLiteral("Text of Twin")})) << "the moved message was lost";
    // The original goes because its copy was made in this move. Had the twin been taken for the
    // copy, the original would be gone too, and the text with it, which the bodies above would
    // show.
    EXPECT_EQ(fileState(folderPath(QStringLiteral("Inbox")), QStringLiteral("Twin")).files, 0);
    // The object has to stand for the new copy and not for the twin beside it.
    EXPECT_EQ(moving.body().trimmed(), QStringLiteral("Text of Twin"));
}

// A new text the server refuses (its quota is full) leaves the message as it was: the old text
// stays, whole and not marked deleted.
TEST_F(ImapStoreTest, ARefusedSaveLeavesTheMessageAsItWas)
{
    DovecotTestServer::Options options;
    // One byte, so the server turns down any new text, while the message itself is put in as a
    // file and needs no permission.
    options.quotaBytes = 1;
    startServer(options);
    put(QStringLiteral("Inbox"), message(QStringLiteral("Flag me"), QStringLiteral("q1@x")), true, at(2, 9));
    auto session = logon();
    const Folder inbox = folder(*session, {QStringLiteral("Inbox")});
    Message m = inbox.items().value().item(1).value();
    m.setFlagRequest(QStringLiteral("FILED"));
    const Status saved = m.save();
    EXPECT_FALSE(saved) << m_server->log().toStdString();
    if (!saved) {
        EXPECT_EQ(mailError(saved.error()), MailError::SaveFailed);
    }
    const FileState state = fileState(folderPath(QStringLiteral("Inbox")), QStringLiteral("Flag me"));
    // One file means that nothing of the new text was left behind. Together with the missing mark
    // below it shows that the old text is not touched until the server has accepted the new one.
    EXPECT_EQ(state.files, 1);
    EXPECT_FALSE(state.markedDeleted);

    // Read through a new session, because m may still hold the value that was set before the save
    // failed.
    auto later = logon();
    Result<Items> items = folder(*later, {QStringLiteral("Inbox")}).items();
    ASSERT_TRUE(items);
    ASSERT_EQ(items.value().count(), 1);
    EXPECT_EQ(items.value().item(1).value().flagRequest(), QString());
}

TEST_F(ImapStoreTest, AServerThatWentAwayIsReachedAgainOnTheNextCall)
{
    startServer();
    put(QStringLiteral("Inbox"), message(QStringLiteral("Still here"), QStringLiteral("r1@x")), true, at(2, 9));
    auto session = logon();
    // The same Folder object is used through every stop and start below, so it must not depend on
    // the connection that was open when it was made.
    const Folder inbox = folder(*session, {QStringLiteral("Inbox")});
    ASSERT_EQ(inbox.items().value().count(), 1);

    // Gone and back between two calls: the call that finds the connection dead reads again on a new one.
    m_server->stop();
    QString error;
    // The session is not told of the restart. It reconnects with the settings it logged on with,
    // so the server has to come back at the same address.
    ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
    const Result<Items> back = inbox.items();
    ASSERT_TRUE(back) << back.errorText().toStdString();

    m_server->stop();
    // This time no new connection can be made, so the call has to come back with an error instead
    // of an empty list, which would look like an empty Inbox.
    const Result<Items> down = inbox.items();
    ASSERT_FALSE(down);
    ASSERT_TRUE(m_server->start(&error)) << error.toStdString();

    // The failed call must not leave the session unusable: the next one connects again without a
    // new log-on by the caller.
    Result<Items> again = inbox.items();
    ASSERT_TRUE(again) << again.errorText().toStdString();
    ASSERT_EQ(again.value().count(), 1);
    // Reading the body goes beyond the listing and shows that the new connection also serves
    // single messages.
    EXPECT_EQ(again.value().item(1).value().body().trimmed(), QStringLiteral("Text of Still here"));
    EXPECT_TRUE(session->loggedOn());
}

} // namespace
} // namespace zym::mail::test
