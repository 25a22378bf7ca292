// Tests of the filing request file, the agent's command lines through a stand-in launcher, and the process helpers.
#include "filer/mailstore/AgentControl.h"
#include "filer/mailstore/MailStoreSettings.h"

#include "tests/filer/core/FilerFixture.h"
#include "tests/filer/mailstore/FakePkexec.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/ScreenWork.h"

#include "platform/ini/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <tuple>

namespace zym::test {
namespace {

// The fixture builds an agent folder with a fake launcher that notes its launches in a text file.
// A test then looks at three traces of a call: that record, the request in Vars.Ini with its
// pending marker, and the messages shown to the user. The rules and the environment variables it
// changes belong to the whole process, so TearDown has to undo them.
class AgentControlTest : public FilerFixture {
protected:
    void SetUp() override
    {
        FilerFixture::SetUp();
        // Kept before the first change, so that TearDown can put back the rules that later tests
        // in this process expect.
        m_previousRules = agentRunRules();
        AgentRunRules rules;
        rules.agentWaitTries = 1;
        rules.agentWaitSeconds = 0.05;
        // How long a new request waits for an unread one before it is refused. It is short so that
        // refusals end quickly; a test that needs a real wait raises it.
        rules.claim.wait = std::chrono::milliseconds(200);
        setAgentRunRules(rules);

        // Creates the agent folder as well, as the parent of StartUp. The copy then takes the name
        // "startup", which must match ZymAgent_StartUpExeFileName in the settings written below.
        ASSERT_TRUE(QDir().mkpath(agentFolder() + QStringLiteral("StartUp")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FAKELAUNCHER), launcher()));
        m_tmp.write(QStringLiteral("agent/ZymAgent"), "agent");
        writeIni(QStringLiteral("[Params]\nZymAgentSystemPath=%1\nZymAgentSystemStartPath=%2\n"
                                "ZymAgent_ExeFileName=ZymAgent\nZymAgent_StartUpExeFileName=startup\n")
                     .arg(agentFolder(), agentFolder() + QStringLiteral("StartUp"))
                     .toUtf8());
        // The launcher runs as a child process and inherits the environment, which is how it
        // learns where to write its record.
        m_record = m_tmp.filePath(QStringLiteral("launches.txt"));
        qputenv("ZYM_TEST_LAUNCH_FILE", m_record.toUtf8());
        // Both switches start off, whatever the surrounding environment holds: the launcher then
        // leaves requests unread and ends with code 0. Tests turn them on one at a time.
        qunsetenv("ZYM_TEST_LAUNCH_READ_FOLDER");
        qunsetenv("ZYM_TEST_LAUNCH_EXIT");
    }
    void TearDown() override
    {
        qunsetenv("ZYM_TEST_LAUNCH_FILE");
        qunsetenv("ZYM_TEST_LAUNCH_READ_FOLDER");
        qunsetenv("ZYM_TEST_LAUNCH_EXIT");
        setAgentRunRules(m_previousRules);
        FilerFixture::TearDown();
    }

    QString agentFolder() const { return appFolder() + QStringLiteral("agent/"); }
    QString launcher() const { return agentFolder() + QStringLiteral("StartUp/startup"); }
    QString varsIni() const { return agentFolder() + QStringLiteral("Vars.Ini"); }
    // Stands beside Vars.Ini for as long as the request in it is unread. Its presence is what
    // holds back the next request.
    QString marker() const { return agentFolder() + QStringLiteral("Vars.Ini.pending"); }

    // Every launch as its arguments after the program, and the requests a reading agent took.
    QList<QStringList> launches() const
    {
        QList<QStringList> runs;
        QFile file(m_record);
        // No record yet means no launch yet, so the empty list is a normal answer and tests can
        // poll on it.
        if (!file.open(QIODevice::ReadOnly))
            return runs;
        QStringList current;
        // The first ARG line of a run is the program's own path and is dropped. So
        // "ARG=/x/startup", "ARG=IMPORT_MAILBOXID=5", "END" gives one run holding just
        // "IMPORT_MAILBOXID=5".
        bool first = true;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (line == QLatin1String("END")) {
                // A run counts once its END line is there. A record still being written therefore
                // never shows up as a run with too few arguments.
                runs.append(current);
                current.clear();
                first = true;
            } else if (line.startsWith(QLatin1String("ARG="))) {
                if (!first)
                    current.append(line.mid(4));
                first = false;
            } else if (!line.isEmpty()) {
                // Other lines are kept whole, prefix included, for example "REQUEST=nEmailID=601"
                // from a launcher told to read the request.
                current.append(line);
            }
        }
        return runs;
    }

