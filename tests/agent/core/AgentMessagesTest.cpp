// Tests of the agent's reports: silence under AUTO, the error box and log line, the error limit, and the progress list.
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentServices.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunStop.h"
#include "agent/core/ui/AgentUiServices.h"
#include "agent/core/ui/MessageListWindow.h"

#include "common/Log.h"
#include "common/Messages.h"
#include "tests/agent/core/AgentFixture.h"

#include <QLabel>

namespace zym::test {
namespace {

// Sends errors, warnings, questions and progress lines through the agent's reporting calls, then
// compares what the fixture's m_ui recorded with what stands in the log. Agent_SetRunFlags comes
// first in nearly every test, because its flags (AUTO, debug, logging) decide who sees a report
// and whether it is logged. The calls share process-wide state: the error count, the stop request,
// the current UiServices and the one MessageList. A test that runs several cases therefore clears
// what it counts before each pass and ends AUTO after it, which makes m_ui current again.
class AgentMessages : public AgentFixture {
protected:
    // Sets the INI switch, which is separate from the logging flag given to Agent_SetRunFlags: an
    // interactive run's error is logged when both are on, as the table below shows.
    void switchLogging(bool on)
    {
        writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN"),
                 on ? QStringLiteral("YES") : QStringLiteral("NO"));
    }
};

TEST_F(AgentMessages, ErrorBoxTitleAndLogLineOfAnInteractiveRun)
{
    Agent_SetRunFlags(false, false, true);
    ShowErr(QStringLiteral("Disk full"));

    ASSERT_EQ(m_ui.callsOf(UiCallKind::Error).size(), 1u);
    const UiCall box = m_ui.callsOf(UiCallKind::Error).front();
    EXPECT_EQ(box.text, QStringLiteral("Disk full"));
    EXPECT_EQ(box.title, Agent_ErrorTitle());
    EXPECT_TRUE(box.title.startsWith(QStringLiteral("Zym Import and File (Version "))) << box.title.toStdString();
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Beep).size(), 1u);
    // Comparing the whole list also proves that one error leaves exactly one line; logTexts gives
    // the texts without the time and user in front.
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Error Text:Disk full")});
    EXPECT_EQ(gnErrorCount, 1);
}

