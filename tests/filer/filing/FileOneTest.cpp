// Tests of the hand-over of one e-mail to the agent through a stand-in launcher, File-It on the selection, and the Quick-File states.
#include "filer/filing/FileOne.h"

#include "filer/filing/SelectedEmails.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "tests/filer/filing/FilingFixture.h"

#include "platform/ini/IniFile.h"

#include <QFile>

namespace zym::test {
namespace {

TEST(QuickFileItems, TheStatusShownSwitchesItemsOff)
{
    const QStringList junkPersonal{QStringLiteral("mnuoptQuickFile_Junk"), QStringLiteral("mnuoptQuickFile_Personal")};
    EXPECT_EQ(quickFileItemsOff(3), (QStringList{QStringLiteral("mnuoptQuickFile_UnAllocate"),
                                                 QStringLiteral("mnuoptQuickFile_UnFile"), QStringLiteral("mnuoptQuickFile_File")}));
    EXPECT_EQ(quickFileItemsOff(1), junkPersonal + QStringList{QStringLiteral("mnuoptQuickFile_UnFile")});
    EXPECT_EQ(quickFileItemsOff(2), (junkPersonal + QStringList{QStringLiteral("mnuoptQuickFile_UnAllocate"),
                                                                QStringLiteral("mnuoptQuickFile_File")}));
    EXPECT_TRUE(quickFileItemsOff(0).isEmpty());
    EXPECT_TRUE(quickFileItemsOff(7).isEmpty());
}

class FileOne : public FilingFixture {
protected:
    void SetUp() override
    {
        FilingFixture::SetUp();
        m_previousRules = agentRunRules();
        AgentRunRules rules;
        rules.agentWaitTries = 1;
        rules.agentWaitSeconds = 0.01;
        rules.claim.wait = std::chrono::seconds(5);
        setAgentRunRules(rules);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FAKELAUNCHER), layout().startupFolder + QStringLiteral("startup")));
        writeFile(layout().agentFolder + QStringLiteral("ZymAgent"), "agent");
        m_launches = m_tmp.path() + QStringLiteral("/launches.txt");
        qputenv("ZYM_TEST_LAUNCH_FILE", m_launches.toUtf8());
        qputenv("ZYM_TEST_LAUNCH_READ_FOLDER", layout().agentFolder.toUtf8());
        ASSERT_TRUE(m_office.setParam(QStringLiteral("FileToExploreYN"), -1).ok());
    }
    void TearDown() override
    {
        qunsetenv("ZYM_TEST_LAUNCH_FILE");
        qunsetenv("ZYM_TEST_LAUNCH_READ_FOLDER");
        setAgentRunRules(m_previousRules);
        FilingFixture::TearDown();
    }

    // What the stand-in launcher wrote down: its arguments and the requests it read.
    QStringList launches() const
    {
        QFile file(m_launches);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (!line.startsWith(QLatin1String("ARG=/")))
                lines << line;
        }
        return lines;
    }
    QString handedOver(const char *key) const
    {
        return IniFile(layout().agentFolder + QStringLiteral("Vars.Ini")).read(QStringLiteral("vars"), QLatin1String(key));
    }

    AgentRunRules m_previousRules;
    QString m_launches;
};

// The wait for a run of the agent lasts what the agent allows a run of its own, one more wait for
// its mail server and a minute to wind down, as its copy of the settings gives them; a missing or
// unusable value counts as the agent's default.
TEST_F(FileOne, TheWaitForTheAgentIsItsOwnRunLimitAndMailServerWaitAndAMinute)
{
    const QString agentSettings = prmGetf_ZymAgentSystemPath(0) + QStringLiteral("ZymAgent.Ini");
    struct Case {
        const char *runLimit;
        const char *serverWait;
        std::chrono::seconds expected;
    };
    const Case cases[] = {
        {"120", "30", std::chrono::seconds(120 + 30 + 60)},
        {"", "", std::chrono::seconds(3600 + 60 + 60)},
        {"0", "abc", std::chrono::seconds(3600 + 60 + 60)},
        {" 45 ", "-5", std::chrono::seconds(45 + 60 + 60)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.runLimit) + " / " + c.serverWait);
        IniFile settings(agentSettings);
        ASSERT_TRUE(settings.write(QStringLiteral("Params"), QStringLiteral("RunTimeLimitSecs"), QString::fromLatin1(c.runLimit)).ok());
        ASSERT_TRUE(settings.write(QStringLiteral("Params"), QStringLiteral("MailServerTimeoutSecs"), QString::fromLatin1(c.serverWait)).ok());
        EXPECT_EQ(agentRunWaitLimit(), c.expected);
    }
    // A caller's own limit stands instead.
    AgentRunRules own = agentRunRules();
    own.runWaitLimit = std::chrono::milliseconds(1500);
    setAgentRunRules(own);
    EXPECT_EQ(agentRunWaitLimit(), std::chrono::milliseconds(1500));
}

