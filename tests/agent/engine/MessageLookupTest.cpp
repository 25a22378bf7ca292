// Tests of finding a message again by its unique id: the direct open, the table scan, the two item scans and their chain.
#include "agent/engine/MessageLookup.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentServices.h"
#include "agent/core/MessageList.h"
#include "agent/engine/EmailStores.h"
#include "tests/agent/engine/EngineFixture.h"

namespace zym::test {
namespace {

// The run's mailbox open on its Maildir, with a scan limit of 3 and five messages in the Inbox.
class MessageLookup : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        if (HasFatalFailure())
            return;
        writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("RowNoMax"), QStringLiteral("3"));
        for (int i = 1; i <= 5; ++i)
            m_inbox << deliver(QStringLiteral("Inbox"), QStringLiteral("Inbox message %1").arg(i));
        m_sent = deliver(QStringLiteral("Sent Items"), QStringLiteral("Sent message"));
        gnMailboxID = m_mailbox;
        g_rdoSession = pstSession(storePath());
        m_session = g_rdoSession;
    }

    QStringList m_inbox; // ids by position, from 1
    QString m_sent;
    SessionRef m_session;
};

TEST_F(MessageLookup, TheDirectOpenFindsAMessageWhereverItIsAndShowsNothing)
{
    // Moved into a hold folder, the message keeps its id; only the direct open can find it there.
    Result<mail::Folder> hold = emGetf_FolderInbox().addFolder(QStringLiteral("Hold"));
    ASSERT_TRUE(hold);
    Result<mail::Message> message = m_session->messageFromId(m_inbox[4]);
    ASSERT_TRUE(message);
    ASSERT_TRUE(message.value().move(hold.value()).ok());
    m_ui.reset();

    const mail::Message found = emGetf_Message_Find(m_session, QStringLiteral("HOLD"), m_inbox[4], true, m_mailbox);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.entryId(), m_inbox[4]);
    EXPECT_EQ(found.subject(), QStringLiteral("Inbox message 5"));
    EXPECT_TRUE(m_ui.calls().empty());
    EXPECT_FALSE(MessageList::current().isOpen());

    EXPECT_TRUE(emGetf_MessageFromID(nullptr, m_inbox[0]).isNull());
    EXPECT_TRUE(emGetf_MessageFromID(m_session, QStringLiteral("no-such-id")).isNull());
    EXPECT_TRUE(m_ui.calls().empty());
}

// Which scan finds the message at each position: the table scan has no limit, the item scans stop
// after RowNoMax (3) items, and ids are compared exactly.
TEST_F(MessageLookup, ScansByPositionTable)
{
    struct Case {
        const char *name;
        QString folder;
        QString id;
        bool inbound;
        bool table;  // emGetf_Message_4
        bool items;  // emGetf_Message and emGetf_Message_Scan1
    };
    const Case cases[] = {
        {"first", QStringLiteral("Inbox"), m_inbox[0], true, true, true},
        {"at the limit", QStringLiteral("INBOX"), m_inbox[2], true, true, true},
        {"one past the limit", QStringLiteral("inbox"), m_inbox[3], true, true, false},
        {"the newest", QStringLiteral("Inbox"), m_inbox[4], true, true, false},
        {"in Sent Items", QStringLiteral("SENT ITEMS"), m_sent, false, true, true},
        {"the id in other letters", QStringLiteral("Inbox"), m_inbox[0].toUpper(), true, false, false},
        {"an id of another folder", QStringLiteral("Inbox"), m_sent, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.id, QString());
        const mail::Message byTable = emGetf_Message_4(m_session, c.folder, c.id, c.inbound, m_mailbox);
        const mail::Message byItems = emGetf_Message(m_session, c.folder, c.id, c.inbound, m_mailbox);
        const mail::Message byScan1 = emGetf_Message_Scan1(m_session, c.folder, c.id, c.inbound, m_mailbox);
        EXPECT_EQ(!byTable.isNull(), c.table);
        EXPECT_EQ(!byItems.isNull(), c.items);
        EXPECT_EQ(!byScan1.isNull(), c.items);
        for (const mail::Message &found : {byTable, byItems, byScan1}) {
            if (!found.isNull()) {
                EXPECT_EQ(found.entryId(), c.id);
            }
        }
    }
    // Not finding a message is no error.
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QStringLiteral(" || ")).toStdString();
    EXPECT_EQ(m_session, g_rdoSession);
}

