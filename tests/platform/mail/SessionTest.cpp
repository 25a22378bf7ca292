// Tests of the mail profile and the log-on modes of a session.
#include "platform/mail/Session.h"

#include "platform/mail/MailError.h"
#include "platform/mail/MailProfile.h"
#include "tests/platform/mail/MailTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zym::mail {
namespace {

using zym::test::TempFolder;

// Builds a small mail world on disk for every test: a mailbox store with Inbox and Sent Items, and
// a public store with a nested folder. A test usually writes a profile text with writeProfile,
// passes the returned path to a Session, calls logon and then reads the result through stores().
// The personal-folder tests skip the profile and give a store path straight to logonPstStore.
// Failures are checked by their MailError code and, where the wording matters, by a fragment of
// the error text.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last path component matters: the personal-folder log-on test expects the store to be
        // named "alex" after it.
        m_mailbox = m_temp.filePath(QStringLiteral("mail/alex"));
        m_public = m_temp.filePath(QStringLiteral("public"));
        test::makeStore(m_mailbox, {QStringLiteral("Inbox"), QStringLiteral("Sent Items")});
        test::makeStore(m_public, {QStringLiteral("All Public Folders/PROJECTS")});
    }

    // Returns the path to hand to Session. Every profile goes to the same file, so a loop that
    // writes several must build and log on its Session before writing the next one.
    QString writeProfile(const QByteArray &text) const
    {
        return m_temp.write(QStringLiteral("config/zym/MailProfile.ini"), text);
    }

    // Three stores that differ on purpose. Archive has a relative path and no folder on disk,
    // while the other two point at the stores made in SetUp. DefaultStore is written in lower case
    // although the store is "Alex's Mailbox", so a log-on with this profile also needs name
    // matching that ignores case.
    QByteArray standardProfile() const
    {
        return "[Profile]\n"
               "UserName=Alex Morgan\n"
               "DefaultStore=alex's mailbox\n"
               "\n"
               "[Store1]\n"
               "Name=Archive\n"
               "Kind=PersonalFolders\n"
               "Path=mail/archive\n"
               "\n"
               "[Store2]\n"
               "Name=Alex's Mailbox\n"
               "Kind=Mailbox\n"
               "Path=" + m_mailbox.toUtf8() + "\n"
               "Server=mail.example.com\n"
               "\n"
               "[Store3]\n"
               "Name=Public Folders\n"
               "Kind=PublicFolders\n"
               "Path=" + m_public.toUtf8() + "\n";
    }

    // GoogleTest constructs a new fixture object for each TEST_F, so this folder and the two paths
    // below are not shared between tests.
    TempFolder m_temp;
    QString m_mailbox;
    QString m_public;
};

TEST_F(SessionTest, DefaultProfileOpensEveryStoreWithTheDefaultOne)
{
    Session session(writeProfile(standardProfile()));
    // Constructing a session with a valid profile path does not log it on; only the call to logon
    // does.
    EXPECT_FALSE(session.loggedOn());
    const Status logged = session.logon();
    ASSERT_TRUE(logged.ok()) << logged.errorText().toStdString();
    EXPECT_TRUE(session.loggedOn());
    EXPECT_EQ(session.currentUser(), QStringLiteral("Alex Morgan"));
    EXPECT_EQ(session.exchangeMailboxServerName(), QStringLiteral("mail.example.com"));

    const Stores &stores = session.stores();
    // Stops the test on a wrong count, since first() below needs a non-empty list.
    ASSERT_EQ(stores.count(), 3);
    QStringList names;
    QList<StoreKind> kinds;
    for (const Store &store : stores) {
        names << store.name();
        kinds << store.kind();
    }
    // The stores keep the order of the profile's sections; the default store is not moved to the
    // front.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Archive"), QStringLiteral("Alex's Mailbox"), QStringLiteral("Public Folders")}));
    EXPECT_EQ(kinds, (QList<StoreKind>{StoreKind::PersonalFolders, StoreKind::PrimaryMailbox, StoreKind::PublicFolders}));
    // A relative path is taken from the profile's folder.
    EXPECT_EQ(stores.list().first().path(), m_temp.filePath(QStringLiteral("config/zym/mail/archive")));

    Result<Store> byDefault = stores.defaultStore();
    ASSERT_TRUE(byDefault.ok());
    EXPECT_EQ(byDefault.value().name(), QStringLiteral("Alex's Mailbox"));
    EXPECT_EQ(byDefault.value().path(), m_mailbox);

    Result<Store> byName = stores.item(QStringLiteral("ALEX'S MAILBOX"));
    ASSERT_TRUE(byName.ok());
    // Both lookups must lead to the same underlying data, not merely to two stores with equal
    // names.
    EXPECT_EQ(byName.value().data(), byDefault.value().data());
    // Folder lookup ignores case too, and the folder found reports its name as it is on disk,
    // "Inbox".
    Result<Folder> inbox = byName.value().ipmRootFolder().folder(QStringLiteral("inbox"));
    ASSERT_TRUE(inbox.ok());
    EXPECT_EQ(inbox.value().name(), QStringLiteral("Inbox"));

    Result<Store> publicStore = stores.findExchangePublicFoldersStore();
    ASSERT_TRUE(publicStore.ok());
    EXPECT_TRUE(publicStore.value().ipmRootFolder().folder(QStringLiteral("All Public Folders")).ok());

    Result<Store> unknown = stores.item(QStringLiteral("Nobody"));
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(mailError(unknown.error()), MailError::UnknownStore);
    EXPECT_TRUE(unknown.errorText().contains(QStringLiteral("Nobody")));
}

