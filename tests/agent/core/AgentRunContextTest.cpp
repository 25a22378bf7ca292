// Tests of one run as one object: its keyword flags, the settings it reads once, the globals as views of its state, and its reset.
#include "agent/core/AgentRunContext.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentParams.h"
#include "agent/core/FilingParams.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/RunStop.h"

#include "common/ParamIni.h"
#include "common/ValueHelpers.h"
#include "platform/ini/IniFile.h"
#include "tests/agent/core/AgentFixture.h"

#include <QDir>
#include <QTemporaryDir>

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

// The run's first reading of a setting keeps the whole table: a value changed afterwards by
// another program is not seen, even of a name not read yet, while a name the table did not hold
// is read on its own. Each name gives what a reading of it alone gives.
TEST_F(AgentRunContextTest, TheFirstReadingOfASettingKeepsTheWholeTable)
{
    storeParam(QStringLiteral("FileToCRMYN"), QStringLiteral("0"));
    storeParam(QStringLiteral("DocPathCompany"), QStringLiteral("/srv/companies/"));
    storeParam(QStringLiteral("TwiceNamed"), QStringLiteral("first"));
    mainExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES ('TWICENAMED', 'second')"));
    storeParam(QStringLiteral("LongNote"), QStringLiteral("short"));
    mainExec(QStringLiteral("UPDATE Param SET ParamDataTypeID = 12, ParamValueMemo = 'the memo' WHERE ParamName = 'LongNote'"));
    storeParam(QStringLiteral("NothingSet"), QString());
    mainExec(QStringLiteral("UPDATE Param SET ParamValue = NULL WHERE ParamName = 'NothingSet'"));
    mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = 'AddedLater'"));
    // The table compares names without the case of ASCII letters only.
    storeParam(QStringLiteral("Dépôt"), QStringLiteral("Quay"));

    const AgentRunContext run{AgentCommandLine(QStringLiteral("IMPORT"))};
    EXPECT_FALSE(prmGetf_FileToCRMYN());
    storeParam(QStringLiteral("DocPathCompany"), QStringLiteral("/srv/clients/"));
    storeParam(QStringLiteral("AddedLater"), QStringLiteral("here"));
    EXPECT_EQ(valueText(Get_Param(QStringLiteral("DocPathCompany"))), QStringLiteral("/srv/companies/"));
    EXPECT_EQ(valueText(Get_Param(QStringLiteral("AddedLater"))), QStringLiteral("here"));
    EXPECT_EQ(valueText(Get_Param(QStringLiteral("twicenamed"))), QStringLiteral("first"));
    EXPECT_EQ(valueText(Get_Param(QStringLiteral("LongNote"))), QStringLiteral("the memo"));
    EXPECT_TRUE(isNullValue(Get_Param(QStringLiteral("NothingSet"))));
    EXPECT_TRUE(isNullValue(Get_Param(QStringLiteral("DÉPÔT"))));
    EXPECT_EQ(uiCallCount(), 0);
}

// The run's first reading of a field of a mailbox keeps its whole row: the other fields, changed
// afterwards by another program, are read as they were; a mailbox added later is read on its own.
TEST_F(AgentRunContextTest, TheFirstReadingOfAMailboxFieldKeepsItsWholeRow)
{
    const qint32 mailbox = addMailbox(QStringLiteral("Pat"));
    ASSERT_TRUE(emailDb().execute(QStringLiteral("UPDATE zmtMailbox SET EmailStore = 'pat-store', OutlookPSTFile = NULL, "
                                                 "EmailActionLink_StartDate = '2026-11-05 00:00:00' WHERE MailboxID = ?"),
                                  {mailbox}).ok());
    const AgentRunContext run{AgentCommandLine(QStringLiteral("IMPORT"))};
    EXPECT_EQ(prmGetf_MailboxName(mailbox), QStringLiteral("Pat"));
    ASSERT_TRUE(emailDb().execute(QStringLiteral("UPDATE zmtMailbox SET EmailStore = 'elsewhere', OutlookPSTFile = 'x.pst', "
                                                 "EmailActionLink_StartDate = '2025-01-01 00:00:00' WHERE MailboxID = ?"),
                                  {mailbox}).ok());
    EXPECT_EQ(Getf_EmailStoreName(mailbox), QStringLiteral("pat-store"));
    EXPECT_EQ(prmGetf_OutlookPSTFile(mailbox), QString());
    EXPECT_EQ(prmGetf_EmailActionLink_StartDate(mailbox), QDateTime(QDate(2026, 11, 5), QTime(0, 0)));
    const qint32 later = addMailbox(QStringLiteral("Sam"));
    ASSERT_TRUE(emailDb().execute(QStringLiteral("UPDATE zmtMailbox SET EmailActionLink_StartDate = NULL WHERE MailboxID = ?"),
                                  {later}).ok());
    EXPECT_EQ(prmGetf_MailboxName(later), QStringLiteral("Sam"));
    EXPECT_EQ(prmGetf_EmailActionLink_StartDate(later), QDateTime(QDate::currentDate().addDays(-15), QTime(0, 0)));
    EXPECT_EQ(uiCallCount(), 0);
}

