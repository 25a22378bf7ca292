// Tests of the filer's server log-on modes against a real Dovecot on 127.0.0.1: link tests, refused log-on, filing folders, message lookup.
#include "filer/mailstore/MailStoreAccess.h"
#include "filer/mailstore/MailStoreChecks.h"
#include "filer/mailstore/MailStoreSettings.h"

#include "tests/filer/core/FilerDataFixture.h"
#include "tests/filer/core/FilerMailServer.h"

#include "filer/core/Globals.h"

#include "demo/MailMessage.h"
#include "demo/MaildirWriter.h"

#include "platform/mail/ItemTable.h"
#include "platform/mail/Items.h"
#include "platform/secrets/SecretStore.h"

#include <QDir>

namespace zym::test {
namespace {

// Used for both the mailbox row and the server's account, which must agree for a log-on to
// succeed.
const QString kPassword = QStringLiteral("Pa55-word!");

// Each test gets a Dovecot of its own that serves the very Maildir m_office writes to. Tests can
// therefore put mail or folders on the disk, reach them through a server log-on and check the
// result on the disk again. The mailbox and its password are set up before the server starts, and
// the server's start-up writes its parameters through setParam().
class FilerMailStoreOnServer : public FilerDataFixture {
protected:
    void SetUp() override
    {
        FilerDataFixture::SetUp();
        // A fatal failure in the base SetUp() returns only from that function, so it has to be
        // asked for here before going on.
        if (HasFatalFailure())
            return;
        // A skip in SetUp() keeps the test body from running, but TearDown() still runs, with
        // m_server empty.
        if (!DovecotTestServer::available())
            GTEST_SKIP() << "Dovecot is not installed";
        const qint64 user = addLoggedOnUser();
        Result<qint64> id = m_office.addMailbox(user, QStringLiteral("pat"), QStringLiteral("pat@example.com"), QStringLiteral("pat"));
        ASSERT_TRUE(id) << id.errorText().toStdString();
        m_mailbox = static_cast<qint32>(id.value());
        // emTest_OutlookLink() and emGetf_FolderInbox() take no mailbox and go by this global.
        gnMailboxID = m_mailbox;
        setPassword(kPassword);
        m_server = std::make_unique<FilerMailServer>();
        QString error;
        // The server is given the same password and store folder as the mailbox. It passes the
        // parameters to be set to the callback, so they land in this test's own data.
        ASSERT_TRUE(m_server->start(m_tmp.path() + QStringLiteral("/cache"), QStringLiteral("pat"), kPassword, store(),
                                    [this](const QString &name, const QVariant &value) { setParam(name, value); }, &error))
            << error.toStdString();
    }
    void TearDown() override
    {
        // Stops the server while the folders it serves are still there; the base fixture is taken
        // down after it.
        m_server.reset();
        FilerDataFixture::TearDown();
    }
    QString store() const { return m_office.mailboxStore(QStringLiteral("pat")); }
    // Any old row is deleted first, so a test can set a parameter again that is already there, as
    // with HostedExchangeYN.
    void setParam(const QString &name, const QVariant &value)
    {
        runIn(layout().mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        const Status set = m_office.setParam(name, value);
        ASSERT_TRUE(set) << set.errorText().toStdString();
    }
    // The mailbox's password, sealed as the settings keep it; no personal-folder path.
    void setPassword(const QString &password)
    {
        // Can be called again to replace the password, which is how a test makes the mailbox
        // disagree with the server.
        const Result<QString> sealed = SecretStore().encrypt(password);
        ASSERT_TRUE(sealed);
        runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET MailboxPassword = ?, OutlookPSTFile = NULL"), {sealed.value()});
    }
    // Titles and texts of all calls recorded since the last m_ui.reset(), for checking that
    // something was not shown anywhere.
    QString everything() const
    {
        QStringList texts;
        for (const UiCall &call : m_ui.calls())
            texts << call.title << call.text;
        return texts.join(QLatin1Char('\n'));
    }

    qint32 m_mailbox = 0;
    // Empty when SetUp() skipped or failed early; resetting it in TearDown() is harmless then.
    std::unique_ptr<FilerMailServer> m_server;
};

// The fixture starts in Exchange mode; the second half switches to hosted Exchange on the same
// server.
TEST_F(FilerMailStoreOnServer, TheLinkTestsPassThroughBothServerModes)
{
    EXPECT_TRUE(emTest_MailboxLink(m_mailbox));
    EXPECT_TRUE(emTest_RDOSession(m_mailbox));
    EXPECT_TRUE(shown(UiCallKind::StatusShow)
                    .contains(QStringLiteral("Logging on to Exchange Server ") + m_server->server() + QStringLiteral("  for pat")));
    emTest_OutlookLink();
    // A success is an information box, not an error.
    EXPECT_EQ(shown(UiCallKind::Information), QStringList{QStringLiteral("*** Outlink Link Test for mailbox Successful! ***")});
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    // Without this, status texts from the first half would mix with those of the hosted log-on
    // checked below.
    m_ui.reset();
    setParam(QStringLiteral("HostedExchangeYN"), QStringLiteral("-1"));
    SessionRef hosted = emGetf_Session2(m_mailbox);
    ASSERT_TRUE(hosted);
    EXPECT_EQ(emGetf_FolderStore_2(hosted, m_mailbox).name(), QStringLiteral("pat"));
    // This text belongs to the hosted mode, so it shows that the session came from a new log-on
    // after the switch.
    EXPECT_TRUE(shown(UiCallKind::StatusShow).contains(QStringLiteral("Logging on for pat")));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// The server is there but refuses, and the log-on shows the same five boxes as for a server that
// cannot be reached. Only the first one carries the server's own reason.
TEST_F(FilerMailStoreOnServer, ARefusedPasswordShowsTheExchangeBoxesButNeverThePassword)
{
    const QString wrong = QStringLiteral("Wr0ng-pass");
    // Changes the mailbox's side only; the server still expects kPassword.
    setPassword(wrong);
    EXPECT_FALSE(emTest_MailboxLink(m_mailbox));
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 5) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("Authentication failed"))) << errors.at(0).toStdString();
    EXPECT_EQ(errors.at(1), QStringLiteral("Failed at LogonExchangeMailbox: pat Exchange Server: ") + m_server->server());
    EXPECT_EQ(errors.at(2), QStringLiteral("Try turning off Exchange Server and Hosted Exchange in Admin Options"));
    EXPECT_TRUE(errors.at(3).startsWith(QStringLiteral("Session Logon failed for - pat on ") + m_server->server()));
    EXPECT_EQ(errors.at(4), QStringLiteral("Login Failed! Mailbox ID: ") + QString::number(m_mailbox));
    // Neither the password that was tried nor the right one may appear in any title or text.
    EXPECT_FALSE(everything().contains(wrong));
    EXPECT_FALSE(everything().contains(kPassword));
}

TEST_F(FilerMailStoreOnServer, TheFilingFoldersAreMadeOnTheServerOnce)
{
    setIni(QStringLiteral("Folders"), QStringLiteral("FolderLorn_Inbox"), QStringLiteral("Filed In"));
    setIni(QStringLiteral("Folders"), QStringLiteral("FolderLorn_SentItems"), QStringLiteral("Filed Out"));
    setIni(QStringLiteral("Folders"), QStringLiteral("FolderLorn_JunkMail"), QStringLiteral("Junk"));
    setParam(QStringLiteral("OutlookFolder_Inbox_Personal"), QStringLiteral("Personal"));

    // The junk folder is missing: only the two roots are made.
    EXPECT_TRUE(emMessages_ImportFolders_Create(m_mailbox));
    // Checks for "cur", because a directory without it would not be a Maildir folder.
    EXPECT_TRUE(QDir(store() + QStringLiteral("/Filed In/cur")).exists());
    EXPECT_TRUE(QDir(store() + QStringLiteral("/Filed Out/cur")).exists());
    EXPECT_FALSE(QDir(store() + QStringLiteral("/Junk")).exists());

    ASSERT_TRUE(demo::MaildirWriter::createFolder(store() + QStringLiteral("/Junk")));
    // Called after the test has written to the store on the disk itself and before the server is
    // used again.
    m_server->handOver();
    EXPECT_TRUE(emMessages_ImportFolders_Create(m_mailbox));
    EXPECT_TRUE(QDir(store() + QStringLiteral("/Junk/Personal/cur")).exists());

    // Folders below the Inbox are made where the Maildir layer keeps them.
    SessionRef session = emGetf_Session2(m_mailbox);
    ASSERT_TRUE(session);
    // Makes a single folder directly, with "Inbox" as the parent, which the set-up above does not
    // do.
    emMessages_ImportFolder_One_Folder_Create(session, QStringLiteral("pat"), QStringLiteral("Inbox"), QStringLiteral("Clients"),
                                              QString(), m_mailbox);
    EXPECT_TRUE(QDir(store() + QStringLiteral("/Inbox/Clients/cur")).exists());
    // The folder was made as "Inbox" and "Clients"; finding it under other spellings shows that
    // the check ignores case.
    EXPECT_TRUE(emGetf_FolderExistsYN(emGetf_FolderStore_2(session, m_mailbox), QStringLiteral("INBOX"), QStringLiteral("clients"),
                                      QString()));

    const QStringList before = QDir(store()).entryList();
    EXPECT_TRUE(emMessages_ImportFolders_Create(m_mailbox));
    EXPECT_EQ(QDir(store()).entryList(), before);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

TEST_F(FilerMailStoreOnServer, AMessageIsFoundAgainByItsIdThroughTheKeptFolders)
{
    const Result<QString> received = m_office.deliver(QStringLiteral("pat"), QStringLiteral("Inbox"),
        demo::MailMessage().from(QStringLiteral("A"), QStringLiteral("a@example.com")).subject(QStringLiteral("In")).messageId(QStringLiteral("in-1@example.com")).body(QStringLiteral("x")), false);
    ASSERT_TRUE(received);
    m_server->handOver();

    // This call logs on and keeps the session, which the lookups below then share.
    const zym::mail::Folder inbox = emGetf_FolderInbox();
    ASSERT_FALSE(inbox.isNull()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(g_rdoSession);
    Result<zym::mail::Items> items = inbox.items();
    ASSERT_TRUE(items);
    ASSERT_EQ(items.value().count(), 1);
    // The ID is read from the server's item, not taken from deliver(), whose result only shows
    // that the message was written. Items count from 1, and the check above makes sure there is
    // one.
    const QString id = items.value().item(1).value().entryId();

    SessionRef session = emGetf_Session2(m_mailbox);
    EXPECT_EQ(session, g_rdoSession);
    EXPECT_EQ(emGetf_Message_4(session, QStringLiteral("Inbox"), id, true, m_mailbox).subject(), QStringLiteral("In"));
    // The same ID in the wrong folder gives a null message and, as the next check shows, no error.
    EXPECT_TRUE(emGetf_Message_4(session, QStringLiteral("Sent Items"), id, false, m_mailbox).isNull());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace zym::test
