// Tests of ShowErr, ShowWarning, ShowConfirm, ShowMessage and zOptionNotAvailable, and of the rules a program passes.
#include "common/Messages.h"

#include "common/MessageService.h"
#include "common/ValueHelpers.h"
#include "tests/common/CommonFixture.h"

#include <QFileInfo>

namespace zym::test {
namespace {

// Calls the message functions and checks three results side by side: the boxes recorded by m_ui in
// the order they came, the lines in the log file, and the error count. The free functions act
// through the fixture's m_messages, so rules set there with setRules govern the next ShowErr.
// Logging stays off until a test sets m_logging, which has to happen before the first error whose
// line is expected. m_ui keeps its calls for the whole test, so later checks in a test also see
// the earlier boxes.
class CommonMessages : public CommonFixture {};

TEST_F(CommonMessages, ShowErrBeepsShowsTheTextAsGivenLogsWithPrefixAndCounts)
{
    m_logging = true;
    ShowErr(QStringLiteral("Disk full."));

    const auto &calls = m_ui.calls();
    // The size is asserted, not merely expected, because the indexing below would read past the
    // end if a call were missing.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, UiCallKind::Beep);
    EXPECT_EQ(calls[1].kind, UiCallKind::Error);
    EXPECT_EQ(calls[1].text, QStringLiteral("Disk full."));
    EXPECT_EQ(calls[1].title, QStringLiteral("ZymFiler"));
    // The whole line is compared, which works because the time and the user number in it are fixed
    // for the test. The prefix "Error: " belongs to the log only; the box above carries the bare
    // text.
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | Error: Disk full.")});
    EXPECT_EQ(m_messages.errorCount(), 1);
}

TEST_F(CommonMessages, ShowErrWithLoggingOffShowsAndCountsButWritesNothing)
{
    ShowErr(QStringLiteral("One"));
    ShowErr(QStringLiteral("Two"));
    EXPECT_EQ(shown(UiCallKind::Error), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(m_messages.errorCount(), 2);
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    // The folder is checked as well as the file: with logging off, not even the place for the log
    // may be prepared.
    EXPECT_FALSE(QFileInfo::exists(m_logFolder));
}

TEST_F(CommonMessages, ShowWarningIsNeitherLoggedNorCounted)
{
    // Logging is on here so that the empty log at the end comes from the warning itself and not
    // from the switch.
    m_logging = true;
    ShowWarning(QStringLiteral("Careful"));
    ASSERT_EQ(m_ui.calls().size(), 2u);
    EXPECT_EQ(m_ui.calls()[0].kind, UiCallKind::Beep);
    EXPECT_EQ(m_ui.calls()[1].kind, UiCallKind::Warning);
    EXPECT_EQ(m_ui.calls()[1].title, QStringLiteral("ZymFiler"));
    EXPECT_EQ(m_messages.errorCount(), 0);
    EXPECT_TRUE(logLines().isEmpty());
}

// A gathering hold shows what was reported under it, holds nested inside it included, as one box
// of at most twenty lines, the rest counted; every error is logged and counted when it is reported.
TEST_F(CommonMessages, AGatheringHoldShowsItsReportsAsOneBoxOfTwentyLinesAtMost)
{
    m_logging = true;
    {
        // The inner braces set the moment of release: the held box appears when this object is
        // destroyed, so the checks inside the block see no box and those after it see one.
        const BoxHold gathering(BoxHold::Release::OneBox);
        for (int i = 1; i <= 24; ++i) {
            // This hold begins and ends on every turn while the outer one still stands. Its end
            // must hand the report on to the outer hold; showing it there would give 24 boxes.
            const BoxHold inner;
            ShowErr(QStringLiteral("Refused %1").arg(i));
        }
        ShowWarning(QStringLiteral("Also this"));
        // Only the box waits. The log and the counter already stand at 24, so an error is on
        // record even while its box is still held.
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
        EXPECT_EQ(logLines().size(), 24);
        EXPECT_EQ(m_messages.errorCount(), 24);
    }
    const QStringList boxes = shown(UiCallKind::Error);
    ASSERT_EQ(boxes.size(), 1);
    const QStringList lines = boxes.first().split(QLatin1Char('\n'));
    // 24 errors and 1 warning make 25 reports. The first 20 take a line each and the other 25 - 20
    // = 5 share the closing line, hence 21 lines.
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines.first(), QStringLiteral("Refused 1"));
    EXPECT_EQ(lines.at(19), QStringLiteral("Refused 20"));
    EXPECT_EQ(lines.last(), QStringLiteral("... and 5 more (each is in the log)."));
    EXPECT_TRUE(shown(UiCallKind::Warning).isEmpty());

    // After it, boxes show one by one again.
    ShowErr(QStringLiteral("Alone"));
    {
        // A hold made without OneBox only delays: at its end the boxes come out singly, in the
        // order they were reported.
        const BoxHold held;
        ShowErr(QStringLiteral("First"));
        ShowErr(QStringLiteral("Second"));
    }
    // mid(1) skips the gathered box of the first half, which is still among the recorded calls.
    EXPECT_EQ(shown(UiCallKind::Error).mid(1), (QStringList{QStringLiteral("Alone"), QStringLiteral("First"), QStringLiteral("Second")}));
}

TEST_F(CommonMessages, ShowConfirmIsTrueOnlyForYes)
{
    // Queued answers are used up in order, one for each question, so the third question below
    // finds none left.
    m_ui.queueConfirm(true);
    m_ui.queueConfirm(false);
    EXPECT_TRUE(ShowConfirm(QStringLiteral("Delete the e-mail?")));
    EXPECT_FALSE(ShowConfirm(QStringLiteral("Delete the e-mail?")));
    // No answer at all is the default button, No.
    EXPECT_FALSE(ShowConfirm(QStringLiteral("Delete the e-mail?")));
    const auto confirms = m_ui.callsOf(UiCallKind::Confirm);
    ASSERT_EQ(confirms.size(), 3u);
    EXPECT_EQ(confirms[0].title, QStringLiteral("Confirmation"));
    EXPECT_EQ(confirms[0].text, QStringLiteral("Delete the e-mail?"));
}

TEST_F(CommonMessages, ShowConfirmWithANullQuestionAsksAnEmptyOne)
{
    // A Yes is queued because an unanswered question gives false; the true result thus shows that
    // the null text still led to a real question.
    m_ui.queueConfirm(true);
    EXPECT_TRUE(ShowConfirm(nullValue()));
    ASSERT_EQ(m_ui.callsOf(UiCallKind::Confirm).size(), 1u);
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm)[0].text, QString());
}