// The request carries the work list's allocation, saved to Email first, with the job's number and
// the discipline's code; the agent is started for the logged-on mailbox.
TEST_F(FileOne, TheRequestCarriesTheSavedAllocation)
{
    const qint64 email = addMail(QStringLiteral("Survey"), QStringLiteral("Bob Brown"), QStringLiteral("bob@acme.test"),
                                 EmailRow{.filedStatus = 1, .contactId = 2, .companyTemp = 1, .readyToFile = true});
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = 'survey.eml', "
                                               "EmailSubjectForFilename = 'Survey topic' WHERE EmailID = ?"),
          {holdingFolder(), email});
    showList(1);
    // An allocation made on the screen and not saved yet.
    runInWork(QStringLiteral("UPDATE yyEmail_List SET JobID = 1, JobNo = '100', StaffGroupID = 2, fUpdatedYN = 1 "
                             "WHERE EmailID = ?"),
              {email});
    gnPendingAllocations = 1;

    ASSERT_TRUE(zFileOne(static_cast<qint32>(email)));
    EXPECT_EQ(emailRow(email).value(QStringLiteral("JobID")).toInt(), 1);
    EXPECT_EQ(gnPendingAllocations, 0);
    EXPECT_EQ(launches(), (QStringList{QStringLiteral("ARG=FILEONE_MAILBOXID=%1").arg(m_mailbox),
                                       QStringLiteral("REQUEST=nEmailID=%1").arg(email), QStringLiteral("END")}));
    const struct {
        const char *key;
        QString value;
    } expected[] = {
        {"nEmailID", QString::number(email)},
        {"nCompanyID", QStringLiteral("1")},
        {"nCompanyContactID", QStringLiteral("2")},
        {"nJobID", QStringLiteral("1")},
        {"sUniqueID", emailRow(email).value(QStringLiteral("OutlookMsgUniqueID")).toString()},
        {"nMailboxID", QString::number(m_mailbox)},
        {"fFileToExploreYN", QStringLiteral("-1")},
        {"fFileToCRMYN", QStringLiteral("0")},
        {"sEmailDocPath", holdingFolder()},
        {"sEmailDocFileName", QStringLiteral("survey.eml")},
        {"sSubjectForFilename", QStringLiteral("Survey topic")},
        {"sJobNo", QStringLiteral("100")},
        {"sStaffGroupCode", QStringLiteral("ARC")},
    };
    for (const auto &e : expected)
        EXPECT_EQ(handedOver(e.key), e.value) << e.key;
    EXPECT_FALSE(m_ui.statusVisible());
    EXPECT_TRUE(takeErrors().isEmpty());
}

// Only a listed e-mail that is Ready To File is handed over; File-It keeps the lines of the others.
// File-It then loads the list again: a line stays as long as its e-mail is not filed (here the
// launcher stands in for the agent and files nothing), and one filed meanwhile leaves.
TEST_F(FileOne, OnlyAListedReadyEmailIsHandedOverAndTheListThenShowsWhatWasFiled)
{
    const qint64 first = addMail(QStringLiteral("First"), QStringLiteral("Bob"), QStringLiteral("bob@acme.test"),
                                 EmailRow{.filedStatus = 1, .contactId = 2, .readyToFile = true});
    const qint64 second = addMail(QStringLiteral("Second"), QStringLiteral("Bob"), QStringLiteral("bob@acme.test"),
                                  EmailRow{.filedStatus = 1, .contactId = 2, .readyToFile = true});
    const qint64 filedMeanwhile = addMail(QStringLiteral("Filed meanwhile"), QStringLiteral("Bob"),
                                          QStringLiteral("bob@acme.test"), EmailRow{.filedStatus = 1, .contactId = 2});
    showList(1);
    runIn(layout().emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {filedMeanwhile});

    EXPECT_FALSE(zFileOne(9999));
    EXPECT_EQ(takeErrors(), QStringList{QStringLiteral("The e-mail 9999 is not in the list: it was not handed over for filing.")});

    select({first, second, filedMeanwhile});
    zFileSelected(m_form);
    QStringList shown = listKeys();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{key(first), key(second)}));
    EXPECT_EQ(launches().filter(QStringLiteral("REQUEST=")).size(), 2);
    EXPECT_EQ(takeErrors(),
              QStringList{QStringLiteral("\"Filed meanwhile\" is not ready to file (status 2): it was not handed over for filing.")});
    EXPECT_FALSE(QFile::exists(layout().agentFolder + QStringLiteral("Vars.Ini.pending")));
}

} // namespace
} // namespace zym::test
