// Tests of the mailbox log-on: the four modes and their messages, the personal-folder fall-backs, the hosted-Exchange credentials and the run's session.
#include "agent/engine/EmailLogon.h"
#include "agent/engine/EmailStores.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentServices.h"
#include "tests/agent/engine/EngineFixture.h"
#include "tests/support/imap/DovecotTestServer.h"

#include "common/Log.h"

#include "platform/secrets/SecretStore.h"

#include <QDir>

#include <functional>

namespace zym::test {
namespace {

// Adds nothing to the engine fixture; it names the tests that do without a mail server. Those that
// need one use EmailLogonOnServer below.
class EmailLogon : public EngineFixture {};

// Each mode of a mailbox's log-on: what emGetf_Session2 gives and every message on the way.
TEST_F(EmailLogon, FourModesTable)
{
    // Each setup changes only what its case is about, because the loop puts the common starting
    // state back before running it.
    struct Case {
        const char *name;
        std::function<void()> setup;
        bool loggedOn;
        QString storePath;     // the default store's path when logged on
        QStringList messages;  // the error boxes, in order, each given by its beginning
    };
    // In the cases that fail with messages this one comes last, after those that tell the cause.
    const QString login = QStringLiteral("Login Failed! Mailbox ID: %1").arg(m_mailbox);
    // Nothing is created under this folder, so the path opens neither as it stands nor without its
    // extension.
    const QString missing = m_tmp.path() + QStringLiteral("/nowhere/pat.pst");
    // The store that the profile written by writeProfile() leads to. It differs from the mailbox's
    // own store, so the path tells which of the two was opened.
    const QString otherStore = m_tmp.path() + QStringLiteral("/mail-other/Other Box");
    const Case cases[] = {
        {"personal folders: the mailbox's Maildir", [] {}, true, storePath(), {}},
        {"personal folders: the path with an extension opens the store without it",
         [&] { setMailboxField(QStringLiteral("OutlookPSTFile"), storePath() + QStringLiteral(".pst")); }, true, storePath(), {}},
        {"personal folders: neither path opens, the default profile does",
         [&] {
             // Both attempts at the path fail and the profile steps in. As the log-on succeeds in
             // the end, no message is expected for the failed attempts.
             setMailboxField(QStringLiteral("OutlookPSTFile"), missing);
             writeProfile();
         },
         true, otherStore, {}},
        {"personal folders: nothing opens",
         [&] { setMailboxField(QStringLiteral("OutlookPSTFile"), missing); }, false, QString(),
         {QStringLiteral("Session Logon failed for - ") + missing + QStringLiteral("\r\nMail profile ") + profilePath(), login}},
        {"default profile",
         [&] {
             // An empty path goes to the default profile directly. When that fails too, the
             // message is rdoLogon's own and not the "Session Logon failed for" one given for a
             // path.
             setMailboxField(QStringLiteral("OutlookPSTFile"), QString());
             writeProfile();
         },
         true, otherStore, {}},
        {"default profile missing",
         [&] { setMailboxField(QStringLiteral("OutlookPSTFile"), QString()); }, false, QString(),
         {QStringLiteral("Fn: rdoLogon() Mailbox: Pat Lee  Mail profile ") + profilePath(), login}},
        {"Exchange",
         [&] {
             // Switches are stored as -1 for on.
             setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("-1"));
             // Nothing listens on that port of this computer.
             setParam(QStringLiteral("ExchangeServerName"), QStringLiteral("127.0.0.1:1"));
         },
         false, QString(),
         {QStringLiteral("Fn: rdoLogon() Mailbox: Pat Lee  Cannot log on to the mailbox \"Pat Lee\" on \"127.0.0.1:1\""),
          QStringLiteral("Details: Pat Lee 127.0.0.1:1"), login}},
        {"hosted Exchange wins over Exchange",
         [&] {
             // Both switches are on, and the messages show which one was followed: they speak of
             // the hosted mailbox, and the Details line holds the user ID twice in place of a name
             // and a server.
             setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("-1"));
             setParam(QStringLiteral("HostedExchangeYN"), QStringLiteral("-1"));
             setParam(QStringLiteral("HostedExchangeUserID"), QStringLiteral("pat@hosted.example"));
         },
         false, QString(),
         {QStringLiteral("Fn: rdoLogon() Mailbox: Pat Lee  Cannot log on to the hosted mailbox \"pat@hosted.example\" as "
                         "\"pat@hosted.example\""),
          QStringLiteral("Details: pat@hosted.example pat@hosted.example"), login}},
        {"no mail store", [&] { setMailboxField(QStringLiteral("EmailStore"), QVariant()); }, false, QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the rows, rather than setting them to 0, also takes away the server name and
        // the user ID left by an earlier case.
        for (const char *param : {"ExchangeServerYN", "HostedExchangeYN", "HostedExchangeUserID", "ExchangeServerName"})
            removeParam(QString::fromLatin1(param));
        setMailboxField(QStringLiteral("EmailStore"), QStringLiteral("pat"));
        setMailboxField(QStringLiteral("OutlookPSTFile"), storePath());
        // An earlier case may have written the profile, and with it still there the cases that
        // expect no profile would log on.
        QFile::remove(profilePath());
        // Clears the recorded boxes, so that errors() below holds those of this case alone.
        m_ui.reset();
        c.setup();

        // Without a mail store for the mailbox the result is null as well, but no box is shown,
        // not even the "Login Failed!" one.
        const SessionRef session = emGetf_Session2(m_mailbox);
        EXPECT_EQ(session != nullptr, c.loggedOn);
        if (session) {
            EXPECT_TRUE(session->loggedOn());
            Result<mail::Store> store = session->stores().defaultStore();
            ASSERT_TRUE(store);
            // For the path with .pst added this is where the fall-back shows: the field held the
            // store's path plus .pst, and the store opened is the one without it.
            EXPECT_EQ(store.value().path(), QDir::cleanPath(c.storePath));
        }
        const QStringList shownErrors = errors();
        // The loop below indexes the expected list by the position in the shown one, so the sizes
        // must agree before it starts.
        ASSERT_EQ(shownErrors.size(), c.messages.size()) << shownErrors.join(QStringLiteral(" || ")).toStdString();
        for (qsizetype i = 0; i < shownErrors.size(); ++i)
            EXPECT_TRUE(shownErrors[i].startsWith(c.messages[i])) << shownErrors[i].toStdString();
        // The caller owns what was built: the run's session is never set here.
        EXPECT_EQ(g_rdoSession, nullptr);
    }
}

// A dot in a folder above the store is part of the path: the second attempt drops only the store
// name's own extension, so it can never open a folder further up.
TEST_F(EmailLogon, TheSecondAttemptCutsOnlyTheStoreNamesExtension)
{
    // For /mail.d/pat.pst a cut at the dot in the folder name would give /mail. Both that folder
    // and /mail.d/pat are made as Maildirs, so a wrong cut would open a store and show up in its
    // path.
    const QString dotted = m_tmp.path() + QStringLiteral("/mail.d");
    // A Maildir where cutting at the path's first dot would lead.
    ASSERT_TRUE(QDir().mkpath(m_tmp.path() + QStringLiteral("/mail/Inbox/cur")));
    ASSERT_TRUE(QDir().mkpath(dotted + QStringLiteral("/pat/Inbox/cur")));
    mail::Session session;
    // The caller supplies the session and rdoLogon fills it; -1 stands for success.
    EXPECT_EQ(rdoLogon(false, session, QStringLiteral("Pat Lee"), QString(), dotted + QStringLiteral("/pat.pst"), false), -1);
    Result<mail::Store> store = session.stores().defaultStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store.value().path(), dotted + QStringLiteral("/pat"));
    // The first attempt, with .pst, failed, but a failure that the second makes good is not
    // reported.
    EXPECT_TRUE(errors().isEmpty());

