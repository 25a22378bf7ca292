// Tests of the mailbox dialog's password against a real Dovecot on 127.0.0.1: a password typed over a stored one is the one the mail-store log-on uses.
#include "filer/records/ui/frmMailbox_Edit.h"

#include "filer/mailstore/MailStoreAccess.h"
#include "filer/mailstore/MailStoreChecks.h"

#include "filer/core/Globals.h"
#include "tests/filer/records/ui/DialogFixture.h"
#include "tests/filer/core/FilerMailServer.h"

#include "platform/secrets/SecretStore.h"

#include <QTest>

#include <memory>

namespace zym::test {
namespace {

const QString kOldPassword = QStringLiteral("Old-pa55!");
const QString kNewPassword = QStringLiteral("Quay-77;new");

class MailboxPasswordOnServer : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        if (HasFatalFailure())
            return;
        if (!DovecotTestServer::available())
            GTEST_SKIP() << "Dovecot is not installed";
        const Result<qint64> id =
            m_office.addMailbox(m_user, QStringLiteral("pat"), QStringLiteral("pat@example.com"), QStringLiteral("pat"));
        ASSERT_TRUE(id) << id.errorText().toStdString();
        m_mailbox = static_cast<qint32>(id.value());
        gnMailboxID = m_mailbox;
        gnEditMailboxID = m_mailbox;
        const Result<QString> sealed = SecretStore().encrypt(kOldPassword);
        ASSERT_TRUE(sealed);
        runIn(layout().emailFile(), QStringLiteral("UPDATE zmtMailbox SET MailboxPassword = ?, OutlookPSTFile = NULL"),
              {sealed.value()});
        m_server = std::make_unique<FilerMailServer>();
        QString error;
        ASSERT_TRUE(m_server->start(m_tmp.path() + QStringLiteral("/cache"), QStringLiteral("pat"), kNewPassword,
                                    m_office.mailboxStore(QStringLiteral("pat")),
                                    [this](const QString &name, const QVariant &value) { setParam(name, value); }, &error))
            << error.toStdString();
    }
    void TearDown() override
    {
        m_server.reset();
        DialogFixture::TearDown();
    }

    qint32 m_mailbox = 0;
    std::unique_ptr<FilerMailServer> m_server;
};

// The box that held the old password starts empty; what a person types there is the whole new
// password, and the log-on to the server takes it.
TEST_F(MailboxPasswordOnServer, APasswordTypedOverTheStoredOneLogsOnToTheServer)
{
    EXPECT_FALSE(emTest_MailboxLink(m_mailbox));
    m_ui.reset();
    clearFilerMailObjects();
    {
        frmMailbox_Edit dialog;
        dialog.show();
        QLineEdit *box = edit(dialog, QStringLiteral("txtMailboxPassword"));
        EXPECT_EQ(box->text(), QString());
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QTest::keyClicks(box, kNewPassword);
        dialog.cmdSave_Click();
    }
    EXPECT_TRUE(emTest_MailboxLink(m_mailbox));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(everythingShown().contains(kNewPassword));
}

} // namespace
} // namespace zym::test
