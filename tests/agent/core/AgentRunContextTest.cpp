// Tests of one run as one object: its keyword flags, the settings it reads once, the globals as views of its state, and its reset.
#include "agent/core/AgentRunContext.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentParams.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/RunStop.h"

#include "common/ValueHelpers.h"
#include "tests/agent/core/AgentFixture.h"

namespace zym::test {
namespace {

class AgentRunContextTest : public AgentFixture {
protected:
    void storeParam(const QString &name, const QString &value)
    {
        mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        mainExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES (?, ?)"), {name, value});
    }
    qint32 addMailbox(const QString &name)
    {
        const Result<qint64> user = office().addUser(QStringLiteral("pat-%1").arg(name), name, QStringLiteral("Jones"),
                                                      QStringLiteral("pat@example.com"), false);
        EXPECT_TRUE(user.ok()) << user.errorText().toStdString();
        const Result<qint64> mailbox =
            office().addMailbox(user.valueOr(0), name, QStringLiteral("pat@example.com"), QStringLiteral("pat"));
        EXPECT_TRUE(mailbox.ok()) << mailbox.errorText().toStdString();
        return static_cast<qint32>(mailbox.valueOr(0));
    }
};

TEST_F(AgentRunContextTest, TheRunBeginsWithTheKeywordFlagsOfItsCommandLine)
{
    const AgentRunContext run(AgentCommandLine(QStringLiteral("auto_ImportNeeded_OUTLOOKCHECK_MAILBOXID=3")));
    EXPECT_EQ(AgentRunContext::current(), &run);
    EXPECT_TRUE(gfCmdAutoYN);
    EXPECT_TRUE(gfCmdImportYN);
    EXPECT_TRUE(gfCmdImportNeededYN);
    EXPECT_TRUE(gfCmdOutlookCheckYN);
    EXPECT_FALSE(gfCmdFileAllYN);
    EXPECT_FALSE(gfCmdFileOneYN);
    EXPECT_FALSE(gfCmdFilingNeededYN);
}

// A setting changed by another program in the middle of a run counts from the next run on; what
// the run writes itself it reads back at once.
TEST_F(AgentRunContextTest, SettingsAreReadOncePerRunAndTheRunsOwnWritesAreReadBack)
{
    storeParam(QStringLiteral("FileToCRMYN"), QStringLiteral("0"));
    storeParam(QStringLiteral("DocPathCompany"), QStringLiteral("/srv/companies/"));
    const qint32 mailbox = addMailbox(QStringLiteral("Pat"));
    {
        const AgentRunContext run{AgentCommandLine(QStringLiteral("IMPORT"))};
        EXPECT_FALSE(prmGetf_FileToCRMYN());
        EXPECT_EQ(prmGetf_MailboxName(mailbox), QStringLiteral("Pat"));

        storeParam(QStringLiteral("FileToCRMYN"), QStringLiteral("1"));
        ASSERT_TRUE(emailDb().execute(QStringLiteral("UPDATE zmtMailbox SET MailboxName = 'Pat at home' WHERE MailboxID = ?"),
                                      {mailbox}).ok());
        EXPECT_FALSE(prmGetf_FileToCRMYN()) << "another program's change waits for the next run";
        EXPECT_EQ(prmGetf_MailboxName(mailbox), QStringLiteral("Pat"));

        EXPECT_EQ(valueText(Get_Param(QStringLiteral("DocPathCompany"))), QStringLiteral("/srv/companies/"));
        Set_Param(QStringLiteral("DocPathCompany"), QStringLiteral("/srv/clients/"));
        EXPECT_EQ(valueText(Get_Param(QStringLiteral("DocPathCompany"))), QStringLiteral("/srv/clients/"));
        EXPECT_GT(run.settings().size(), 0);
    }
    EXPECT_EQ(AgentRunContext::current(), nullptr);
    EXPECT_TRUE(prmGetf_FileToCRMYN());
    EXPECT_EQ(prmGetf_MailboxName(mailbox), QStringLiteral("Pat at home"));
}

TEST_F(AgentRunContextTest, TheGlobalsAreViewsOfTheRunAndAResetPutsTheWholeRunBack)
{
    AgentRunContext run{AgentCommandLine(QStringLiteral("AUTO_FILEALL"))};
    EXPECT_EQ(&gfAutoYN, &run.state().autoYN);
    EXPECT_EQ(&gfCmdFileAllYN, &run.state().cmdFileAllYN);
    EXPECT_EQ(&gnMailboxID, &run.shared().mailboxId);
    EXPECT_EQ(&gnUserIDNo, &run.shared().currentUserIdNo);
    EXPECT_EQ(&g_rdoSession, &run.mail().session);

    gfAutoYN = true;
    gnMailboxID = 4;
    gnUserIDNo = 9;
    gsLogFileName = QStringLiteral("Log2.txt");
    g_rdoSession = std::make_shared<mail::Session>();
    Run_RequestStop(QStringLiteral("a test"));
    EXPECT_FALSE(prmGetf_FileToCRMYN());
    ASSERT_GT(run.settings().size(), 0);

    AgentRunContext::reset();
    EXPECT_FALSE(gfAutoYN);
    EXPECT_FALSE(gfCmdFileAllYN);
    EXPECT_EQ(gnMailboxID, 0);
    EXPECT_EQ(gnUserIDNo, 0);
    EXPECT_TRUE(gsLogFileName.isEmpty());
    EXPECT_EQ(g_rdoSession, nullptr);
    EXPECT_FALSE(Run_StopRequested());
    EXPECT_EQ(run.settings().size(), 0);
}

} // namespace
} // namespace zym::test