    // The cut falls at the first dot after the first character of the last name: Alex.Morgan.pst
    // becomes Alex, while .mail keeps its leading dot and .mail.pst loses only .pst. Dots in
    // folders do not count, and a path that ends in a slash has an empty last name and stays as it
    // is.
    const struct {
        const char *path;
        const char *second;
    } cuts[] = {
        {"/srv/mail/pat.pst", "/srv/mail/pat"},
        {"/srv/mail/Alex.Morgan.pst", "/srv/mail/Alex"},
        {"/home/a.b/Mail/pat", "/home/a.b/Mail/pat"},
        {"/home/a.b/Mail/pat.pst", "/home/a.b/Mail/pat"},
        {"/home/pat/.mail", "/home/pat/.mail"},
        {"/home/pat/.mail.pst", "/home/pat/.mail"},
        {"pat.pst", "pat"},
        {"/srv/mail/pat.pst/", "/srv/mail/pat.pst/"},
    };
    for (const auto &c : cuts)
        EXPECT_EQ(pstPathWithoutExtension(QString::fromLatin1(c.path)), QString::fromLatin1(c.second)) << c.path;
}

TEST_F(EmailLogon, HostedExchangeCredentialsTable)
{
    // Sealed with the default store, the same one the log-on can open. The last two cases expect
    // the plain text back.
    const Result<QString> sealedMailbox = SecretStore().encrypt(QStringLiteral("box-secret"));
    const Result<QString> sealedParam = SecretStore().encrypt(QStringLiteral("param-secret"));
    ASSERT_TRUE(sealedMailbox && sealedParam);
    // An invalid variant and an empty string are different inputs here: the first means that the
    // setting has no row, the second a row with empty text.
    struct Case {
        const char *name;
        QVariant userParam;       // HostedExchangeUserID (invalid: no row)
        QVariant mailboxPassword; // of the run's mailbox
        QVariant paramPassword;   // HostedExchangePassword (invalid: no row)
        QString user;
        QString password;
    };
    // The user comes from the setting if it has text, otherwise from the name passed in. The
    // password is the mailbox's own if it has one, otherwise the setting's: with box-plain and
    // param-plain both present the result is box-plain, and with an empty mailbox password it is
    // param-plain. The mailbox password that is a typed null counts as empty.
    const Case cases[] = {
        {"user from the setting, the mailbox's password", QStringLiteral("pat@hosted.example"), QStringLiteral("box-plain"),
         QStringLiteral("param-plain"), QStringLiteral("pat@hosted.example"), QStringLiteral("box-plain")},
        {"no user setting: the mailbox name", QVariant(), QStringLiteral("box-plain"), QVariant(), QStringLiteral("Pat Lee"),
         QStringLiteral("box-plain")},
        {"empty mailbox password: the setting's", QString(), QString(), QStringLiteral("param-plain"), QStringLiteral("Pat Lee"),
         QStringLiteral("param-plain")},
        {"both empty: an empty password", QString(), QVariant(QMetaType(QMetaType::QString)), QVariant(),
         QStringLiteral("Pat Lee"), QString()},
        {"sealed passwords are opened", QVariant(), sealedMailbox.value(), sealedParam.value(), QStringLiteral("Pat Lee"),
         QStringLiteral("box-secret")},
        {"sealed setting password", QVariant(), QString(), sealedParam.value(), QStringLiteral("Pat Lee"),
         QStringLiteral("param-secret")},
    };
    // hostedExchangeLogon is given only a name, so this global tells it whose password to read.
    gnMailboxID = m_mailbox;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case whose variant is invalid writes no row, so one left from the case before would be
        // used in its place.
        removeParam(QStringLiteral("HostedExchangeUserID"));
        removeParam(QStringLiteral("HostedExchangePassword"));
        if (c.userParam.isValid())
            setParam(QStringLiteral("HostedExchangeUserID"), c.userParam.toString());
        if (c.paramPassword.isValid())
            setParam(QStringLiteral("HostedExchangePassword"), c.paramPassword.toString());
        setMailboxField(QStringLiteral("MailboxPassword"), c.mailboxPassword);
        const HostedExchangeLogon logon = hostedExchangeLogon(QStringLiteral("Pat Lee"));
        EXPECT_EQ(logon.user, c.user);
        EXPECT_EQ(logon.password, c.password);
    }
    // Falling back to the name, to the setting or to an empty password is normal and gives no
    // message.
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QStringLiteral(" || ")).toStdString();
}

