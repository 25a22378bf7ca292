// Tests of the agent program's import on the demo office: a full import, a second run that adds nothing, and runs killed part way and run again.
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/process/LoginName.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace zym::test {
namespace {

class ImportProcess : public ::testing::Test {
protected:
    // The demo office in a folder of its own, with the agent program copied into its program folder.
    void makeOffice(const QString &root)
    {
        const Result<QString> login = processLoginName();
        ASSERT_TRUE(login);
        ASSERT_TRUE(demo::buildDemoOffice(root, login.value(), QDateTime::currentDateTime()).ok());
        m_layout = demo::OfficeLayout::under(root);
        m_agent = m_layout.agentFolder + QStringLiteral("ZymAgent");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_AGENT), m_agent));
    }

    void startAgent(QProcess &process)
    {
        process.setWorkingDirectory(m_layout.agentFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(m_agent, {QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=1")});
        ASSERT_TRUE(process.waitForStarted(30000));
    }

    QString runAgent()
    {
        QProcess process;
        startAgent(process);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return QString::fromUtf8(process.readAll());
    }

    qint64 count(const QString &sql)
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db);
        Result<QVariant> value = db.value().queryValue(sql);
        EXPECT_TRUE(value) << value.errorText().toStdString();
        return value ? value.value().toLongLong() : -1;
    }

    // Every message of the demo mailbox is stored once, with its files and addressees once.
    void expectEveryMessageOnce()
    {
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 1")), 10);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE InOutID = 2")), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(DISTINCT OutlookMsgUniqueID) FROM Email")), 12);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EmailFile")), 3);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT EmailID, FileName FROM EmailFile GROUP BY EmailID, FileName "
                                       "HAVING COUNT(*) > 1)")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT EmailID, ContactEmailAddress FROM EmailCompanyContact "
                                       "GROUP BY EmailID, ContactEmailAddress HAVING COUNT(*) > 1)")),
                  0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE NOT EXISTS "
                                       "(SELECT 1 FROM EmailCompanyContact c WHERE c.EmailID = Email.EmailID)")),
                  0);
        Result<Database> db = Database::open(m_layout.emailFile());
        ASSERT_TRUE(db);
        Result<QList<QVariantMap>> rows = db.value().query(QStringLiteral(
            "SELECT EmailDocPath || EmailDocFileName AS Path FROM Email UNION ALL "
            "SELECT e.EmailDocPath || f.FileName FROM EmailFile f JOIN Email e USING (EmailID)"));
        ASSERT_TRUE(rows);
        for (const QVariantMap &row : rows.value())
            EXPECT_TRUE(QFileInfo(row.value(QStringLiteral("Path")).toString()).isFile())
                << row.value(QStringLiteral("Path")).toString().toStdString();
    }

    TempFolder m_tmp;
    demo::OfficeLayout m_layout;
    QString m_agent;
};

TEST_F(ImportProcess, ImportsTheDemoMailboxOnceAndASecondRunAddsNothing)
{
    makeOffice(m_tmp.path() + QStringLiteral("/office"));
    if (HasFatalFailure())
        return;
    const QString first = runAgent();
    EXPECT_TRUE(first.contains(QStringLiteral("12 messages imported"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("3 attachments saved"))) << first.toStdString();
    expectEveryMessageOnce();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE CompanyContactID IS NOT NULL")), 8);

    const QString second = runAgent();
    EXPECT_TRUE(second.contains(QStringLiteral("0 messages imported"))) << second.toStdString();
    expectEveryMessageOnce();
}

TEST_F(ImportProcess, ARunKilledAnywhereAndRunAgainImportsEveryMessageOnce)
{
    // The kill lands wherever the run happens to be; whatever that is, the next run must finish the job.
    const int delaysMs[] = {0, 10, 30, 60, 100, 200};
    int office = 0;
    for (const int delay : delaysMs) {
        SCOPED_TRACE(delay);
        makeOffice(m_tmp.path() + QStringLiteral("/office") + QString::number(++office));
        if (HasFatalFailure())
            return;
        {
            QProcess process;
            startAgent(process);
            QThread::msleep(static_cast<unsigned long>(delay));
            process.kill();
            process.waitForFinished(30000);
        }
        runAgent();
        expectEveryMessageOnce();
        runAgent();
        expectEveryMessageOnce();
    }
}

} // namespace
} // namespace zym::test
