// Tests of the filer's mail-store log-on, link tests, store and folders, message lookup and filing-folder set-up on Maildir stores.
#include "filer/mailstore/MailStoreAccess.h"
#include "filer/mailstore/MailStoreChecks.h"
#include "filer/mailstore/MailStoreSettings.h"

#include "tests/filer/core/FilerDataFixture.h"

#include "filer/core/Globals.h"

#include "demo/MailMessage.h"

#include "platform/ini/IniFile.h"
#include "platform/mail/MailProfile.h"

#include <QDir>

namespace zym::test {
namespace {

// Each test works on Maildir stores made by m_office, with a user logged on and the mail profile
// pointed into the test's own folder. The filer keeps its session and folders in globals, so the
// fixture clears them and the settings cache on both sides of a test. Tests change mailbox rows,
// parameters or ini values, call the filer's functions and then compare the UI calls recorded in
// m_ui.
class FilerMailStoreChecks : public FilerDataFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the lines below already use its temporary folder
        // and its user helper.
        FilerDataFixture::SetUp();
        // A session left in g_rdoSession by an earlier test would answer the link tests without
        // any log-on, so failures expected here could turn into passes.
        clearFilerMailObjects();
        clearMailStoreSettingsCache();
        // The path is only set here. The file does not exist until a test calls writeProfile(), so
        // tests that skip that call run without a profile.
        mail::MailProfile::setDefaultPath(m_tmp.path() + QStringLiteral("/profile/MailProfile.ini"));
        m_user = addLoggedOnUser();
    }
    void TearDown() override
    {
        // The kept mail objects are dropped before the base fixture is taken down, so they do not
        // outlive the stores they were opened on.
        clearFilerMailObjects();
        clearMailStoreSettingsCache();
        mail::MailProfile::setDefaultPath(QString());
        FilerDataFixture::TearDown();
    }
    // Adds a mailbox whose store name and store folder both come from the one name given. It
    // returns a value, so it cannot use a fatal ASSERT; after a failure it reports the error and
    // the test goes on with ID 0.
    qint32 mailbox(const QString &store)
    {
        Result<qint64> id = m_office.addMailbox(m_user, store, QString(), store);
        EXPECT_TRUE(id) << id.errorText().toStdString();
        return id ? static_cast<qint32>(id.value()) : 0;
    }
    // Writes a profile with two stores of different kinds, so a test can tell which one a setting
    // came from. The default is Store2, the mailbox with the server name, while Store1 is the
    // personal-folders store. Both paths go through a single arg() call, so a "%2" inside the
    // first path would not be replaced.
    void writeProfile()
    {
        const QString text = QStringLiteral("[Profile]\nUserName=Pat Jones\nDefaultStore=Pat Store\n"
                                            "[Store1]\nName=Archive\nKind=PersonalFolders\nPath=%1\n"
                                            "[Store2]\nName=Pat Store\nKind=Mailbox\nPath=%2\nServer=mail.example.com\n")
                                 .arg(m_office.mailboxStore(QStringLiteral("archive")), m_office.mailboxStore(QStringLiteral("pat")));
        m_tmp.write(QStringLiteral("profile/MailProfile.ini"), text.toUtf8());
    }
    // The ASSERT ends only this helper when it fails, not the test that called it; the test is
    // still marked as failed.
    void setParam(const QString &name, const QVariant &value)
    {
        const Status set = m_office.setParam(name, value);
        ASSERT_TRUE(set) << set.errorText().toStdString();
    }
    // Looks at the disk rather than asking the filer, so it proves that a folder was really made.
    // The relative path may have several levels, such as "Junk/Personal".
    bool folderThere(const QString &store, const QString &relative) const
    {
        return QDir(m_office.mailboxStore(store) + QLatin1Char('/') + relative).exists();
    }

    // The user that mailbox() adds its mailboxes for; set in SetUp().
    qint64 m_user = 0;
};

