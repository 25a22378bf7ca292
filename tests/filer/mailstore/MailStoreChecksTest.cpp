// Tests of the mail-store checks of a mailbox and of what the default mail profile tells the log-on.
#include "filer/mailstore/MailStoreChecks.h"

#include "tests/filer/core/FilerDataFixture.h"

#include "platform/mail/MailProfile.h"

namespace zym::test {
namespace {

class FilerMailStoreChecks : public FilerDataFixture {
protected:
    void SetUp() override
    {
        FilerDataFixture::SetUp();
        mail::MailProfile::setDefaultPath(m_tmp.path() + QStringLiteral("/profile/MailProfile.ini"));
        m_user = addLoggedOnUser();
    }
    void TearDown() override
    {
        mail::MailProfile::setDefaultPath(QString());
        FilerDataFixture::TearDown();
    }
    qint32 mailbox(const QString &store)
    {
        Result<qint64> id = m_office.addMailbox(m_user, store, QString(), store);
        EXPECT_TRUE(id) << id.errorText().toStdString();
        return id ? static_cast<qint32>(id.value()) : 0;
    }
    void writeProfile()
    {
        const QString text = QStringLiteral("[Profile]\nUserName=Pat Jones\nDefaultStore=Pat Store\n"
                                            "[Store1]\nName=Archive\nKind=PersonalFolders\nPath=%1\n"
                                            "[Store2]\nName=Pat Store\nKind=Mailbox\nPath=%2\nServer=mail.example.com\n")
                                 .arg(m_office.mailboxStore(QStringLiteral("archive")), m_office.mailboxStore(QStringLiteral("pat")));
        m_tmp.write(QStringLiteral("profile/MailProfile.ini"), text.toUtf8());
    }

    qint64 m_user = 0;
};

TEST_F(FilerMailStoreChecks, AMailboxWhoseStoreIsThereHasALink)
{
    EXPECT_TRUE(emTest_SessionObject());
    const qint32 good = mailbox(QStringLiteral("pat"));
    EXPECT_TRUE(emTest_MailboxLink(good));
    EXPECT_TRUE(emTest_RDOSession(good));

    const qint32 gone = mailbox(QStringLiteral("gone"));
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET OutlookPSTFile = ? WHERE MailboxID = ?"),
          {m_tmp.path() + QStringLiteral("/nowhere"), gone});
    EXPECT_FALSE(emTest_MailboxLink(gone));
    EXPECT_FALSE(emTest_RDOSession(gone));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(FilerMailStoreChecks, AMailboxWithoutAStoreOfItsOwnUsesTheDefaultProfile)
{
    const qint32 id = mailbox(QStringLiteral("pat"));
    runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET OutlookPSTFile = NULL"));
    EXPECT_FALSE(emTest_MailboxLink(id)); // no profile yet
    mailbox(QStringLiteral("archive"));
    writeProfile();
    EXPECT_TRUE(emTest_MailboxLink(id));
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
    EXPECT_EQ(settings.pstFile, m_office.mailboxStore(QStringLiteral("archive")));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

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
