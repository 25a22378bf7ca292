// Tests of the store and folder getters: the store by name and its fall-back, the re-log-on, the public folders, the run's two folders.
#include "agent/engine/EmailStores.h"

#include "agent/core/AgentGlobals.h"
#include "tests/agent/engine/EngineFixture.h"

#include "platform/mail/StoreKind.h"

#include <QDir>

namespace zym::test {
namespace {

class EmailStores : public EngineFixture {
protected:
    QString storeFailure(const QString &storeName, bool exchange) const
    {
        return QStringLiteral("Failed at emGetf_FolderStore_2() for Folder Store: ") + storeName +
               QStringLiteral("   Exchange Server - ") + (exchange ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
};

TEST_F(EmailStores, TheStoreNamedByTheMailboxOrElseTheDefaultTable)
{
    struct Case {
        const char *name;
        const char *emailStore;
        bool exchange;
        const char *storeName; // nullptr: no store
        QStringList messages;
    };
    const Case cases[] = {
        {"the mailbox's store by name", "pat", false, "pat", {}},
        {"a name in another letter case", "PAT", false, "pat", {}},
        {"an unknown name: the default store, silently", "Nobody", false, "Other Box", {}},
        {"an unknown name under Exchange: reported", "Nobody", true, nullptr, {storeFailure(QStringLiteral("Nobody"), true)}},
        {"the mailbox's store under Exchange", "pat", true, "pat", {}},
    };
    // A session that holds both stores: the profile's default and the mailbox's Maildir.
    writeProfile(false, true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        setParam(QStringLiteral("ExchangeServerYN"), c.exchange ? QStringLiteral("-1") : QStringLiteral("0"));
        setMailboxField(QStringLiteral("EmailStore"), QString::fromLatin1(c.emailStore));
        auto session = std::make_shared<mail::Session>();
        ASSERT_TRUE(session->logon().ok());

        SessionRef variable = session;
        const mail::Store store = emGetf_FolderStore_2(variable, m_mailbox);
        EXPECT_EQ(variable, session);
        if (c.storeName) {
            EXPECT_EQ(store.name(), QString::fromLatin1(c.storeName));
        } else {
            EXPECT_TRUE(store.isNull());
        }
        EXPECT_EQ(errors(), c.messages);
        EXPECT_TRUE(g_rdoFolderStore.isNull()); // never cached here
    }
}

TEST_F(EmailStores, AMissingSessionIsReported)
{
    SessionRef none;
    EXPECT_TRUE(emGetf_FolderStore_2(none, m_mailbox).isNull());
    EXPECT_EQ(errors(), QStringList{storeFailure(QString(), false)});
}

// A session that is not logged on is replaced in the caller's variable by a new log-on.
TEST_F(EmailStores, ASessionNotLoggedOnIsLoggedOnAgain)
{
    const SessionRef loggedOff = std::make_shared<mail::Session>();
    SessionRef variable = loggedOff;
    const mail::Store store = emGetf_FolderStore_2(variable, m_mailbox);
    ASSERT_NE(variable, loggedOff);
    ASSERT_NE(variable, nullptr);
    EXPECT_TRUE(variable->loggedOn());
    EXPECT_EQ(store.path(), storePath());
    EXPECT_TRUE(errors().isEmpty());

    // With no mail store to log on to, nothing comes back and nothing is said.
    setMailboxField(QStringLiteral("EmailStore"), QString());
    variable = std::make_shared<mail::Session>();
    EXPECT_TRUE(emGetf_FolderStore_2(variable, m_mailbox).isNull());
    EXPECT_EQ(variable, nullptr);
    EXPECT_TRUE(errors().isEmpty());
}

// The run's store is the answer whenever it is set, for any mailbox id, and nothing is read.
TEST_F(EmailStores, TheRunsStoreIsReturnedOnceSet)
{
    SessionRef session = pstSession(storePath());
    Result<mail::Store> store = session->stores().defaultStore();
    ASSERT_TRUE(store);
    g_rdoFolderStore = store.value();
    removeParam(QStringLiteral("ExchangeServerYN"));
    EXPECT_EQ(emGetf_FolderStore_2(session, m_mailbox + 5).data(), store.value().data());
    EXPECT_FALSE(hasParamRow(QStringLiteral("ExchangeServerYN")));
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(EmailStores, PublicFoldersStoreOnlyUnderExchange)
{
    writeProfile(true);
    auto session = std::make_shared<mail::Session>();
    ASSERT_TRUE(session->logon().ok());

    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("0"));
    EXPECT_TRUE(emGetf_PublicFolderStore(session).isNull());
    setParam(QStringLiteral("ExchangeServerYN"), QStringLiteral("-1"));
    const mail::Store shared = emGetf_PublicFolderStore(session);
    EXPECT_EQ(shared.name(), QStringLiteral("Public Folders"));
    EXPECT_EQ(shared.kind(), mail::StoreKind::PublicFolders);
    EXPECT_TRUE(emGetf_PublicFolderStore(std::make_shared<mail::Session>()).isNull()); // not logged on
    EXPECT_TRUE(emGetf_PublicFolderStore(nullptr).isNull());
    EXPECT_TRUE(errors().isEmpty());

    // A profile without public folders: the layer's reason is shown.
    writeProfile(false);
    ASSERT_TRUE(session->logon().ok());
    EXPECT_TRUE(emGetf_PublicFolderStore(session).isNull());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("public-folders store")));
}

TEST_F(EmailStores, TheRunsFoldersAreFetchedOnceAndKept)
{
    gnMailboxID = m_mailbox;
    g_rdoSession = pstSession(storePath());

    const mail::Folder inbox = emGetf_FolderInbox();
    const mail::Folder sent = emGetf_FolderSentItems();
    ASSERT_FALSE(inbox.isNull());
    ASSERT_FALSE(sent.isNull());
    EXPECT_EQ(inbox.path(), QStringList{QStringLiteral("Inbox")});
    EXPECT_EQ(sent.path(), QStringList{QStringLiteral("Sent Items")});
    EXPECT_EQ(g_rdoFolderInbox, inbox);
    EXPECT_EQ(g_rdoFolderSentItems, sent);
    EXPECT_TRUE(g_rdoFolderStore.isNull()); // the folder getters do not keep the store

    // Once kept, the folders are not looked up again: another session changes nothing.
    g_rdoSession = pstSession(storePath());
    EXPECT_EQ(emGetf_FolderInbox(), inbox);
    EXPECT_EQ(emGetf_FolderSentItems(), sent);

    const struct {
        const char *name;
        bool inbox;
        bool sentItems;
    } names[] = {{"Inbox", true, false},      {"INBOX", true, false},  {"inbox", true, false},
                 {"Sent Items", false, true}, {"sent items", false, true},
                 {"HOLD", false, false},      {"Sent", false, false},  {"", false, false}};
    for (const auto &n : names) {
        const mail::Folder folder = emGetf_Folder(QString::fromLatin1(n.name));
        if (n.inbox) {
            EXPECT_EQ(folder, inbox) << n.name;
        } else if (n.sentItems) {
            EXPECT_EQ(folder, sent) << n.name;
        } else {
            EXPECT_TRUE(folder.isNull()) << n.name;
        }
    }
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(EmailStores, FoldersWithoutAStoreOrMissingOnDisk)
{
    // No session: the store getter says so; the Inbox getter adds nothing, the Sent Items getter does.
    gnMailboxID = m_mailbox;
    EXPECT_TRUE(emGetf_FolderInbox().isNull());
    EXPECT_EQ(errors(), QStringList{storeFailure(QString(), false)});
    m_ui.reset();
    EXPECT_TRUE(emGetf_FolderSentItems().isNull());
    ASSERT_EQ(errors().size(), 2);
    EXPECT_EQ(errors()[0], storeFailure(QString(), false));
    EXPECT_TRUE(errors()[1].contains(QStringLiteral("Sent Items")));

    // A store without a Sent Items folder: the layer's reason, and nothing kept.
    m_ui.reset();
    ASSERT_TRUE(QDir(storePath() + QStringLiteral("/Sent Items")).removeRecursively());
    g_rdoSession = pstSession(storePath());
    EXPECT_FALSE(emGetf_FolderInbox().isNull());
    EXPECT_TRUE(emGetf_FolderSentItems().isNull());
    EXPECT_TRUE(g_rdoFolderSentItems.isNull());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("Sent Items")));
}

} // namespace
} // namespace zym::test