TEST_F(CommonMessages, ShowMessageKeepsOneStatusLine)
{
    ShowMessage(true, QStringLiteral("Loading e-mails"));
    // The second text replaces the first with no hiding in between.
    ShowMessage(true, QStringLiteral("Loading trees"));
    EXPECT_TRUE(m_ui.statusVisible());
    EXPECT_EQ(m_ui.statusText(), QStringLiteral("Loading trees"));
    ShowMessage(false);
    EXPECT_FALSE(m_ui.statusVisible());
    // Hiding a line that is already hidden has no effect, so a caller need not know whether one is
    // showing.
    ShowMessage(false);
    EXPECT_FALSE(m_ui.statusVisible());
    ShowMessage(true, QStringLiteral("Again"));
    EXPECT_TRUE(m_ui.statusVisible());
    EXPECT_EQ(m_ui.statusText(), QStringLiteral("Again"));
}

TEST_F(CommonMessages, OptionNotAvailableIsAPlainBox)
{
    zOptionNotAvailable();
    // One call in all: this box comes without the beep that precedes an error or a warning.
    ASSERT_EQ(m_ui.calls().size(), 1u);
    EXPECT_EQ(m_ui.calls()[0].kind, UiCallKind::Message);
    EXPECT_EQ(m_ui.calls()[0].text, QStringLiteral("Option Not Yet Available!"));
    EXPECT_EQ(m_ui.calls()[0].title, QStringLiteral("ZymFiler"));
}

// The rules an unattended program passes: no windows, its own prefix and title, a limit.
TEST_F(CommonMessages, SilentRulesLogOnlyAndEndTheRunPastTheLimit)
{
    m_logging = true;
    // The rules hold the address of counter and a reference to ended, so both must outlive every
    // error reported under these rules.
    qint32 counter = 0;
    int ended = 0;
    MessageRules rules;
    rules.silent = true;
    rules.errorTitle = QStringLiteral("Zym Import and File (Version 2.0)");
    rules.errorLogPrefix = QStringLiteral("Error Text:");
    rules.errorCounter = &counter;
    rules.errorLimit = 50;
    rules.errorLimitReached = [&ended] { ++ended; };
    m_messages.setRules(rules);

    // The limit is passed, not reached: the 50th error leaves ended at 0 and the 51st raises it to
    // 1. The callback here only counts, so ShowErr returns and the test can go on.
    for (int i = 1; i <= 50; ++i)
        ShowErr(QStringLiteral("Failure %1").arg(i));
    EXPECT_EQ(counter, 50);
    EXPECT_EQ(ended, 0);
    ShowErr(QStringLiteral("Failure 51"));
    EXPECT_EQ(counter, 51);
    EXPECT_EQ(ended, 1);

    ShowWarning(QStringLiteral("Quiet"));
    ShowMessage(true, QStringLiteral("Quiet"));
    EXPECT_TRUE(m_ui.calls().empty());
    const QStringList lines = logLines();
    // 51 errors give 51 lines; the warning and the status text add none.
    ASSERT_EQ(lines.size(), 51);
    // The prefix is joined as given, with no blank added after the colon.
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" | Error Text:Failure 51")));

    // Questions are still asked.
    ShowConfirm(QStringLiteral("Go on?"));
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).size(), 1u);
}

TEST_F(CommonMessages, ErrorTitleAndLogSwitchComeFromTheRules)
{
    m_logging = true;
    bool logErrors = false;
    MessageRules rules;
    rules.errorTitle = QStringLiteral("Zym Import and File (Version 2.0)");
    // The switch is a function asked at each error, not a value copied by setRules. Changing the
    // variable between the two calls is therefore enough to change what is logged.
    rules.logErrors = [&logErrors] { return logErrors; };
    m_messages.setRules(rules);

    ShowErr(QStringLiteral("Not logged"));
    logErrors = true;
    ShowErr(QStringLiteral("Logged"));
    // Both errors are shown; the switch decides about the log alone.
    ASSERT_EQ(m_ui.callsOf(UiCallKind::Error).size(), 2u);
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Error)[0].title, QStringLiteral("Zym Import and File (Version 2.0)"));
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 1);
    // errorLogPrefix was left unset, so the usual "Error: " still stands before the text.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("Error: Logged")));
}

} // namespace
} // namespace zym::test
