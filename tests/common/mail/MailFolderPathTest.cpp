// Tests of three-level mail folder paths: the existence test and the creation of the last level.
#include "common/mail/MailFolderPath.h"

#include "demo/MaildirWriter.h"
#include "platform/mail/Session.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace zym::test {
namespace {

// Checks folder lookup and creation against a real Maildir tree that is made afresh in a temporary
// directory for each test. The set-up writes the folders, logs a session on to that directory and
// keeps its default store, which the tests pass to the functions under test. Creation is checked
// twice, by the returned value and by looking at the disk, so a call that reports success without
// making the folder fails. The temporary directory is declared first and so destroyed last, after
// the session and store that use it.
class MailFolderPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *folder : {"Inbox", "Sent Items", "Groups/Clients"})
            ASSERT_TRUE(demo::MaildirWriter::createFolder(store() + QLatin1Char('/') + QString::fromLatin1(folder)));
        ASSERT_TRUE(m_session.logonPstStore(store()));
        m_store = m_session.stores().defaultStore().value();
    }
    QString store() const { return m_tmp.path() + QStringLiteral("/store"); }
    bool onDisk(const QString &relative) const { return QDir(store() + QLatin1Char('/') + relative).exists(); }

    TempFolder m_tmp;
    mail::Session m_session;
    mail::Store m_store;
};

TEST_F(MailFolderPathTest, TheDeepestNonEmptyLevelIsTheFolderNamed)
{
    // With an empty first level the second names a top folder and the third plays no part: "",
    // "inbox", "ignored" finds Inbox. Case does not matter at either level, as "groups", "CLIENTS"
    // shows.
    const struct {
        QString l1, l2, l3;
        bool exists;
    } cases[] = {
        {QString(), QStringLiteral("inbox"), QStringLiteral("ignored"), true},
        {QStringLiteral("Groups"), QString(), QString(), true},
        {QStringLiteral("groups"), QStringLiteral("CLIENTS"), QString(), true},
        {QStringLiteral("Groups"), QStringLiteral("Clients"), QStringLiteral("Acme"), false},
        {QStringLiteral("Missing"), QString(), QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mailFolderExists(m_store, c.l1, c.l2, c.l3), c.exists) << c.l1.toStdString() << "/" << c.l2.toStdString();
    // A default-constructed store must give false, even for a name that the logged-on store does
    // hold.
    EXPECT_FALSE(mailFolderExists(mail::Store(), QString(), QStringLiteral("Inbox"), QString()));
}

TEST_F(MailFolderPathTest, CreationAddsOneLevelAtMostAndOnlyWhenMissing)
{
    EXPECT_TRUE(addMailFolder(m_store, QString(), QStringLiteral("Hold"), QString()));
    EXPECT_TRUE(onDisk(QStringLiteral("Hold")));
    EXPECT_TRUE(addMailFolder(m_store, QStringLiteral("Groups"), QStringLiteral("Clients"), QStringLiteral("Acme")));
    EXPECT_TRUE(onDisk(QStringLiteral("Groups/Clients/Acme")));
    EXPECT_TRUE(addMailFolder(m_store, QStringLiteral("Groups"), QStringLiteral("Clients"), QStringLiteral("Acme")))
        << "a folder that is there is fine";

    // A missing parent is not made on the way: both the call and the disk check must show that
    // nothing was added.
    EXPECT_FALSE(addMailFolder(m_store, QStringLiteral("Missing"), QStringLiteral("New"), QString()));
    EXPECT_FALSE(onDisk(QStringLiteral("Missing")));
    // A first level alone is refused here, though the existence test accepts one. A top folder is
    // made through the second level with the first left empty, as Hold is above.
    EXPECT_FALSE(addMailFolder(m_store, QStringLiteral("Top"), QString(), QString()));
    EXPECT_FALSE(onDisk(QStringLiteral("Top")));
    EXPECT_FALSE(addMailFolder(mail::Store(), QString(), QStringLiteral("Hold2"), QString()));
}

} // namespace
} // namespace zym::test