// The values of a settings file are kept the same way: the run's own writes drop what it kept of
// that file, and a file that cannot be read is tried again on the next read.
TEST_F(AgentRunContextTest, SettingsFileValuesAreReadOncePerRunAndTheRunsOwnWritesAreReadBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("ZymAgent.Ini"));
    const QString other = folder.filePath(QStringLiteral("Other.Ini"));
    ASSERT_TRUE(IniFile(path).write(QStringLiteral("Params"), QStringLiteral("Folder"), QStringLiteral("Hold")).ok());
    ASSERT_TRUE(IniFile(other).write(QStringLiteral("Params"), QStringLiteral("Folder"), QStringLiteral("Other")).ok());
    {
        const AgentRunContext run{AgentCommandLine(QStringLiteral("FILEALL"))};
        EXPECT_EQ(readParamIni(path, QStringLiteral("Params"), QStringLiteral("Folder")), QStringLiteral("Hold"));
        EXPECT_EQ(readParamIni(other, QStringLiteral("Params"), QStringLiteral("Folder")), QStringLiteral("Other"));
        ASSERT_TRUE(IniFile(path).write(QStringLiteral("Params"), QStringLiteral("Folder"), QStringLiteral("Elsewhere")).ok());
        EXPECT_EQ(readParamIni(path, QStringLiteral(" params "), QStringLiteral("FOLDER")), QStringLiteral("Hold"))
            << "another program's change waits for the next run";

        ASSERT_TRUE(writeParamIni(folder.path() + QStringLiteral("/./ZymAgent.Ini"), QStringLiteral("Params"),
                                  QStringLiteral("Other"), QStringLiteral("1")));
        EXPECT_EQ(readParamIni(path, QStringLiteral("Params"), QStringLiteral("Folder")), QStringLiteral("Elsewhere"));
        EXPECT_EQ(readParamIni(path, QStringLiteral("Params"), QStringLiteral("Other")), QStringLiteral("1"));
        EXPECT_EQ(readParamIni(other, QStringLiteral("Params"), QStringLiteral("Folder")), QStringLiteral("Other"));

        // A folder in the file's place reads as empty, and is read again once it is a file.
        const QString later = folder.filePath(QStringLiteral("Later.Ini"));
        ASSERT_TRUE(QDir().mkdir(later));
        EXPECT_EQ(readParamIni(later, QStringLiteral("Params"), QStringLiteral("Folder"), false), QString());
        ASSERT_TRUE(QDir().rmdir(later));
        ASSERT_TRUE(IniFile(later).write(QStringLiteral("Params"), QStringLiteral("Folder"), QStringLiteral("Now")).ok());
        EXPECT_EQ(readParamIni(later, QStringLiteral("Params"), QStringLiteral("Folder"), false), QStringLiteral("Now"));
    }
    ASSERT_TRUE(IniFile(other).write(QStringLiteral("Params"), QStringLiteral("Folder"), QStringLiteral("Changed")).ok());
    EXPECT_EQ(readParamIni(other, QStringLiteral("Params"), QStringLiteral("Folder")), QStringLiteral("Changed"));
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