TEST_F(SessionTest, DefaultProfileComesFromTheSettablePath)
{
    const QString path = writeProfile(standardProfile());
    // The default path is static state shared by the whole process, so it has to be set before the
    // Session is constructed and put back at the end. The checks in between are EXPECT, not
    // ASSERT, because a failed ASSERT would return early and leave this path set for later tests.
    MailProfile::setDefaultPath(path);
    Session session;
    EXPECT_EQ(session.profilePath(), path);
    EXPECT_TRUE(session.logon().ok());
    MailProfile::setDefaultPath(QString());
    EXPECT_TRUE(Session().profilePath().endsWith(QStringLiteral("/zym/MailProfile.ini")));
}

TEST_F(SessionTest, ProfileWithoutDefaultUsesTheFirstStoreAndNoPublicStore)
{
    // The smallest profile that logs on: a section called [Store] without a number, no Kind and no
    // [Profile] section. The missing Kind gives PrimaryMailbox, and the missing UserName gives an
    // empty current user.
    Session session(writeProfile("[Store]\nName=Only\nPath=" + m_mailbox.toUtf8() + "\n"));
    ASSERT_TRUE(session.logon().ok());
    EXPECT_EQ(session.stores().defaultStore().value().name(), QStringLiteral("Only"));
    EXPECT_EQ(session.stores().defaultStore().value().kind(), StoreKind::PrimaryMailbox);
    EXPECT_EQ(session.currentUser(), QString());
    Result<Store> publicStore = session.stores().findExchangePublicFoldersStore();
    ASSERT_FALSE(publicStore.ok());
    EXPECT_EQ(mailError(publicStore.error()), MailError::UnknownStore);
}

struct BadProfile {
    const char *name;
    QByteArray text; // "@MAILBOX@" stands for the mailbox's path
    // A fragment that the log-on error must contain, not the whole message.
    const char *inError;
};

TEST_F(SessionTest, BadProfilesFailTheLogOnAndSayWhy)
{
    // In "two of a name", A and a count as the same name. In the last case the long comment is the
    // fourth line, after the section, Name and Path lines, and its length is 2 for "; " plus
    // 70000, which makes 70002 without the line end. Even a comment line is therefore subject to
    // the length limit.
    const QList<BadProfile> cases = {
        {"no stores", "[Profile]\nUserName=x\n", "lists no mail store"},
        {"no name", "[Store1]\nPath=@MAILBOX@\n", "names no store"},
        {"no path", "[Store1]\nName=A\n", "has no path"},
        {"bad kind", "[Store1]\nName=A\nKind=Exchange2003\nPath=@MAILBOX@\n", "unknown kind \"Exchange2003\""},
        {"two of a name", "[Store1]\nName=A\nPath=@MAILBOX@\n[Store2]\nName=a\nPath=@MAILBOX@\n", "two stores are named"},
        {"unknown default", "[Profile]\nDefaultStore=B\n[Store1]\nName=A\nPath=@MAILBOX@\n", "default store \"B\""},
        {"default missing on disk", "[Store1]\nName=A\nPath=@MAILBOX@/gone\n", "does not exist"},
        {"an absurd line", "[Store1]\nName=A\nPath=@MAILBOX@\n; " + QByteArray(70000, 'x') + "\n",
         "is refused: line 4 is 70002 characters long"},
    };
    for (const BadProfile &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases are const, so the placeholder is replaced in a copy. The mailbox path differs
        // per run and is known only after SetUp.
        QByteArray text = c.text;
        text.replace("@MAILBOX@", m_mailbox.toUtf8());
        Session session(writeProfile(text));
        const Status logged = session.logon();
        ASSERT_FALSE(logged.ok());
        EXPECT_EQ(mailError(logged.error()), MailError::LogonFailed);
        EXPECT_TRUE(logged.errorText().contains(QString::fromUtf8(c.inError))) << logged.errorText().toStdString();
        EXPECT_FALSE(session.loggedOn());
        // A refused profile leaves no stores behind, even when some of its sections were valid.
        EXPECT_TRUE(session.stores().isEmpty());
    }
}

