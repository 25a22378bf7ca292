// Tests of the launcher's boxes: what the warning switches silence and what they never do.
#include "startup/LauncherMessages.h"

#include "platform/ui/ScriptedUiServices.h"

#include <gtest/gtest.h>

namespace zym {
namespace {

// Checks which boxes LauncherMessages shows under its two switches, and how its questions and
// status window behave. SetUp makes a scripted UI the current one, so each box is recorded instead
// of shown and the tests read the calls back. TearDown must restore the previous UI, because the
// scripted one is a member and goes away with the test.
class LauncherMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = UiServices::setCurrent(&m_ui); }
    void TearDown() override { UiServices::setCurrent(m_previous); }

    ScriptedUiServices m_ui;
    UiServices *m_previous = nullptr;
};

TEST_F(LauncherMessagesTest, WarningsFollowSuppressAndDebug)
{
    struct Case {
        bool suppress;
        bool debug;
        bool shown;
    };
    // A warning shows unless it is suppressed, and debug mode overrides the suppression: {true,
    // false} is the one silent row.
    const Case cases[] = {{false, false, true}, {true, false, false}, {true, true, true}, {false, true, true}};
    for (const Case &c : cases) {
        // Drops the calls of the row before, which would otherwise add to this row's counts.
        m_ui.reset();
        LauncherMessages messages;
        messages.setSuppressErrorMsgs(c.suppress);
        messages.setDebugMode(c.debug);
        messages.ShowWarning(QStringLiteral("careful"));
        const auto shown = m_ui.callsOf(UiCallKind::Message);
        EXPECT_EQ(shown.size(), c.shown ? 1u : 0u) << c.suppress << c.debug;
        EXPECT_EQ(m_ui.callsOf(UiCallKind::Beep).size(), c.shown ? 1u : 0u);
        if (c.shown) {
            EXPECT_EQ(shown.front().text, QStringLiteral("careful"));
        }
    }
}

TEST_F(LauncherMessagesTest, PlainBoxesAndQuestionsAreNeverSilenced)
{
    LauncherMessages messages;
    messages.setSuppressErrorMsgs(true);
    messages.ShowBox(QStringLiteral("always"));
    // Answers one question only; the second finds the queue empty.
    m_ui.queueConfirm(true);
    EXPECT_TRUE(messages.ShowConfirm(QStringLiteral("Go on?")));
    // Enter pressed at once: the default button, No.
    EXPECT_FALSE(messages.ShowConfirm(QStringLiteral("Again?")));
    ASSERT_EQ(m_ui.callsOf(UiCallKind::Message).size(), 1u);
    const auto questions = m_ui.callsOf(UiCallKind::Confirm);
    // Stops before questions[0] would read from an empty list.
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].title, QStringLiteral("Confirmation"));
}

TEST_F(LauncherMessagesTest, StatusWindowKeepsOneLine)
{
    LauncherMessages messages;
    messages.ShowMessage(true, QStringLiteral("first"));
    messages.ShowMessage(true, QStringLiteral("second"));
    EXPECT_TRUE(m_ui.statusVisible());
    EXPECT_EQ(m_ui.statusText(), QStringLiteral("second"));
    // Hiding takes no text.
    messages.ShowMessage(false);
    EXPECT_FALSE(m_ui.statusVisible());
}

} // namespace
} // namespace zym