// Who sees a report and what reaches the log, by run kind and switches.
TEST_F(AgentMessages, ReportsByRunKindTable)
{
    struct Case {
        const char *name;
        bool autoRun;
        bool loggingFlag;
        bool loggingSwitch; // prmGetf_ActivateLoggingYN of the INI file
        // Expected alike for the error box, the warning box and the status window.
        bool box;
        // Checked for the error's line; the warning and the progress text are not looked up in the
        // log.
        bool logged;
    };
    const Case cases[] = {
        {"interactive, logging", false, true, true, true, true},
        {"interactive, flag off", false, false, true, true, false},
        {"interactive, switch off", false, true, false, true, false},
        {"AUTO, logging", true, true, true, false, true},
        // Nobody sees an unattended run's boxes: its errors reach the log whatever the switches say.
        {"AUTO, logging off", true, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reports the same text, so a line left by the first case would make the
        // second, which expects none, fail.
        QFile::remove(logPath());
        m_ui.reset();
        switchLogging(c.loggingSwitch);
        Agent_SetRunFlags(c.autoRun, false, c.loggingFlag);

        ShowErr(QStringLiteral("Folder missing"));
        ShowWarning(QStringLiteral("Careful"));
        ShowMessage(true, QStringLiteral("Importing.."));

        EXPECT_EQ(shown(UiCallKind::Error).size(), c.box ? 1 : 0);
        EXPECT_EQ(shown(UiCallKind::Warning).size(), c.box ? 1 : 0);
        EXPECT_EQ(m_ui.statusVisible(), c.box);
        EXPECT_EQ(logTexts().contains(QStringLiteral("Error Text:Folder missing")), c.logged);
        if (c.autoRun) {
            EXPECT_EQ(uiCallCount(), 0);
        }
        // Leaving AUTO makes m_ui the current services again, so the next case starts from the
        // recording ones.
        Agent_SetRunFlags(false, false, false);
    }
}

TEST_F(AgentMessages, AutoRunAnswersQuestionsItselfAndLogsThem)
{
    // Logging is off both in the INI file and in the flags, so the two lines found below are there
    // because AUTO logs them regardless.
    switchLogging(false);
    Agent_SetRunFlags(true, true, false);
    EXPECT_FALSE(gfDebugModeYN); // AUTO switches debug mode off

    EXPECT_FALSE(ShowConfirm(QStringLiteral("Delete the hold folder?")));
    // Called on the services directly, not through a Show function: under AUTO the current
    // services are themselves replaced, so code that goes straight to them stays silent too.
    UiServices::current().message(QStringLiteral("Folder already exists!!"));

    EXPECT_EQ(uiCallCount(), 0);
    const QStringList texts = logTexts();
    // One line for the question and one for the message, in the order of the calls; the index
    // checks below depend on it.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts.at(0).contains(QStringLiteral("answered No"))) << texts.at(0).toStdString();
    EXPECT_TRUE(texts.at(0).contains(QStringLiteral("Delete the hold folder?")));
    EXPECT_TRUE(texts.at(1).contains(QStringLiteral("Folder already exists!!")));

    Agent_SetRunFlags(false, false, false);
    EXPECT_EQ(&UiServices::current(), &m_ui); // the run's own services are back
}

TEST_F(AgentMessages, DebugModeLogsErrorsWhileLoggingIsSwitchedOn)
{
    // Differs from the table's "interactive, flag off" case in the debug flag alone. There the
    // error is not logged, here it is, so debug mode stands in for the logging flag.
    Agent_SetRunFlags(false, true, false);
    ShowErr(QStringLiteral("Stage 3"));
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Error Text:Stage 3")});
}

TEST_F(AgentMessages, FiftyFirstErrorAsksTheRunToStopAndReturns)
{
    for (const bool autoRun : {false, true}) {
        SCOPED_TRACE(autoRun ? "AUTO" : "interactive");
        // The stop request and the count outlive a pass. Without clearing them the AUTO pass would
        // start at 51 errors with a stop already requested, and the check after its 50th error
        // would fail.
        clearRunStop();
        gnErrorCount = 0;
        m_ui.reset();
        Agent_SetRunFlags(autoRun, false, true);
        // Fifty errors are still within the limit; the stop is requested when the count goes above
        // 50, not when it reaches it.
        for (int i = 1; i <= 50; ++i)
            ShowErr(QStringLiteral("Error %1").arg(i));
        EXPECT_FALSE(Run_StopRequested());
        ShowErr(QStringLiteral("Error 51"));
        // The 51st is reported like the others, and control comes back to the caller, which
        // finishes the e-mail in hand; the run stops at its next check.
        EXPECT_TRUE(Run_StopRequested());
        EXPECT_EQ(gnErrorCount, 51);
        EXPECT_EQ(shown(UiCallKind::Error).size(), autoRun ? 0u : 51u);
        EXPECT_TRUE(logTexts().contains(QStringLiteral("Error Text:Error 51")));
        // Being the last line, the reason for the stop follows the text of the error that caused
        // it.
        EXPECT_TRUE(logTexts().last().startsWith(QStringLiteral("Run stopping: more than 50 errors")))
            << logTexts().last().toStdString();
        Agent_SetRunFlags(false, false, false);
    }
}

TEST_F(AgentMessages, StopReasonIsTheFirstRequest)
{
    Run_RequestStop(QStringLiteral("first"));
    // A later request does not overwrite the reason, so the run reports what first made it stop.
    Run_RequestStop(QStringLiteral("second"));
    EXPECT_EQ(Run_StopReason(), QStringLiteral("first"));
}

TEST_F(AgentMessages, MessageListKeepsTheLast26Lines)
{
    Agent_SetRunFlags(false, false, false);
    MessageList &list = MessageList::current();
    auto lines = [](int from, int to) {
        QStringList l;
        for (int i = from; i <= to; ++i)
            l << QStringLiteral("line %1").arg(i);
        return l.join(QStringLiteral("\r\n"));
    };
    for (int i = 1; i <= 25; ++i)
        ShowMessageList(true, QStringLiteral("line %1").arg(i), 1);
    // The empty first line counts towards the bound: with 25 texts the list already holds 26
    // lines, so the next text pushes out the empty one and no text is lost yet.
    EXPECT_EQ(list.lines(), QStringLiteral("\r\n") + lines(1, 25)); // an empty first line, then 1 to 25
    ShowMessageList(true, QStringLiteral("line 26"), 0);            // mode 0 appends too
    EXPECT_EQ(list.lines(), lines(1, 26));
    for (int i = 27; i <= 30; ++i)
        ShowMessageList(true, QStringLiteral("line %1").arg(i), 1);
    // Of 30 texts the last 26 stay, and 30 - 26 + 1 = 5 is the first of them.
    EXPECT_EQ(list.lines(), lines(5, 30));
    // Counts the texts appended since the opening, including the four already dropped from the
    // list.
    EXPECT_EQ(list.appendedCount(), 30);
}

TEST_F(AgentMessages, MessageListHeaderFooterCloseAndLog)
{
    Agent_SetRunFlags(false, false, true);
    MessageList &list = MessageList::current();
    ShowMessageList(true, QStringLiteral("Importing.."), 2);
    ShowMessageList(true, QStringLiteral("Loading. (Debug Mode)"), 3);
    // Mode 7 is neither header, footer nor append: the window keeps its texts, yet the text is
    // still logged.
    ShowMessageList(true, QStringLiteral("ignored"), 7);
    EXPECT_TRUE(list.isOpen());
    EXPECT_EQ(list.header(), QStringLiteral("Importing.."));
    EXPECT_EQ(list.footer(), QStringLiteral("Loading. (Debug Mode)"));
    EXPECT_EQ(list.lines(), QString());

    // Closing logs its text like the other calls, although the list is no longer open to show it.
    ShowMessageList(false, QStringLiteral("Finished"), 1);
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(list.appendedCount(), 0);
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("Importing.."), QStringLiteral("Loading. (Debug Mode)"),
                                       QStringLiteral("ignored"), QStringLiteral("Finished")}));

    ShowMessageList(true, QStringLiteral("again"), 1);
    EXPECT_EQ(list.header(), QStringLiteral("Msg")); // a new opening starts from a fresh window
    EXPECT_EQ(list.lines(), QStringLiteral("\r\nagain"));
}