TEST_F(SessionTest, MissingProfileFailsTheLogOn)
{
    Session session(m_temp.filePath(QStringLiteral("nowhere/MailProfile.ini")));
    const Status logged = session.logon();
    ASSERT_FALSE(logged.ok());
    EXPECT_EQ(mailError(logged.error()), MailError::LogonFailed);
    EXPECT_FALSE(session.loggedOn());
}

TEST_F(SessionTest, AnotherStoreMissingOnDiskDoesNotStopTheLogOn)
{
    // "Archive" points at a folder that does not exist; only its own use fails.
    Session session(writeProfile(standardProfile()));
    ASSERT_TRUE(session.logon().ok());
    // The lookup by name succeeds without the folder on disk. The error appears only when a folder
    // inside the store is asked for, as UnknownFolder. A default store missing on disk, in
    // contrast, fails the log-on itself.
    Result<Store> archive = session.stores().item(QStringLiteral("Archive"));
    ASSERT_TRUE(archive.ok());
    Result<Folder> inbox = archive.value().ipmRootFolder().folder(QStringLiteral("Inbox"));
    ASSERT_FALSE(inbox.ok());
    EXPECT_EQ(mailError(inbox.error()), MailError::UnknownFolder);
}

TEST_F(SessionTest, PersonalFolderLogOnOpensTheMaildirAtThePath)
{
    // The profile file does not exist, which shows that this log-on mode works without one.
    Session session(m_temp.filePath(QStringLiteral("no-profile.ini")));
    // The trailing slash is deliberate: path() must come back without it, and the name must still
    // be "alex" rather than empty.
    const Status logged = session.logonPstStore(m_mailbox + QLatin1Char('/'));
    ASSERT_TRUE(logged.ok()) << logged.errorText().toStdString();
    EXPECT_TRUE(session.loggedOn());
    ASSERT_EQ(session.stores().count(), 1);
    const Store store = session.stores().defaultStore().value();
    EXPECT_EQ(store.name(), QStringLiteral("alex"));
    // The same folder is a PrimaryMailbox when opened through the standard profile, so the kind
    // here follows from the way of logging on, not from the folder's content.
    EXPECT_EQ(store.kind(), StoreKind::PersonalFolders);
    EXPECT_EQ(store.path(), m_mailbox);
    EXPECT_TRUE(store.ipmRootFolder().folder(QStringLiteral("Sent Items")).ok());
    EXPECT_EQ(session.stores().item(QStringLiteral("ALEX")).value().data(), store.data());
    EXPECT_FALSE(session.stores().findExchangePublicFoldersStore().ok());
}

TEST_F(SessionTest, PersonalFolderLogOnRefusesWhatIsNoMailStore)
{
    m_temp.write(QStringLiteral("a-file.pst"), "not a folder");
    // A folder with content of its own, a text file and a plain subfolder, but nothing that makes
    // it a mail store. An entirely empty folder is accepted instead, as the next test shows.
    m_temp.write(QStringLiteral("documents/letter.txt"), "text");
    QDir().mkpath(m_temp.filePath(QStringLiteral("documents/photos")));

    const QList<std::pair<QString, QString>> cases = {
        {QString(), QStringLiteral("No personal-folder path")},
        {m_temp.filePath(QStringLiteral("missing.pst")), QStringLiteral("does not exist")},
        {m_temp.filePath(QStringLiteral("a-file.pst")), QStringLiteral("is not a folder")},
        {m_temp.filePath(QStringLiteral("documents")), QStringLiteral("holds no mail folders")},
    };
    for (const auto &[path, inError] : cases) {
        SCOPED_TRACE(path.toStdString());
        Session session;
        const Status logged = session.logonPstStore(path);
        // ASSERT leaves the whole test, so a case that logs on by mistake also skips the cases
        // after it; the trace names its path.
        ASSERT_FALSE(logged.ok());
        EXPECT_EQ(mailError(logged.error()), MailError::LogonFailed);
        EXPECT_TRUE(logged.errorText().contains(inError)) << logged.errorText().toStdString();
        EXPECT_FALSE(session.loggedOn());
    }
}