// A failed hosted log-on in debug mode with logging on: the user name twice, the password nowhere.
TEST_F(EmailLogon, APasswordNeverReachesAMessageOrTheLog)
{
    const QString password = QStringLiteral("S3cret-'pw'");
    const Result<QString> sealed = SecretStore().encrypt(password);
    ASSERT_TRUE(sealed);
    // The same password is stored twice, sealed for the mailbox and in plain text as the setting,
    // so a leak from either source would be found below.
    setMailboxField(QStringLiteral("MailboxPassword"), sealed.value());
    setParam(QStringLiteral("HostedExchangePassword"), password);
    // No user ID is set, so the mailbox name serves as user too; that is why Pat Lee stands twice
    // in the Details line.
    setParam(QStringLiteral("HostedExchangeYN"), QStringLiteral("-1"));
    gnMailboxID = m_mailbox;
    Agent_SetRunFlags(false, true, true);
    LogIt(QStringLiteral("run starts"));

    EXPECT_EQ(emGetf_Session2(m_mailbox), nullptr);
    const QStringList shownErrors = errors();
    // One box more than the three of a failed hosted log-on: debug mode first shows the settings
    // it is about to use, which moves Details to index 2.
    ASSERT_EQ(shownErrors.size(), 4) << shownErrors.join(QStringLiteral(" || ")).toStdString();
    EXPECT_EQ(shownErrors[0], QStringLiteral("Outlook Log On:      sMailboxID_To: Pat Lee     fHostedExchangeYN%:-1     "
                                             "fExchangeServerYN%: 0     sExchangeServerName$:      sPSTFile$: ") +
                                  storePath());
    EXPECT_EQ(shownErrors[2], QStringLiteral("Details: Pat Lee Pat Lee"));
    EXPECT_EQ(shownErrors[3], QStringLiteral("Login Failed! Mailbox ID: %1").arg(m_mailbox));
    // Finding the Details line in this text proves that there is something to search; only then
    // does the absence of the passwords mean anything.
    const QString all = everything();
    EXPECT_TRUE(all.contains(QStringLiteral("Details: Pat Lee Pat Lee"))); // the log has the boxes too
    EXPECT_FALSE(all.contains(password));
    // The sealed form must not show up either, though it cannot be read without the key.
    EXPECT_FALSE(all.contains(sealed.value()));
}

