// Tests of the window-style names and of the reader on the started side.
#include "platform/process/WindowStyle.h"

#include "tests/platform/process/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace zym {
namespace {

// Checks the mapping between window styles, their names and their numbers in both directions, then
// how a started program reads the requested style from its environment. Both tests walk a table
// and trace the row's text, so a failure names its row.
TEST(WindowStyleTest, NamesAndNumbersGoBothWays)
{
    const struct {
        WindowStyle style;
        int number;
        const char *name;
    } cases[] = {
        {WindowStyle::Hidden, 0, "hidden"},
        {WindowStyle::NormalFocus, 1, "normal"},
        {WindowStyle::MinimizedFocus, 2, "minimized"},
        {WindowStyle::MaximizedFocus, 3, "maximized"},
        {WindowStyle::NormalNoFocus, 4, "normal-nofocus"},
        {WindowStyle::MinimizedNoFocus, 6, "minimized-nofocus"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windowStyleName(c.style), QString::fromLatin1(c.name));
        EXPECT_EQ(windowStyleFromName(QString::fromLatin1(c.name)), c.style);
        EXPECT_EQ(windowStyleFromNumber(c.number), c.style);
    }
    // 5 lies between the numbers in use but belongs to no style, so the lookup must give nothing
    // and not a neighbour.
    EXPECT_EQ(windowStyleFromNumber(5), std::nullopt);
    EXPECT_EQ(windowStyleFromName(QStringLiteral("fullscreen")), std::nullopt);
}

TEST(WindowStyleTest, StartedSideReadsTheRequest)
{
    // Blanks around the value and letter case do not count: " Minimized-NoFocus " reads as
    // MinimizedNoFocus.
    const struct {
        const char *value;
        std::optional<WindowStyle> expected;
    } cases[] = {
        {"hidden", WindowStyle::Hidden},
        {" Minimized-NoFocus ", WindowStyle::MinimizedNoFocus},
        {"", std::nullopt},
        {"sideways", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        test::ScopedEnvironment variable(kWindowStyleVariable, c.value);
        EXPECT_EQ(requestedWindowStyle(), c.expected);
    }
    // An unset variable is a separate case from the empty value in the table, with the same
    // result.
    qunsetenv(kWindowStyleVariable);
    EXPECT_EQ(requestedWindowStyle(), std::nullopt);
}

} // namespace
} // namespace zym
