// Tests of the scripted and silent UI services and of the process-wide current services.
#include "platform/ui/ScriptedUiServices.h"
#include "platform/ui/SilentUiServices.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace zym {
namespace {

class ScriptedUiServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application name belongs to the whole process, so it is kept here for TearDown() to
        // restore; otherwise later tests would run under "ZymFiler".
        m_savedName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("ZymFiler"));
    }
    void TearDown() override { QCoreApplication::setApplicationName(m_savedName); }

    ScriptedUiServices ui;

private:
    QString m_savedName;
};

TEST_F(ScriptedUiServicesTest, RecordsEveryKindWithItsSettledTitle)
{
    // With no title given, error, message and input settle on the application name, while confirm
    // settles on "Confirmation"; a title that is passed, like "Copy", wins.
    ui.error(QStringLiteral("Disk full."));
    ui.warning(QStringLiteral("File is read-only"), QStringLiteral("Copy"));
    ui.message(QStringLiteral("Option Not Yet Available!"));
    ui.confirm(QStringLiteral("Quit?"));
    ui.input(QStringLiteral("Enter Password"), QString(), QString(), InputEcho::Masked);
    ui.showStatus(QStringLiteral("Loading..."));
    ui.hideStatus();
    ui.beep();

    struct Expected {
        UiCallKind kind;
        const char *title;
        const char *text;
    };
    // The rows stand in the order of the calls above, since the loop compares them index by index.
    const Expected expected[] = {
        {UiCallKind::Error, "ZymFiler", "Disk full."},
        {UiCallKind::Warning, "Copy", "File is read-only"},
        {UiCallKind::Message, "ZymFiler", "Option Not Yet Available!"},
        {UiCallKind::Confirm, "Confirmation", "Quit?"},
        {UiCallKind::Input, "ZymFiler", "Enter Password"},
        {UiCallKind::StatusShow, "", "Loading..."},
        {UiCallKind::StatusHide, "", ""},
        {UiCallKind::Beep, "", ""},
    };
    // This has to stop the test on a mismatch, because the loop indexes calls() up to the table's
    // size.
    ASSERT_EQ(ui.calls().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ui.calls()[i].kind, expected[i].kind);
        EXPECT_EQ(ui.calls()[i].title, QString::fromLatin1(expected[i].title));
        EXPECT_EQ(ui.calls()[i].text, QString::fromLatin1(expected[i].text));
    }
    // Index 4 is the input call; its echo mode has no column in the table.
    EXPECT_EQ(ui.calls()[4].echo, InputEcho::Masked);
}

TEST_F(ScriptedUiServicesTest, AnswersQuestionsFromTheQueueInOrder)
{
    // The queued kinds alternate just as the questions do, so each question finds an answer of its
    // own kind at the front.
    ui.queueConfirm(true);
    ui.queueInput(QStringLiteral("Acme Ltd"));
    ui.queueConfirm(false);
    ui.queueInputCancel();

    EXPECT_TRUE(ui.confirm(QStringLiteral("Add a new client?")));
    EXPECT_EQ(ui.input(QStringLiteral("Enter Company Name")), std::optional<QString>(QStringLiteral("Acme Ltd")));
    EXPECT_FALSE(ui.confirm(QStringLiteral("Save?")));
    // A queued cancel outranks the offered text, so the result is nullopt and not "365".
    EXPECT_EQ(ui.input(QStringLiteral("Archive number of days"), QString(), QStringLiteral("365")), std::nullopt);

    EXPECT_EQ(ui.pendingAnswers(), 0);
    EXPECT_EQ(ui.defaultedAnswers(), 0);
    const std::vector<UiCall> inputs = ui.callsOf(UiCallKind::Input);
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].input, std::optional<QString>(QStringLiteral("Acme Ltd")));
    EXPECT_EQ(inputs[1].defaultText, QStringLiteral("365"));
    // A cancel taken from the queue still counts as scripted, which tells it apart from the cancel
    // an empty queue gives.
    EXPECT_TRUE(inputs[1].scripted);
}