    // The flags mix true and false so that both stored forms are seen, and mailbox 7 is the number
    // that returns in the command line. The email id is the parameter because tests tell requests
    // apart by it.
    static FilingRequest sampleRequest(qint32 emailId)
    {
        FilingRequest r;
        r.emailId = emailId;
        r.actionId = 0;
        r.companyId = 12;
        r.companyContactId = 34;
        r.jobId = 0;
        r.uniqueId = QStringLiteral("1702483200.M1P2.host");
        r.mailboxId = 7;
        r.fileToExplore = true;
        r.fileToCRM = false;
        r.discard = false;
        r.personal = true;
        r.inbound = true;
        r.emailDocPath = QStringLiteral("/srv/hold/Mail/Inbox/MB07/");
        r.emailDocFileName = QStringLiteral("1702483200.M1P2.host.eml");
        r.addressTypeId = 1;
        r.recCount = 1;
        r.showErr = true;
        // The day, minute and second have one digit, so the stored text 2026-12-03 14:05:09 also
        // proves the zero padding and the order of month and day.
        r.emailDateTime = QDateTime(QDate(2026, 12, 3), QTime(14, 5, 9));
        // Holds characters that mean something in an ini file: quotes, an equals sign, square
        // brackets and a semicolon.
        r.subjectForFilename = QStringLiteral("Re: \"quote\" = 50% [draft]; it's");
        r.duplicate = false;
        // A null string must still produce its key in the file, with an empty value.
        r.jobNo = QString();
        r.staffGroupCode = QStringLiteral("ENG");
        return r;
    }

    AgentRunRules m_previousRules;
    QString m_record;
};