TEST_F(MessageLookup, TheScansReportTheirProgress)
{
    gfLoggingYN = true;
    emGetf_Message_Scan1(m_session, QStringLiteral("Sent Items"), m_sent, false, m_mailbox);
    const MessageList &list = MessageList::current();
    EXPECT_TRUE(list.lines().endsWith(QStringLiteral("Getting Folder Store...\r\nGetting Sub-Folder Store (Sent Items)...")))
        << list.lines().toStdString();
    EXPECT_EQ(list.footer(), QStringLiteral("Scan 1 on Messages for Sent Items..."));

    emGetf_Message_4(m_session, QStringLiteral("Inbox"), m_inbox[0], true, m_mailbox);
    EXPECT_EQ(list.footer(), QStringLiteral("Scan 1 on Messages for Received Items..."));
    emGetf_Message(m_session, QStringLiteral("Inbox"), m_inbox[0], true, m_mailbox);
    EXPECT_EQ(list.footer(), QStringLiteral("Scan 2 - Searching for Message..."));
    // Each scan closes the one-line status window at its end.
    EXPECT_EQ(m_ui.callsOf(UiCallKind::StatusHide).size(), 3u);
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Getting Sub-Folder Store (Inbox)...")));
}

// A folder the scans cannot search: the table scan only logs it, the item scans report it.
TEST_F(MessageLookup, AFolderOtherThanInboxOrSentItemsFailsTheScans)
{
    gfLoggingYN = true;
    const QString id = QStringLiteral("not-here");

    EXPECT_TRUE(emGetf_Message_Find(m_session, QStringLiteral("HOLD"), id, true, m_mailbox).isNull());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith(QStringLiteral("Fn: emGetf_Message()  ")));
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("HOLD")));
    bool logged = false;
    for (const QString &line : logTexts())
        logged = logged || line.startsWith(QStringLiteral("Error Text:Fn: emGetf_Message_4()  "));
    EXPECT_TRUE(logged) << logTexts().join(QLatin1Char('\n')).toStdString();

    m_ui.reset();
    EXPECT_TRUE(emGetf_Message_Scan1(m_session, QStringLiteral("HOLD"), id, true, m_mailbox).isNull());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_FALSE(errors()[0].startsWith(QStringLiteral("Fn:"))); // the error text alone
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("HOLD")));
}

// A session on another store cannot open the message by id, so the chain goes on: the table scan
// finds the row but cannot open it through that session (logged only), and the item scan of the
// run's Inbox gives the message.
TEST_F(MessageLookup, TheChainFallsThroughToTheItemScan)
{
    ASSERT_FALSE(emGetf_FolderInbox().isNull()); // the run's Inbox, kept
    SessionRef other = pstSession(writeProfile());
    gfLoggingYN = true;

    const mail::Message found = emGetf_Message_Find(other, QStringLiteral("Inbox"), m_inbox[1], true, m_mailbox);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.entryId(), m_inbox[1]);
    EXPECT_EQ(found.subject(), QStringLiteral("Inbox message 2"));
    EXPECT_TRUE(errors().isEmpty());
    EXPECT_EQ(MessageList::current().footer(), QStringLiteral("Scan 2 - Searching for Message..."));
    bool logged = false;
    for (const QString &line : logTexts())
        logged = logged || line.startsWith(QStringLiteral("Error Text:Fn: emGetf_Message_4()  "));
    EXPECT_TRUE(logged);
}

// Without a session the store getter reports it; the scans then search the run's folders.
TEST_F(MessageLookup, WithoutASessionTheStoreGetterReportsIt)
{
    ASSERT_FALSE(emGetf_FolderInbox().isNull());
    SessionRef none;
    const mail::Message found = emGetf_Message_Scan1(none, QStringLiteral("Inbox"), m_inbox[0], true, m_mailbox);
    EXPECT_FALSE(found.isNull());
    ASSERT_EQ(errors().size(), 1);
    EXPECT_TRUE(errors()[0].startsWith(QStringLiteral("Failed at emGetf_FolderStore_2()")));
}

} // namespace
} // namespace zym::test