TEST_F(ScriptedUiServicesTest, EmptyQueueAnswersNoAndCancelAndSaysSo)
{
    // An input box's offered text is not an answer: with no script, the box counts as cancelled.
    EXPECT_FALSE(ui.confirm(QStringLiteral("Delete all files?")));
    EXPECT_EQ(ui.input(QStringLiteral("Scan Days"), QString(), QStringLiteral("100")), std::nullopt);

    // One confirm and one input fell back, and both kinds raise the same counter.
    EXPECT_EQ(ui.defaultedAnswers(), 2);
    for (const UiCall &call : ui.calls())
        EXPECT_FALSE(call.scripted);
}

TEST_F(ScriptedUiServicesTest, QuestionOfAnotherKindThanTheQueueFrontTakesTheDefaultAndKeepsTheQueue)
{
    ui.queueInput(QStringLiteral("42"));

    // The front holds an input answer, so confirm returns false, counts as defaulted and leaves
    // "42" for the input that follows.
    EXPECT_FALSE(ui.confirm(QStringLiteral("Asked before the input")));
    EXPECT_EQ(ui.pendingAnswers(), 1);
    EXPECT_EQ(ui.defaultedAnswers(), 1);

    EXPECT_EQ(ui.input(QStringLiteral("Days")), std::optional<QString>(QStringLiteral("42")));
    EXPECT_EQ(ui.pendingAnswers(), 0);
}

TEST_F(ScriptedUiServicesTest, StatusWindowKeepsTheLastLineUntilHidden)
{
    EXPECT_FALSE(ui.statusVisible());
    ui.showStatus(QStringLiteral("Step 1"));
    // A second line replaces the first without a hideStatus() in between.
    ui.showStatus(QStringLiteral("Step 2"));
    EXPECT_TRUE(ui.statusVisible());
    EXPECT_EQ(ui.statusText(), QStringLiteral("Step 2"));
    ui.hideStatus();
    EXPECT_FALSE(ui.statusVisible());
    EXPECT_TRUE(ui.statusText().isEmpty());
}

TEST_F(ScriptedUiServicesTest, ResetForgetsRecordQueueAndStatus)
{
    // A queued answer, recorded calls and a visible status are all set up first, so the checks
    // after reset() cannot pass merely because nothing was there.
    ui.queueConfirm(true);
    ui.error(QStringLiteral("x"));
    ui.showStatus(QStringLiteral("busy"));
    ui.reset();
    EXPECT_TRUE(ui.calls().empty());
    EXPECT_EQ(ui.pendingAnswers(), 0);
    EXPECT_FALSE(ui.statusVisible());
}

TEST(SilentUiServicesTest, AnswersWhatEnterWouldAndNeverWaits)
{
    SilentUiServices silent;
    silent.error(QStringLiteral("nobody sees this"));
    silent.showStatus(QStringLiteral("nor this"));
    silent.hideStatus();
    EXPECT_FALSE(silent.confirm(QStringLiteral("Proceed?")));
    // Here the offered text is the answer, unlike the scripted services with an empty queue, which
    // cancel.
    EXPECT_EQ(silent.input(QStringLiteral("PersonalYN"), QString(), QStringLiteral("Yes")),
              std::optional<QString>(QStringLiteral("Yes")));
    // With nothing offered the result is an empty string that is present, not nullopt, so a caller
    // does not take it for a cancel.
    EXPECT_EQ(silent.input(QStringLiteral("Enter Password"), QString(), QString(), InputEcho::Masked),
              std::optional<QString>(QString()));
}

TEST(CurrentUiServicesTest, SilentUntilSetAndRestorable)
{
    ScriptedUiServices scripted;
    // setCurrent() returns the services it replaces. They are kept because scripted lives on this
    // stack frame and must not stay current after the test.
    UiServices *before = UiServices::setCurrent(&scripted);
    UiServices::current().warning(QStringLiteral("through current"));
    EXPECT_EQ(UiServices::setCurrent(before), &scripted);
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_EQ(scripted.calls()[0].text, QStringLiteral("through current"));

    // Setting null makes current() fall back to silent services; the cast yields null for an
    // object of another type.
    UiServices::setCurrent(nullptr);
    EXPECT_NE(dynamic_cast<SilentUiServices *>(&UiServices::current()), nullptr);
    EXPECT_FALSE(UiServices::current().confirm(QStringLiteral("Anyone there?")));
    UiServices::setCurrent(before);
}

} // namespace
} // namespace zym