TEST_F(AgentControlTest, FileOneWritesEveryKeyOfTheRequestAndRunsTheLauncher)
{
    ASSERT_TRUE(ZymAgent_FileOne(sampleRequest(501)));

    IniFile ini(varsIni());
    EXPECT_EQ(ini.sections(), QStringList{QStringLiteral("vars")});
    QStringList expectedKeys;
    // The comparison covers order as well as names: the file must list the same keys as
    // vars::keys(), in that sequence and with no extras.
    for (int i = 0; i < vars::kKeyCount; ++i)
        expectedKeys.append(vars::keys()[i]);
    EXPECT_EQ(ini.keys(QStringLiteral("vars")), expectedKeys);

    // Flags are stored as -1 for true and 0 for false, except fInternalYN, which is the word
    // "False" although the request sets no such field. The subject is left out here and checked
    // separately below.
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("nEmailID"), QStringLiteral("501")},
        {QStringLiteral("nActionID"), QStringLiteral("0")},
        {QStringLiteral("nCompanyID"), QStringLiteral("12")},
        {QStringLiteral("nCompanyContactID"), QStringLiteral("34")},
        {QStringLiteral("nJobID"), QStringLiteral("0")},
        {QStringLiteral("sUniqueID"), QStringLiteral("1702483200.M1P2.host")},
        {QStringLiteral("nMailboxID"), QStringLiteral("7")},
        {QStringLiteral("fFileToExploreYN"), QStringLiteral("-1")},
        {QStringLiteral("fFileToCRMYN"), QStringLiteral("0")},
        {QStringLiteral("fDiscardYN"), QStringLiteral("0")},
        {QStringLiteral("fPersonalYN"), QStringLiteral("-1")},
        {QStringLiteral("fInboundYN"), QStringLiteral("-1")},
        {QStringLiteral("sEmailDocPath"), QStringLiteral("/srv/hold/Mail/Inbox/MB07/")},
        {QStringLiteral("sEmailDocFileName"), QStringLiteral("1702483200.M1P2.host.eml")},
        {QStringLiteral("nAddressTypeID"), QStringLiteral("1")},
        {QStringLiteral("nRecCount"), QStringLiteral("1")},
        {QStringLiteral("fShowErrYN"), QStringLiteral("-1")},
        {QStringLiteral("dEmailDateTime"), QStringLiteral("2026-12-03 14:05:09")},
        {QStringLiteral("fDuplicateYN"), QStringLiteral("0")},
        {QStringLiteral("fInternalYN"), QStringLiteral("False")},
        {QStringLiteral("sJobNo"), QString()},
        {QStringLiteral("sStaffGroupCode"), QStringLiteral("ENG")},
    };
    // The fallback "<missing>" makes an absent key fail. With an empty fallback, a lost sJobNo
    // would look the same as its expected empty value.
    for (const auto &[key, value] : expected)
        EXPECT_EQ(ini.read(QStringLiteral("vars"), key, QStringLiteral("<missing>")), value) << key.toStdString();
    // A subject with quotes, "=" and "%" comes back as it was written (the reader drops no inner quote).
    EXPECT_TRUE(ini.read(QStringLiteral("vars"), QStringLiteral("sSubjectForFilename")).contains(QStringLiteral("= 50% [draft]; it's")));
    EXPECT_TRUE(ini.contains(QStringLiteral("vars"), QStringLiteral("sJobNo")));

    // The command line carries the mailbox and nothing else of the request; the rest travels
    // through Vars.Ini. That is why an unread file must not be overwritten.
    EXPECT_EQ(launches(), (QList<QStringList>{{QStringLiteral("FILEONE_MAILBOXID=7")}}));
    EXPECT_TRUE(shown(UiCallKind::StatusShow).contains(QStringLiteral("Filing...")));
    EXPECT_TRUE(QFile::exists(marker())) << "the request stays marked unread until the agent takes it";
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// The fake launcher is not told to read here, so the marker of request 501 stays and request 502
// has to run out its 200 ms wait.
TEST_F(AgentControlTest, ASecondRequestNeverReplacesOneTheAgentHasNotRead)
{
    ASSERT_TRUE(ZymAgent_FileOne(sampleRequest(501)));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ZymAgent_FileOne(sampleRequest(502)));
    // The bound lies below the configured 200 ms to leave room for timer inaccuracy, yet is far
    // above the time of an immediate refusal.
    EXPECT_GE(timer.elapsed(), 150) << "it waits for the agent before it gives up";

    // The refusal must leave no trace: the file still holds 501 and the launcher has run once.
    EXPECT_EQ(IniFile(varsIni()).read(QStringLiteral("vars"), QStringLiteral("nEmailID")), QStringLiteral("501"));
    EXPECT_EQ(launches().size(), 1);
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("has not yet read the previous filing request")));
}

TEST_F(AgentControlTest, ARequestReadDuringTheWaitLetsTheNextOneIn)
{
    ASSERT_TRUE(ZymAgent_FileOne(sampleRequest(501)));
    AgentRunRules rules = agentRunRules();
    // Must comfortably outlast the 100 ms timer below, which the fixture's 200 ms would do only
    // narrowly on a busy machine.
    rules.claim.wait = std::chrono::seconds(20);
    setAgentRunRules(rules);
    // The agent reads the first request while the filer waits; the wait keeps events handled.
    // The wait is marked as the screen's work, so a refresh falling due meanwhile waits for it.
    QTimer::singleShot(100, [this] {
        // Runs from inside the second ZymAgent_FileOne call. If that wait did not process events,
        // the timer could not fire and the request would be refused after 20 seconds.
        EXPECT_TRUE(ScreenWork::running());
        EXPECT_TRUE(vars::acknowledgeRequest(agentFolder()));
    });
    EXPECT_TRUE(ZymAgent_FileOne(sampleRequest(502)));
    EXPECT_FALSE(ScreenWork::running());
    // Both launches happened, and the file now holds the later request because the first was
    // acknowledged before it was replaced.
    EXPECT_EQ(IniFile(varsIni()).read(QStringLiteral("vars"), QStringLiteral("nEmailID")), QStringLiteral("502"));
    EXPECT_EQ(launches().size(), 2);
}