// The plain good case for both link tests. It also requires that a working log-on shows no error
// box.
TEST_F(FilerMailStoreChecks, AMailboxWhoseStoreIsThereHasALink)
{
    EXPECT_TRUE(emTest_SessionObject());
    const qint32 good = mailbox(QStringLiteral("pat"));
    EXPECT_TRUE(emTest_MailboxLink(good));
    EXPECT_TRUE(emTest_RDOSession(good));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// The log-on and the link test each report the failure, so one failed call gives two boxes: first
// the path that could not be opened, then the mailbox ID.
TEST_F(FilerMailStoreChecks, AMissingStoreFailsTheLinkWithTheLogOnsMessages)
{
    const qint32 gone = mailbox(QStringLiteral("gone"));
    const QString nowhere = m_tmp.path() + QStringLiteral("/nowhere");
    // Only the path in this mailbox's row is changed, so the store folder made with the mailbox
    // plays no part in the log-on.
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET OutlookPSTFile = ? WHERE MailboxID = ?"), {nowhere, gone});
    EXPECT_FALSE(emTest_MailboxLink(gone));
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 2) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("Session Logon failed for - ") + nowhere + QStringLiteral("\r\n")));
    EXPECT_EQ(errors.at(1), QStringLiteral("Login Failed! Mailbox ID: ") + QString::number(gone));
    EXPECT_FALSE(emTest_RDOSession(gone));

    // emTest_OutlookLink() takes no argument and works on the mailbox in gnMailboxID, so that has
    // to be set first.
    gnMailboxID = gone;
    emTest_OutlookLink();
    // The recorded errors have been piling up since the start of the test, so only the last one is
    // compared.
    EXPECT_EQ(shown(UiCallKind::Error).constLast(),
              QStringLiteral("Outlook failed to start for Mailbox ID ") + QString::number(gone) + QStringLiteral("!"));
}

// An empty store name fails without a message, unlike a store path that cannot be opened. Code
// that relies on the link test therefore cannot count on an error box being shown.
TEST_F(FilerMailStoreChecks, AMailboxWithoutAStoreNameHasNoSessionAndNoMessage)
{
    const qint32 id = mailbox(QStringLiteral("pat"));
    // There is no WHERE, so a second mailbox added to this test before this line would lose its
    // store name too.
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET EmailStore = NULL"));
    EXPECT_FALSE(emTest_MailboxLink(id));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

// The same mailbox ID is tried before and after the profile is written. The second try passes,
// which shows that a failed log-on is not remembered.
TEST_F(FilerMailStoreChecks, AMailboxWithoutAPersonalFolderPathUsesTheDefaultProfile)
{
    const qint32 id = mailbox(QStringLiteral("pat"));
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET OutlookPSTFile = NULL"));
    EXPECT_FALSE(emTest_MailboxLink(id)); // no profile yet
    // The profile names the archive store as well as the default one, so that store is made before
    // the profile is used. Being added after the update, this mailbox keeps its own path.
    mailbox(QStringLiteral("archive"));
    writeProfile();
    EXPECT_TRUE(emTest_MailboxLink(id));
}

// Runs the two server modes one after the other against an address where the log-on must fail, and
// compares the boxes of each. The modes differ in their messages: five errors for Exchange, three
// for hosted Exchange.
TEST_F(FilerMailStoreChecks, ExchangeAndHostedExchangeFailWithTheirMessagesAndNeverShowThePassword)
{
    const qint32 id = mailbox(QStringLiteral("pat"));
    // With the personal-folder path gone, the log-on goes to the server, and MailboxName is the
    // account name that appears in the messages.
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET OutlookPSTFile = NULL, MailboxName = 'pat@example.com'"));
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("-1"));
    // Nothing listens on that port of this computer.
    setParam(QStringLiteral("ExchangeServerName"), QStringLiteral("127.0.0.1:1"));
    setParam(QStringLiteral("HostedExchangeYN"), QStringLiteral("0"));
    EXPECT_FALSE(emTest_MailboxLink(id));
    QStringList errors = shown(UiCallKind::Error);
    // The first box is counted but its text is not compared here; the other four are.
    ASSERT_EQ(errors.size(), 5) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(errors.at(1), QStringLiteral("Failed at LogonExchangeMailbox: pat@example.com Exchange Server: 127.0.0.1:1"));
    EXPECT_EQ(errors.at(2), QStringLiteral("Try turning off Exchange Server and Hosted Exchange in Admin Options"));
    EXPECT_TRUE(errors.at(3).startsWith(QStringLiteral("Session Logon failed for - pat@example.com on 127.0.0.1:1")));
    EXPECT_EQ(errors.at(4), QStringLiteral("Login Failed! Mailbox ID: ") + QString::number(id));
    // The two blanks before "for" belong to the expected text.
    EXPECT_TRUE(shown(UiCallKind::StatusShow).contains(QStringLiteral("Logging on to Exchange Server 127.0.0.1:1  for pat@example.com")));

    // Clears the recorded calls, so the second half counts only its own three errors.
    m_ui.reset();
    // The parameter already has a row from the first half, so it is changed in place.
    // ExchangeServerYN stays at -1, so this also shows that hosted Exchange wins when both are on.
    runIn(layout().mainFile(), QStringLiteral("UPDATE Param SET ParamValue = '-1' WHERE ParamName = 'HostedExchangeYN'"));
    setParam(QStringLiteral("HostedExchangePassword"), QStringLiteral("s3cret-pw"));
    EXPECT_FALSE(emTest_MailboxLink(id));
    errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 3) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(errors.at(0).startsWith(QStringLiteral("Fn: rdoLogon() Mailbox: pat@example.com  ")));
    EXPECT_EQ(errors.at(1), QStringLiteral("Details: pat@example.com pat@example.com"));
    // Searches all that was shown, not just the errors, since a status text could give the
    // password away as well.
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("s3cret-pw")));
    EXPECT_TRUE(shown(UiCallKind::StatusShow).contains(QStringLiteral("Logging on for pat@example.com")));
    // The status display must be hidden again even though the log-on failed.
    EXPECT_FALSE(m_ui.callsOf(UiCallKind::StatusHide).empty());
}