// A mailbox password sealed under another key cannot be opened: said so, without its value.
TEST_F(EmailLogon, AnUnreadablePasswordIsReportedWithoutItsValue)
{
    // The path names another key file, so this value is sealed with a key the default store does
    // not have.
    const Result<QString> sealed =
        SecretStore(m_tmp.path() + QStringLiteral("/other/secret.key")).encrypt(QStringLiteral("correct horse"));
    ASSERT_TRUE(sealed);
    // Makes sure that the default key exists, so that opening fails because the keys differ and
    // not because there is none.
    ASSERT_TRUE(SecretStore().encrypt(QStringLiteral("makes the default key")));
    setMailboxField(QStringLiteral("MailboxPassword"), sealed.value());
    gnMailboxID = m_mailbox;

    // The log-on details still come back, with an empty password in place of the one that could
    // not be opened.
    EXPECT_EQ(hostedExchangeLogon(QStringLiteral("Pat Lee")).password, QString());
    const QStringList shownErrors = errors();
    ASSERT_EQ(shownErrors.size(), 1);
    EXPECT_TRUE(shownErrors[0].startsWith(QStringLiteral("The mail-store password of mailbox %1 cannot be read: ").arg(m_mailbox)));
    EXPECT_FALSE(everything().contains(QStringLiteral("correct horse")));
    EXPECT_FALSE(everything().contains(sealed.value()));
}

// The run's session is handed back as it is, logged on or not, and no setting is read for it.
TEST_F(EmailLogon, TheRunsSessionIsReturnedWithoutReadingSettings)
{
    // The rows are taken away first, so one found at the end would have been put there by the
    // log-on.
    for (const char *param : {"ExchangeServerYN", "HostedExchangeYN", "ExchangeServerName"})
        removeParam(QString::fromLatin1(param));
    const SessionRef loggedOff = std::make_shared<mail::Session>();
    Set_rdoSession(loggedOff);

    EXPECT_EQ(emGetf_Session2(m_mailbox), loggedOff);
    // The mailbox ID plays no part while the run has a session: another mailbox gets the same
    // object.
    EXPECT_EQ(emGetf_Session2(m_mailbox + 1), loggedOff);
    for (const char *param : {"ExchangeServerYN", "HostedExchangeYN", "ExchangeServerName"})
        EXPECT_FALSE(hasParamRow(QString::fromLatin1(param))) << param;
    // A session that is logged off is no reason for a message here; using it is left to the
    // caller.
    EXPECT_TRUE(m_ui.calls().empty());
}