TEST_F(AgentControlTest, TwoRequestsInARowReachAnAgentThatReadsThemBoth)
{
    // With this set, the launcher takes the request during its own run. The filer waits for that
    // run, so the marker is gone before the second call begins.
    qputenv("ZYM_TEST_LAUNCH_READ_FOLDER", agentFolder().toUtf8());
    ASSERT_TRUE(ZymAgent_FileOne(sampleRequest(601)));
    ASSERT_TRUE(ZymAgent_FileOne(sampleRequest(602)));
    // The REQUEST line shows what each run found in the file. Two different ids prove that neither
    // request was overwritten before it was read.
    EXPECT_EQ(launches(), (QList<QStringList>{
                              {QStringLiteral("FILEONE_MAILBOXID=7"), QStringLiteral("REQUEST=nEmailID=601")},
                              {QStringLiteral("FILEONE_MAILBOXID=7"), QStringLiteral("REQUEST=nEmailID=602")},
                          }));
    EXPECT_FALSE(QFile::exists(marker()));
}

TEST_F(AgentControlTest, ARequestLeftUnreadLongAgoIsTakenOver)
{
    // The marker is written by hand, as if an agent had never come back for request 400.
    m_tmp.write(QStringLiteral("agent/Vars.Ini.pending"), "nEmailID=400\n");
    QFile old(marker());
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    // The age is what separates this case from a refusal: a fresh marker blocks the next request,
    // one last modified an hour ago does not. The file has to be open for its time to be set.
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    old.close();
    EXPECT_TRUE(ZymAgent_FileOne(sampleRequest(501)));
    EXPECT_EQ(IniFile(varsIni()).read(QStringLiteral("vars"), QStringLiteral("nEmailID")), QStringLiteral("501"));
}

TEST_F(AgentControlTest, TheAgentsCommandLines)
{
    // Raised first so that the check below can see ZymAgent_FileAll clear it.
    gfFilingNeededYN = true;
    ZymAgent_FileAll(7);
    EXPECT_FALSE(gfFilingNeededYN);
    // The second argument chooses the AUTO_ prefix: true gives AUTO_IMPORT_MAILBOXID=7, false
    // gives plain IMPORT_MAILBOXID.
    ZymAgent_Import(7, true);
    ZymAgent_Import(123, false);
    ZymAgent_FileAll(0);
    EXPECT_EQ(launches(), (QList<QStringList>{{QStringLiteral("FILEALL_MAILBOXID=7")},
                                              {QStringLiteral("AUTO_IMPORT_MAILBOXID=7")},
                                              {QStringLiteral("IMPORT_MAILBOXID=123")},
                                              {QStringLiteral("FILEALL_MAILBOXID=0")}}));
    // Each run shows what the agent is doing while it runs, and the status line closes at its end.
    EXPECT_EQ(shown(UiCallKind::StatusShow),
              (QStringList{QStringLiteral("Filing..."), QStringLiteral("Filing..."), QStringLiteral("Importing..."),
                           QStringLiteral("Importing..."), QStringLiteral("Filing..."), QStringLiteral("Filing...")}));
    // Four runs close the status line four times although it was shown six times: a FileAll run
    // shows its text twice, an import once.
    EXPECT_EQ(m_ui.callsOf(UiCallKind::StatusHide).size(), 4u);
}

