// Tests of the three-level folder path: the existence test and the creation of its last level, with names that hold dots and slashes.
#include "agent/engine/MailFolderCreate.h"

#include "agent/core/AgentGlobals.h"
#include "agent/engine/EmailStores.h"
#include "tests/agent/engine/EngineFixture.h"

#include <QDir>
#include <QDirIterator>

#include <functional>

namespace zym::test {
namespace {

class MailFolderCreate : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        SessionRef session = pstSession(storePath());
        Result<mail::Store> store = session->stores().defaultStore();
        ASSERT_TRUE(store);
        m_store = store.value();
        // Clients / Acme Ltd. is there already, with nothing below it.
        Result<mail::Folder> clients = m_store.ipmRootFolder().addFolder(QStringLiteral("Clients"));
        ASSERT_TRUE(clients);
        ASSERT_TRUE(clients.value().addFolder(QStringLiteral("Acme Ltd.")));
    }

    // Every folder of the store as a path of names, sorted.
    QStringList folderTree()
    {
        QStringList paths;
        std::function<void(const mail::Folder &, const QString &)> walk = [&](const mail::Folder &folder,
                                                                               const QString &prefix) {
            Result<QList<mail::Folder>> children = folder.folders();
            ASSERT_TRUE(children);
            for (const mail::Folder &child : children.value()) {
                paths << prefix + child.name();
                walk(child, prefix + child.name() + QStringLiteral(" > "));
            }
        };
        walk(m_store.ipmRootFolder(), QString());
        paths.sort();
        return paths;
    }

    mail::Store m_store;
};

// Each path: what the test says before, what one creation adds, and what the test says after.
TEST_F(MailFolderCreate, PathsTable)
{
    struct Case {
        const char *name;
        QString level1, level2, level3;
        bool existsBefore;
        QStringList added; // new folders, as paths of names
        bool existsAfter;
    };
    const Case cases[] = {
        {"a top-level folder through the form (empty, name)", QString(), QStringLiteral("Hold"), QString(), false,
         {QStringLiteral("Hold")}, true},
        {"the same again: nothing added", QString(), QStringLiteral("Hold"), QString(), true, {}, true},
        {"the same in other letters", QString(), QStringLiteral("HOLD"), QString(), true, {}, true},
        {"level 3 is ignored without level 1", QString(), QStringLiteral("Hold"), QStringLiteral("Deeper"), true, {}, true},
        {"a top-level folder named alone is never created", QStringLiteral("Suppliers"), QString(), QString(), false, {}, false},
        {"a child of a missing folder is not created", QStringLiteral("Missing"), QStringLiteral("New"), QString(), false, {}, false},
        {"level 2 under an existing top-level folder", QStringLiteral("Clients"), QStringLiteral("Smith & Co. Ltd/Inc"), QString(),
         false, {QStringLiteral("Clients > Smith & Co. Ltd/Inc")}, true},
        {"level 3 under an existing path", QStringLiteral("Clients"), QStringLiteral("Acme Ltd."), QStringLiteral("Job 1/2.v3"), false,
         {QStringLiteral("Clients > Acme Ltd. > Job 1/2.v3")}, true},
        {"level 3 again: nothing added", QStringLiteral("clients"), QStringLiteral("ACME LTD."), QStringLiteral("job 1/2.V3"), true, {},
         true},
        {"level 3 under a missing level 2", QStringLiteral("Clients"), QStringLiteral("Nobody"), QStringLiteral("Jobs"), false, {},
         false},
        {"a name of dots", QString(), QStringLiteral(".."), QString(), false, {QStringLiteral("..")}, true},
        {"a name that looks like a path upwards", QStringLiteral("Clients"), QStringLiteral("../../escape"), QString(), false,
         {QStringLiteral("Clients > ../../escape")}, true},
        {"an empty name", QStringLiteral("Clients"), QString(), QString(), true, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = folderTree();
        EXPECT_EQ(emGetf_FolderExistsYN(m_store, c.level1, c.level2, c.level3), c.existsBefore);
        emMessages_ImportFolder_One_Folder_Add(m_store, c.level1, c.level2, c.level3);
        QStringList expected = before + c.added;
        expected.sort();
        EXPECT_EQ(folderTree(), expected);
        EXPECT_EQ(emGetf_FolderExistsYN(m_store, c.level1, c.level2, c.level3), c.existsAfter);
    }
    EXPECT_TRUE(m_ui.calls().empty());

    // Every folder stays inside the store: nothing was made beside or above it.
    QStringList outside;
    QDirIterator it(QFileInfo(storePath()).path(), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext())
        outside << it.nextFileInfo().fileName();
    EXPECT_EQ(outside, QStringList{QStringLiteral("pat")});
    EXPECT_FALSE(QFileInfo::exists(m_tmp.path() + QStringLiteral("/escape")));
}

TEST_F(MailFolderCreate, WithoutAStoreNothingExistsAndNothingIsMade)
{
    EXPECT_FALSE(emGetf_FolderExistsYN(mail::Store(), QString(), QStringLiteral("Inbox"), QString()));
    emMessages_ImportFolder_One_Folder_Add(mail::Store(), QString(), QStringLiteral("Hold"), QString());
    EXPECT_TRUE(m_ui.calls().empty());

    // The store lookup without a session reports itself; the creation adds nothing further.
    SessionRef none;
    emMessages_ImportFolder_One_Folder_Create(none, QStringLiteral("pat"), QString(), QStringLiteral("Hold"), QString(), m_mailbox);
    EXPECT_EQ(errors().size(), 1);
    EXPECT_FALSE(emGetf_FolderExistsYN(m_store, QString(), QStringLiteral("Hold"), QString()));
}

// The creation for a mailbox goes through the mailbox's own log-on and store.
TEST_F(MailFolderCreate, ForAMailboxThroughItsSession)
{
    emMailbox_Folder_Create(m_mailbox, QStringLiteral("Clients"), QStringLiteral("J. Smith / Sons"), QString());
    EXPECT_TRUE(emGetf_FolderExistsYN(m_store, QStringLiteral("Clients"), QStringLiteral("J. Smith / Sons"), QString()));

    // With the run's store open, the creation lands there, whatever session the caller holds.
    gnMailboxID = m_mailbox;
    g_rdoFolderStore = m_store;
    SessionRef other = pstSession(writeProfile());
    emMessages_ImportFolder_One_Folder_Create(other, QStringLiteral("ignored"), QString(), QStringLiteral("Hold.2026"), QString(),
                                              m_mailbox);
    EXPECT_TRUE(emGetf_FolderExistsYN(m_store, QString(), QStringLiteral("Hold.2026"), QString()));
    EXPECT_TRUE(m_ui.calls().empty());
}

} // namespace
} // namespace zym::test