// The two server modes against a real IMAP server on this computer, serving the mailbox's Maildir.
class EmailLogonOnServer : public EngineFixture {
protected:
    void SetUp() override
    {
        // The base comes first because the store path and the mailbox used below are its own.
        EngineFixture::SetUp();
        // A fatal failure in the base's SetUp only ends that function, so it has to be asked for
        // here before going on.
        if (HasFatalFailure())
            return;
        // Skipping leaves SetUp at once and the test body does not run. TearDown still does, and
        // then resets a pointer that was never set, which is harmless.
        if (!DovecotTestServer::available())
            GTEST_SKIP() << "Dovecot is not installed";
        DovecotTestServer::Options options;
        options.user = QStringLiteral("pat");
        options.password = m_password;
        // The server hands out the very Maildir that the personal-folder tests open directly.
        options.mailRoot = storePath();
        m_server = std::make_unique<DovecotTestServer>(options);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
        // On a server the store is named after the mailbox the log-on names.
        setMailboxField(QStringLiteral("MailboxName"), QStringLiteral("pat"));
        // With no personal-folder path set, a store that opens can only have come through the
        // server.
        setMailboxField(QStringLiteral("OutlookPSTFile"), QVariant());
        const Result<QString> sealed = SecretStore().encrypt(m_password);
        ASSERT_TRUE(sealed);
        setMailboxField(QStringLiteral("MailboxPassword"), sealed.value());
        setParam(QStringLiteral("ExchangeServerName"), m_server->server());
        // The password is looked up for this mailbox, as the log-on to the server is given just a
        // name.
        gnMailboxID = m_mailbox;
    }
    void TearDown() override
    {
        // The server is ended before the base clears up, as it serves files from the fixture's
        // store.
        m_server.reset();
        EngineFixture::TearDown();
    }

    const QString m_password = QStringLiteral("Pa55-word!");
    std::unique_ptr<DovecotTestServer> m_server;
};

TEST_F(EmailLogonOnServer, BothServerModesLogOnWithTheMailboxesSealedPassword)
{
    // The server knows one user, pat, and each case reaches it by another way: as the mailbox name
    // in Exchange mode, as the mailbox name in hosted mode because the user setting is empty, and
    // from the user setting itself. In the last case both switches are on and hosted Exchange is
    // followed.
    const struct {
        const char *name;
        const char *exchange;
        const char *hosted;
        const char *hostedUser;
    } cases[] = {
        {"Exchange", "-1", "0", ""},
        {"hosted Exchange, the mailbox name as user", "0", "-1", ""},
        {"hosted Exchange, its own user setting", "-1", "-1", "pat"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All three settings are written in each round, so nothing carries over from the one
        // before.
        setParam(QStringLiteral("ExchangeServerYN"), QLatin1String(c.exchange));
        setParam(QStringLiteral("HostedExchangeYN"), QLatin1String(c.hosted));
        setParam(QStringLiteral("HostedExchangeUserID"), QLatin1String(c.hostedUser));
        // The run's session is not set, so each round builds a new session and really logs on.
        SessionRef session = emGetf_Session2(m_mailbox);
        ASSERT_TRUE(session) << errors().join(QStringLiteral(" || ")).toStdString();
        const mail::Store store = emGetf_FolderStore_2(session, m_mailbox);
        ASSERT_FALSE(store.isNull());
        EXPECT_EQ(store.name(), QStringLiteral("pat"));
        // Looking up a folder goes a step further than the log-on: it shows that the store's
        // folders can be reached through the session.
        EXPECT_TRUE(store.ipmRootFolder().folder(QStringLiteral("Sent Items")));
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QStringLiteral(" || ")).toStdString();
}

TEST_F(EmailLogonOnServer, ARefusedPasswordIsReportedWithTheDetailsAndNeverShown)
{
    const QString wrong = QStringLiteral("Wr0ng-pass");
    // Replaces the right password from SetUp, sealed in the same way, so opening it works and the
    // refusal comes from the server.
    setMailboxField(QStringLiteral("MailboxPassword"), SecretStore().encrypt(wrong).value());
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("-1"));
    EXPECT_EQ(emGetf_Session2(m_mailbox), nullptr);
    const QStringList shownErrors = errors();
    ASSERT_EQ(shownErrors.size(), 3) << shownErrors.join(QStringLiteral(" || ")).toStdString();
    EXPECT_TRUE(shownErrors[0].startsWith(QStringLiteral("Fn: rdoLogon() Mailbox: pat  Cannot log on to the mailbox \"pat\" on \"") +
                                          m_server->server()));
    // The server's own reason is passed on in the text, which tells a refused password from a
    // server that cannot be reached.
    EXPECT_TRUE(shownErrors[0].contains(QStringLiteral("Authentication failed"))) << shownErrors[0].toStdString();
    // In Exchange mode the details are the mailbox name and the server; in hosted mode they are
    // the mailbox and the user.
    EXPECT_EQ(shownErrors[1], QStringLiteral("Details: pat ") + m_server->server());
    EXPECT_EQ(shownErrors[2], QStringLiteral("Login Failed! Mailbox ID: %1").arg(m_mailbox));
    EXPECT_FALSE(everything().contains(wrong));
    // The password the server would have accepted must stay out of the boxes and the log as much
    // as the wrong one that was sent.
    EXPECT_FALSE(everything().contains(m_password));
}

} // namespace
} // namespace zym::test