// The screen adds no box of its own only where the agent has told the user itself: a busy mailbox,
// in a run that shows windows (not AUTO, a display named); every other end is the screen's to tell.
TEST(AgentRunEnd, TheScreenLeavesToTheAgentOnlyTheBusyMailboxItHasShown)
{
    struct Case {
        const char *argument;
        int exitStatus;
        const char *display;
        bool toldByTheAgent;
    };
    // The first three rows meet all the conditions: status 4, no AUTO prefix and a named display.
    // Each later row breaks one of them, so a failure points at the condition that is no longer
    // honoured.
    const Case cases[] = {
        {"FILEONE_MAILBOXID=1", 4, ":7", true},
        {"FILEALL_MAILBOXID=1", 4, ":7", true},
        {"IMPORT_MAILBOXID=1", 4, ":7", true},
        {"AUTO_IMPORT_MAILBOXID=1", 4, ":7", false},
        {"FILEONE_MAILBOXID=1", 4, "", false},
        {"FILEONE_MAILBOXID=1", 5, ":7", false},
        {"IMPORT_MAILBOXID=1", 1, ":7", false},
    };
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    // These two variables could also name a display, so they are removed to let DISPLAY alone
    // decide the result.
    qunsetenv("QT_QPA_PLATFORM");
    qunsetenv("WAYLAND_DISPLAY");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.argument << " " << c.exitStatus << " display \"" << c.display << '"');
        // The empty string in the table is set as an empty variable, which has to count as no
        // display.
        qputenv("DISPLAY", c.display);
        EXPECT_EQ(agentToldWhyItEnded(QString::fromLatin1(c.argument), c.exitStatus), c.toldByTheAgent);
    }
    qputenv("DISPLAY", savedDisplay);
    qputenv("QT_QPA_PLATFORM", savedPlatform);
    qputenv("WAYLAND_DISPLAY", savedWayland);
}

TEST_F(AgentControlTest, ALongSubjectIsCutAndAPathThatCannotBeStoredStopsTheHandOver)
{
    FilingRequest request = sampleRequest(501);
    request.subjectForFilename = QStringLiteral("Line one\nline two ") + QString(300, QLatin1Char('x'));
    ASSERT_TRUE(ZymAgent_FileOne(request));
    const QString subject = IniFile(varsIni()).read(QStringLiteral("vars"), QStringLiteral("sSubjectForFilename"));
    EXPECT_TRUE(subject.startsWith(QStringLiteral("Line one line two xxx")));
    // The text before the run of x is 18 characters once the line break has become a space, so the
    // whole is 318. It is cut to 254, which leaves 236 of the 300 x.
    EXPECT_EQ(subject.size(), 254);
    // Acknowledged by hand, since the launcher does not read here. Otherwise the next request
    // could be refused for the pending marker and the test would say nothing about the path.
    ASSERT_TRUE(vars::acknowledgeRequest(agentFolder()));

    // A holding-area path the file cannot hold whole would send the agent to the wrong file.
    request = sampleRequest(502);
    // 306 characters with its prefix and closing slash. A subject may be shortened because it is
    // just text, but a shortened path names something else.
    request.emailDocPath = QStringLiteral("/srv/") + QString(300, QLatin1Char('p')) + QLatin1Char('/');
    EXPECT_FALSE(ZymAgent_FileOne(request));
    // The one launch is that of the first request; the refused one neither starts the launcher nor
    // leaves a marker behind.
    EXPECT_EQ(launches().size(), 1);
    EXPECT_FALSE(QFile::exists(marker()));
    EXPECT_FALSE(shown(UiCallKind::Error).isEmpty());
}