TEST_F(AgentMessages, MessageListDoesNothingUnderAuto)
{
    // The logging flag is on, so the empty log comes from AUTO itself: progress lines are dropped
    // there, while errors are still logged.
    Agent_SetRunFlags(true, false, true);
    ShowMessageList(true, QStringLiteral("Importing.."), 1);
    EXPECT_FALSE(MessageList::current().isOpen());
    EXPECT_TRUE(logLines().isEmpty());
}

TEST_F(AgentMessages, MessageListWindowShowsTheList)
{
    Agent_SetRunFlags(false, false, false);
    MessageListWindow window;
    MessageList::current().setView(&window);
    ShowMessageList(true, QStringLiteral("Filing..(Version 2)"), 2);
    ShowMessageList(true, QStringLiteral("one"), 1);
    ShowMessageList(true, QStringLiteral("two"), 1);
    ShowMessageList(true, QStringLiteral("done"), 3);

    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle().trimmed(), QString());
    // The labels are found by object name. If one is renamed, findChild returns null and the test
    // crashes here rather than failing a check.
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblHeader"))->text(), QStringLiteral("Filing..(Version 2)"));
    // The list joins its lines with "\r\n", but the label gets a plain "\n"; the leading break is
    // the list's empty first line.
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblMessage"))->text(), QStringLiteral("\none\ntwo"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("lblFooter"))->text(), QStringLiteral("done"));
    EXPECT_NE(window.findChild<QLabel *>(QStringLiteral("Label1")), nullptr);

    ShowMessageList(false, QString(), 1);
    EXPECT_FALSE(window.isVisible());
    // The window is a local of this test, so the list lets go of it before it is destroyed.
    MessageList::current().setView(nullptr);
}

TEST_F(AgentMessages, StatusWindowOfAnInteractiveRun)
{
    Result<std::unique_ptr<QtUiServices>> services = createAgentUiServices();
    ASSERT_TRUE(services.ok()) << services.errorText().toStdString();
    // From here the real Qt services are current instead of m_ui. They are owned by the local
    // result, so the previous ones must be put back before the test returns.
    UiServices *previous = UiServices::setCurrent(services.value().get());
    Agent_SetRunFlags(false, false, false);

    ShowMessage(true, QStringLiteral("Importing.."));
    StatusWindow *window = services.value()->statusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), QStringLiteral("frmMessage"));
    EXPECT_EQ(window->line(), QStringLiteral("Importing.."));
    ShowMessage(false, QString());
    // Hiding the message gives up the window, so the pointer taken above must not be used after
    // this.
    EXPECT_EQ(services.value()->statusWindow(), nullptr);

    UiServices::setCurrent(previous);
}

} // namespace
} // namespace zym::test