TEST_F(SessionTest, PersonalFolderLogOnAcceptsAnEmptyNewStore)
{
    QDir().mkpath(m_temp.filePath(QStringLiteral("fresh")));
    Session session;
    ASSERT_TRUE(session.logonPstStore(m_temp.filePath(QStringLiteral("fresh"))).ok());
    // A new store has no folders at all, so the first one must be creatable directly under its
    // root.
    Result<Folder> inbox = session.stores().defaultStore().value().ipmRootFolder().addFolder(QStringLiteral("Inbox"));
    EXPECT_TRUE(inbox.ok());
}

TEST_F(SessionTest, ExchangeLogOnsFailCleanlyWithoutThePassword)
{
    Session session(writeProfile(standardProfile()));
    // The session starts out logged on, so that the checks after the failed attempt can tell a
    // cleared session from one that never had stores.
    ASSERT_TRUE(session.logon().ok());

    // Nothing listens on that port of this computer.
    const Status exchange = session.logonExchangeMailbox(QStringLiteral("Alex Morgan"), QStringLiteral("127.0.0.1:1"),
                                                         QStringLiteral("s3cret-Pa55"));
    ASSERT_FALSE(exchange.ok());
    EXPECT_EQ(mailError(exchange.error()), MailError::LogonFailed);
    EXPECT_TRUE(exchange.errorText().contains(QStringLiteral("127.0.0.1:1")));
    // Looks for only the first part of the password, so a shortened copy of it in the message
    // would fail the test as well.
    EXPECT_FALSE(exchange.errorText().contains(QStringLiteral("s3cret")));
    // A failed log-on leaves the session logged off, not on what it had before.
    EXPECT_FALSE(session.loggedOn());
    EXPECT_TRUE(session.stores().isEmpty());

    // The server comes last here, but second in logonExchangeMailbox. The error is expected to
    // name the mail address.
    const Status hosted = session.logonHostedExchangeMailbox(QStringLiteral("alex@example.com"), QStringLiteral("alex"),
                                                             QStringLiteral("s3cret-Pa55"), QStringLiteral("127.0.0.1:1"));
    ASSERT_FALSE(hosted.ok());
    EXPECT_EQ(mailError(hosted.error()), MailError::LogonFailed);
    EXPECT_TRUE(hosted.errorText().contains(QStringLiteral("alex@example.com")));
    EXPECT_FALSE(hosted.errorText().contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(session.loggedOn());

    // The session can log on again afterwards.
    EXPECT_TRUE(session.logonPstStore(m_mailbox).ok());
    EXPECT_TRUE(session.loggedOn());
}

TEST_F(SessionTest, LoggedOffSessionAnswersWithNotLoggedOn)
{
    Session session(writeProfile(standardProfile()));
    // The session is off, so the answer is NotLoggedOn whether or not a message with this id
    // exists.
    Result<Message> before = session.messageFromId(QStringLiteral("1.M1P1Q1.host"));
    ASSERT_FALSE(before.ok());
    EXPECT_EQ(mailError(before.error()), MailError::NotLoggedOn);
    // stores() may be called before log-on; the lookup on it then carries the error.
    EXPECT_EQ(mailError(session.stores().defaultStore().error()), MailError::NotLoggedOn);

    ASSERT_TRUE(session.logon().ok());
    // Taken by value before logoff, so it can be used after the session has dropped its own
    // stores.
    const Store kept = session.stores().defaultStore().value();
    session.logoff();
    EXPECT_FALSE(session.loggedOn());
    // This name was valid a moment ago, yet the error is NotLoggedOn and not UnknownStore, which
    // lets a caller tell a closed session from a wrong name.
    EXPECT_EQ(mailError(session.stores().item(QStringLiteral("Alex's Mailbox")).error()), MailError::NotLoggedOn);
    // What was taken from the session stays usable.
    EXPECT_TRUE(kept.ipmRootFolder().folder(QStringLiteral("Inbox")).ok());
}

} // namespace
} // namespace zym::mail