// The agent's run is the user's (the mailbox by the login name, the user's settings and keys):
// UseShellExecuteYN only means that the filer does not wait for the launcher.
TEST_F(AgentControlTest, UseShellExecuteStartsTheLauncherWithoutWaitingAndNeverElevated)
{
    ASSERT_TRUE(IniFile(iniPath()).write(QStringLiteral("Params"), QStringLiteral("UseShellExecuteYN"), QStringLiteral("YES")));
    // Takes the place of the program that asks for elevated rights, so that asked() can show it
    // was never called.
    const FakePkexec pkexec(m_tmp);
    EXPECT_TRUE(ZymAgent_Run(QStringLiteral("IMPORT_MAILBOXID=5")));
    QElapsedTimer timer;
    timer.start();
    // The call returns before the launcher has finished, so its record is polled for up to ten
    // seconds.
    while (launches().isEmpty() && timer.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(launches(), (QList<QStringList>{{QStringLiteral("IMPORT_MAILBOXID=5")}}));
    EXPECT_FALSE(pkexec.asked());
}

TEST_F(AgentControlTest, TheFileCopierRunsAsTheUserNeverElevated)
{
    ASSERT_TRUE(QDir().mkpath(appFolder() + QStringLiteral("Install")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FAKELAUNCHER), appFolder() + QStringLiteral("Install/Ferrycopy")));
    const FakePkexec pkexec(m_tmp);
    zRun_Ferrycopy();
    QElapsedTimer timer;
    timer.start();
    while (launches().isEmpty() && timer.elapsed() < 10000)
        QThread::msleep(20);
    // One run without arguments: the outer list holds a single empty list, which differs from no
    // run at all.
    EXPECT_EQ(launches(), (QList<QStringList>{{}}));
    EXPECT_FALSE(pkexec.asked());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    // With the program gone the same call must report an error. None had been shown before, so the
    // count is exactly one.
    QFile::remove(appFolder() + QStringLiteral("Install/Ferrycopy"));
    zRun_Ferrycopy();
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

// A launcher that ends with an error started no agent (a missing program, a copy-down with no
// local copy to start): the request is withdrawn, so the next File-It is not kept waiting for it.
TEST_F(AgentControlTest, ALauncherThatEndsWithAnErrorStartedNoAgentAndTheRequestIsWithdrawn)
{
    // The launcher still starts and writes its record, but ends with code 1, which the filer has
    // to treat as no agent started.
    qputenv("ZYM_TEST_LAUNCH_EXIT", "1");
    EXPECT_FALSE(ZymAgent_FileOne(sampleRequest(501)));
    EXPECT_FALSE(QFile::exists(marker()));
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), QStringLiteral("The launcher ") + launcher() +
                                  QStringLiteral(" ended with exit code 1: the agent was not started for FILEONE_MAILBOXID=7."));

    // Had the marker stayed, this request would wait for it in vain and be refused.
    qunsetenv("ZYM_TEST_LAUNCH_EXIT");
    EXPECT_TRUE(ZymAgent_FileOne(sampleRequest(502)));
    // Messages add up over the test, so a count still at one means that the second request brought
    // no new error.
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_EQ(IniFile(varsIni()).read(QStringLiteral("vars"), QStringLiteral("nEmailID")), QStringLiteral("502"));
}

TEST_F(AgentControlTest, AMailboxIdTheAgentWouldMisreadIsNotHandedOver)
{
    // An id of four digits is refused, while 123 passes in the test of the command lines above.
    ZymAgent_Import(1000, false);
    FilingRequest request = sampleRequest(501);
    request.mailboxId = 1234;
    EXPECT_FALSE(ZymAgent_FileOne(request));
    EXPECT_TRUE(launches().isEmpty());
    // The id is checked before anything is written, so not even Vars.Ini appears.
    EXPECT_FALSE(QFile::exists(varsIni()));
    // One message from each of the two refused calls.
    EXPECT_EQ(shown(UiCallKind::Error).size(), 2);
}

TEST_F(AgentControlTest, AMissingLauncherIsReportedAndTheRequestIsNotLeftMarkedUnread)
{
    ASSERT_TRUE(QFile::remove(launcher()));
    EXPECT_FALSE(ZymAgent_FileOne(sampleRequest(501)));
    EXPECT_EQ(shown(UiCallKind::Error),
              QStringList{QStringLiteral("File ") + launcher() +
                          QStringLiteral(" does not exist! Please select 'Download Update' under My-Options")});
    // The request had already been written when the missing launcher was noticed. The file may
    // stay; it is the marker that would block the next request.
    EXPECT_TRUE(QFile::exists(varsIni()));
    EXPECT_FALSE(QFile::exists(marker()));
    // The next request is not held up by one no agent will read.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FAKELAUNCHER), launcher()));
    EXPECT_TRUE(ZymAgent_FileOne(sampleRequest(502)));
}

TEST_F(AgentControlTest, TheLauncherFolderNeedsNoClosingSlashAndLowerCaseYesIsNotElevation)
{
    // The start path was written without its closing "/" in SetUp; "yes" is not "YES", so the
    // launcher runs plainly and is waited for: its record is there when the call returns.
    ASSERT_TRUE(IniFile(iniPath()).write(QStringLiteral("Params"), QStringLiteral("UseShellExecuteYN"), QStringLiteral("yes")));
    EXPECT_TRUE(ZymAgent_Run(QStringLiteral("IMPORT_MAILBOXID=3")));
    EXPECT_EQ(launches(), (QList<QStringList>{{QStringLiteral("IMPORT_MAILBOXID=3")}}));
}