// Getting the Inbox logs on and keeps the session in g_rdoSession; later calls for the same
// mailbox reuse it.
TEST_F(FilerMailStoreChecks, TheInboxLogOnIsKeptAndTheLinkTestsThenPassWithoutANewLogOn)
{
    // emGetf_FolderInbox() takes its mailbox from this global.
    gnMailboxID = mailbox(QStringLiteral("pat"));
    ASSERT_FALSE(emGetf_FolderInbox().isNull());
    ASSERT_TRUE(g_rdoSession);
    const SessionRef kept = g_rdoSession;
    // Compares the session objects themselves: a second log-on would give a different one.
    EXPECT_EQ(emGetf_Session2(gnMailboxID), kept);
    EXPECT_EQ(emGetf_FolderSentItems().name(), QStringLiteral("Sent Items"));
    // "INBOX" finds the kept Inbox, so case does not matter for this name. A name such as "Hold"
    // gives a null folder instead of a fallback.
    EXPECT_EQ(emGetf_Folder(QStringLiteral("INBOX")), g_rdoFolderInbox);
    EXPECT_TRUE(emGetf_Folder(QStringLiteral("Hold")).isNull());

    // Even with its store gone from the disk, the kept session answers the link tests.
    QDir(m_office.mailboxStore(QStringLiteral("pat"))).removeRecursively();
    EXPECT_TRUE(emTest_MailboxLink(gnMailboxID));
    emTest_OutlookLink();
    // A success is an information box, not an error.
    EXPECT_EQ(shown(UiCallKind::Information), QStringList{QStringLiteral("*** Outlink Link Test for mailbox Successful! ***")});
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

// The log-on goes by the store's path and still succeeds, while emGetf_FolderStore_2() looks for
// the name in EmailStore. A wrong name therefore fails only at the second step, with one error and
// a null store.
TEST_F(FilerMailStoreChecks, AStoreNameTheSessionDoesNotKnowFailsWithoutFallingBack)
{
    const qint32 id = mailbox(QStringLiteral("pat"));
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET EmailStore = 'Other Store'"));
    SessionRef session = emGetf_Session2(id);
    ASSERT_TRUE(session);
    EXPECT_TRUE(emGetf_FolderStore_2(session, id).isNull());
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith(QStringLiteral("Fn: emGetf_FolderStore_2() for Folder Store: Other Store  Error: ")));
}