TEST_F(AgentControlTest, DebugModeShowsTheCommand)
{
    gfDebugModeYN = true;
    EXPECT_TRUE(ZymAgent_Run(QStringLiteral("FILEALL_MAILBOXID=2")));
    // The command is shown through the same kind of call as an error, yet the run goes ahead and
    // returns true.
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("Cmd: ") + launcher() + QStringLiteral(" FILEALL_MAILBOXID=2")});
}

TEST_F(AgentControlTest, ShellAndWaitGivesTheExitCodeOrWhyItCouldNotStart)
{
    qputenv("ZYM_TEST_LAUNCH_EXIT", "3");
    // The result is the exit code as text. The space and the semicolon arrive inside their
    // arguments because no shell splits the line.
    EXPECT_EQ(zShell_AndWait(launcher(), {QStringLiteral("a b"), QStringLiteral("c;d")}, 1), QStringLiteral("3"));
    EXPECT_EQ(launches(), (QList<QStringList>{{QStringLiteral("a b"), QStringLiteral("c;d")}}));
    qunsetenv("ZYM_TEST_LAUNCH_EXIT");
    EXPECT_EQ(zShell_AndWait(launcher(), {}, 0), QStringLiteral("0"));

    const QString missing = zShell_AndWait(appFolder() + QStringLiteral("no-such-program"), {}, 1);
    bool isNumber = false;
    // A program that cannot start yields a reason instead of a number, so a caller can tell the
    // two apart by trying to convert the text. The helper shows no message itself and leaves that
    // to its caller.
    missing.toInt(&isNumber);
    EXPECT_FALSE(isNumber) << missing.toStdString();
    EXPECT_FALSE(missing.isEmpty());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(AgentControlTest, OpenHandsTheTargetToTheDesktop)
{
    // The address contains "&" and "?", and must reach the opener as one unchanged string.
    zShellExecute_Open(QStringLiteral("https://example.com/help?a=1&b=2"));
    EXPECT_EQ(m_opener.opened(), QStringList{QStringLiteral("https://example.com/help?a=1&b=2")});
    // From here the opener fails, and its error text must reach the user word for word.
    m_opener.setResult(makeError(QStringLiteral("no opener")));
    zShellExecute_Open(QStringLiteral("/tmp/x.eml"));
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("no opener")});
}

} // namespace
} // namespace zym::test