// The ID that deliver() returns is the one the lookup takes, and it counts only within the folder
// that is named.
TEST_F(FilerMailStoreChecks, AMessageIsFoundAgainByItsIdInInboxOrSentItems)
{
    const qint32 id = mailbox(QStringLiteral("pat"));
    gnMailboxID = id;
    const Result<QString> received = m_office.deliver(QStringLiteral("pat"), QStringLiteral("Inbox"),
        demo::MailMessage().from(QStringLiteral("A"), QStringLiteral("a@example.com")).subject(QStringLiteral("In")).body(QStringLiteral("x")), false);
    const Result<QString> sent = m_office.deliver(QStringLiteral("pat"), QStringLiteral("Sent Items"),
        demo::MailMessage().from(QStringLiteral("P"), QStringLiteral("p@example.com")).subject(QStringLiteral("Out")).body(QStringLiteral("y")), true);
    // Both results are checked before value() is called on them below.
    ASSERT_TRUE(received && sent);

    SessionRef session = emGetf_Session2(id);
    EXPECT_EQ(emGetf_Message_4(session, QStringLiteral("Inbox"), received.value(), true, id).subject(), QStringLiteral("In"));
    EXPECT_EQ(emGetf_Message_4(session, QStringLiteral("Sent Items"), sent.value(), false, id).subject(), QStringLiteral("Out"));
    // The sent message does exist, but not in the Inbox, so the result is null.
    EXPECT_TRUE(emGetf_Message_4(session, QStringLiteral("Inbox"), sent.value(), true, id).isNull());
    // IDs are compared with case: the same ID in capitals finds nothing.
    EXPECT_TRUE(emGetf_Message_4(session, QStringLiteral("Inbox"), received.value().toUpper(), true, id).isNull());
    // The lookup writes the filer's RowNoMax default when it is missing.
    EXPECT_EQ(IniFile(iniPath()).read(QStringLiteral("Params"), QStringLiteral("RowNoMax")), QStringLiteral("550"));
    // The two lookups that found nothing must not have shown an error either.
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// Calls the same set-up three times on one store: without the junk folder, with it, and with
// nothing left to make. Each run returns true, so the result alone does not tell whether all
// folders were made.
TEST_F(FilerMailStoreChecks, TheFilingFoldersAreMadeOnceWithTheirRules)
{
    const qint32 id = mailbox(QStringLiteral("pat"));
    setIni(QStringLiteral("Folders"), QStringLiteral("FolderLorn_Inbox"), QStringLiteral("Filed In"));
    setIni(QStringLiteral("Folders"), QStringLiteral("FolderLorn_SentItems"), QStringLiteral("Filed Out"));
    setIni(QStringLiteral("Folders"), QStringLiteral("FolderLorn_JunkMail"), QStringLiteral("Junk"));
    setParam(QStringLiteral("OutlookFolder_Inbox_Personal"), QStringLiteral("Personal"));

    // The junk folder is missing: only the two roots are made.
    EXPECT_TRUE(emMessages_ImportFolders_Create(id));
    EXPECT_TRUE(folderThere(QStringLiteral("pat"), QStringLiteral("Filed In")));
    EXPECT_TRUE(folderThere(QStringLiteral("pat"), QStringLiteral("Filed Out")));
    EXPECT_FALSE(folderThere(QStringLiteral("pat"), QStringLiteral("Junk")));
    EXPECT_FALSE(folderThere(QStringLiteral("pat"), QStringLiteral("Personal")));

    // With the junk folder there, the personal folders go below it; the sent one only gets its
    // "Archive" inside a "Sent Items" that is already there.
    QDir().mkpath(m_office.mailboxStore(QStringLiteral("pat")) + QStringLiteral("/Junk/Sent Items/cur"));
    // A Maildir folder consists of cur, new and tmp. mkpath() also makes the parents, but Junk
    // still needs its own three to count as a mail folder.
    QDir().mkpath(m_office.mailboxStore(QStringLiteral("pat")) + QStringLiteral("/Junk/Sent Items/new"));
    QDir().mkpath(m_office.mailboxStore(QStringLiteral("pat")) + QStringLiteral("/Junk/Sent Items/tmp"));
    QDir().mkpath(m_office.mailboxStore(QStringLiteral("pat")) + QStringLiteral("/Junk/cur"));
    QDir().mkpath(m_office.mailboxStore(QStringLiteral("pat")) + QStringLiteral("/Junk/new"));
    QDir().mkpath(m_office.mailboxStore(QStringLiteral("pat")) + QStringLiteral("/Junk/tmp"));
    EXPECT_TRUE(emMessages_ImportFolders_Create(id));
    EXPECT_TRUE(folderThere(QStringLiteral("pat"), QStringLiteral("Junk/Personal")));
    EXPECT_TRUE(folderThere(QStringLiteral("pat"), QStringLiteral("Junk/Sent Items/Archive")));

    // A second run makes nothing new and says nothing.
    const QStringList before = QDir(m_office.mailboxStore(QStringLiteral("pat"))).entryList();
    EXPECT_TRUE(emMessages_ImportFolders_Create(id));
    // entryList() covers only the top level of the store, so this compares the names directly
    // below it.
    EXPECT_EQ(QDir(m_office.mailboxStore(QStringLiteral("pat"))).entryList(), before);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// With no junk folder name set, the personal folder goes straight into the store. The name set for
// its subfolder then has no effect, and no "Archive" is made in "Sent Items".
TEST_F(FilerMailStoreChecks, WithoutAJunkFolderNameThePersonalFolderGoesToTheTop)
{
    const qint32 id = mailbox(QStringLiteral("pat"));
    setParam(QStringLiteral("OutlookFolder_Inbox_Personal"), QStringLiteral("Private"));
    setParam(QStringLiteral("OutlookFolder_Inbox_Personal_Sub"), QStringLiteral("Deep"));
    EXPECT_TRUE(emMessages_ImportFolders_Create(id));
    EXPECT_TRUE(folderThere(QStringLiteral("pat"), QStringLiteral("Private")));
    EXPECT_FALSE(folderThere(QStringLiteral("pat"), QStringLiteral("Private/Deep")));
    EXPECT_FALSE(folderThere(QStringLiteral("pat"), QStringLiteral("Sent Items/Archive")));
}

TEST_F(FilerMailStoreChecks, TheProfileGivesUserStoreServerAndPersonalFolders)
{
    mailbox(QStringLiteral("pat"));
    mailbox(QStringLiteral("archive"));
    writeProfile();

    OutlookSettings settings;
    EXPECT_TRUE(emGetf_OutlookSettings(settings));

    EXPECT_EQ(settings.mailboxName, QStringLiteral("Pat Jones"));
    EXPECT_EQ(settings.storeName, QStringLiteral("Pat Store"));
    EXPECT_EQ(settings.exchangeServerName, QStringLiteral("mail.example.com"));
    // The personal-folder path comes from Store1, although the default store is Store2, which
    // supplied the store name and the server.
    EXPECT_EQ(settings.pstFile, m_office.mailboxStore(QStringLiteral("archive")));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    // Takes no settings from the caller; it reads the profile itself and shows the values in a
    // single message box.
    emOutlookSettings_Show();
    const auto boxes = m_ui.callsOf(UiCallKind::Message);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front().text, QStringLiteral("\r\nMailbox Name: Pat Jones\r\n\r\nEmail Store Name: Pat Store\r\n\r\n"
                                                 "File Path: %1\r\nServer Name (for Exch Server): mail.example.com\r\n\r\n")
                                      .arg(m_office.mailboxStore(QStringLiteral("archive"))));
}

// No profile is written here, yet the function returns true. A caller can tell the failure only by
// the error box and the fields that stay empty.
TEST_F(FilerMailStoreChecks, AProfileThatCannotBeReadIsReportedAndGivesNothing)
{
    OutlookSettings settings;
    EXPECT_TRUE(emGetf_OutlookSettings(settings));
    EXPECT_EQ(shown(UiCallKind::Error), (QStringList{QStringLiteral("RDO Session Logon Failed!")}));
    EXPECT_TRUE(settings.mailboxName.isEmpty());
    EXPECT_TRUE(settings.storeName.isEmpty());
}

} // namespace
} // namespace zym::test