namespace zym::test {
namespace {

// The real launcher between the filer and a stand-in agent that reads the request and acknowledges it.
class AgentControlThroughTheLauncherTest : public FilerFixture {
protected:
    void SetUp() override
    {
        FilerFixture::SetUp();
        m_previousRules = agentRunRules();
        AgentRunRules rules;
        rules.agentWaitTries = 1;
        rules.agentWaitSeconds = 0.05;
        // Long, because the real launcher does not wait for the agent it starts: the second
        // request may have to wait for two processes to start before the first is read.
        rules.claim.wait = std::chrono::seconds(30);
        setAgentRunRules(rules);

        for (const char *folder : {"launcher", "server", "local"})
            ASSERT_TRUE(QDir().mkpath(appFolder() + QString::fromLatin1(folder)));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_STARTUP), folder("launcher") + QStringLiteral("startup")));
        // The fake launcher plays the agent here. Its name and folder must match Codefile and
        // LocalPath in StartUp.Ini, from which the real launcher finds what to start.
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FAKELAUNCHER), folder("local") + QStringLiteral("ZymAgent")));
        const QString startUpIni = folder("launcher") + QStringLiteral("StartUp.Ini");
        for (const auto &[section, key, value] :
             {std::tuple{"Params", "fUseAccessExeYN", QStringLiteral("NO")},
              std::tuple{"Params", "Codefile", QStringLiteral("ZymAgent")},
              std::tuple{"Paths", "ServerSystemPath", folder("server")},
              std::tuple{"Paths", "LocalPath", folder("local")},
              std::tuple{"CopyDown", "OnLineYN", QStringLiteral("NO")}})
            ASSERT_TRUE(IniFile(startUpIni).write(QString::fromLatin1(section), QString::fromLatin1(key), value));
        writeIni(QStringLiteral("[Params]\nZymAgentSystemPath=%1\nZymAgentSystemStartPath=%2\n"
                                "ZymAgent_ExeFileName=ZymAgent\nZymAgent_StartUpExeFileName=startup\n")
                     .arg(folder("local"), folder("launcher"))
                     .toUtf8());
        m_record = m_tmp.filePath(QStringLiteral("agent-runs.txt"));
        qputenv("ZYM_TEST_LAUNCH_FILE", m_record.toUtf8());
        // Must be the folder given as ZymAgentSystemPath, where the filer writes Vars.Ini. If they
        // differed, the agent would find no request and the second one would wait in vain.
        qputenv("ZYM_TEST_LAUNCH_READ_FOLDER", folder("local").toUtf8());
        // The launcher keeps its instance locks in the cache folder: the test's own, not the user's.
        m_previousCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", m_tmp.filePath(QStringLiteral("cache")).toUtf8());
    }
    void TearDown() override
    {
        // An empty saved value means the variable was not in use, so it is removed instead of
        // being set to nothing.
        if (m_previousCache.isEmpty())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_previousCache);
        qunsetenv("ZYM_TEST_LAUNCH_FILE");
        qunsetenv("ZYM_TEST_LAUNCH_READ_FOLDER");
        setAgentRunRules(m_previousRules);
        FilerFixture::TearDown();
    }
    // The result ends in a slash, so callers append a file name directly.
    QString folder(const char *name) const { return appFolder() + QString::fromLatin1(name) + QLatin1Char('/'); }
    // The stand-in agent's record once `runs` runs have ended (the launcher does not wait for it).
    QStringList awaitRuns(int runs) const
    {
        QElapsedTimer timer;
        timer.start();
        QStringList lines;
        while (timer.elapsed() < 30000) {
            QFile file(m_record);
            if (file.open(QIODevice::ReadOnly)) {
                lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                // Counting END lines waits for finished runs. On a timeout the lines gathered so
                // far are returned, and the caller's comparison then shows what is missing.
                if (lines.count(QStringLiteral("END")) >= runs)
                    break;
            }
            QThread::msleep(20);
        }
        return lines;
    }

    AgentRunRules m_previousRules;
    QString m_record;
    QByteArray m_previousCache;
};

TEST_F(AgentControlThroughTheLauncherTest, TwoRequestsInARowBothReachTheAgentThroughTheRealLauncher)
{
    FilingRequest first;
    first.emailId = 801;
    first.mailboxId = 4;
    first.uniqueId = QStringLiteral("u1");
    // The copy differs in its email id alone, so that id is what identifies the two runs in the
    // record.
    FilingRequest second = first;
    second.emailId = 802;

    ASSERT_TRUE(ZymAgent_FileOne(first));
    // The second request waits, if need be, until the agent started for the first has read it.
    ASSERT_TRUE(ZymAgent_FileOne(second));
    // The second call can return while its agent is still running, so the record is complete only
    // after two END lines.
    const QStringList lines = awaitRuns(2);
    const QString agent = folder("local") + QStringLiteral("ZymAgent");
    // The program path shows that the launcher started the copy in the local folder, and the next
    // line that it passed the filer's argument on unchanged. The ids 801 and 802 in order show
    // that no request was lost or read twice.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("ARG=") + agent, QStringLiteral("ARG=FILEONE_MAILBOXID=4"),
                                  QStringLiteral("REQUEST=nEmailID=801"), QStringLiteral("END"),
                                  QStringLiteral("ARG=") + agent, QStringLiteral("ARG=FILEONE_MAILBOXID=4"),
                                  QStringLiteral("REQUEST=nEmailID=802"), QStringLiteral("END")}));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

} // namespace
} // namespace zym::test
