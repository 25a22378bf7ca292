// Tests of window placement: left alone, low and to the left, or centred on the screen's work area.
#include "platform/ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace zym {
namespace {

// Checks how zForm_Position moves a top-level window within the primary screen's work area. A
// table covers the three placements and requires the size to stay unchanged; the other tests cover
// a window larger than the area and a null window.
TEST(WindowPlacementTest, MovesTheWindowKeepingItsSize)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(300, 120);
    const struct {
        const char *name;
        WindowPlacement placement;
        // For WindowSystem this is the very position the loop sets beforehand, which shows that
        // the window was left alone.
        QPoint expected;
    } cases[] = {
        {"window system", WindowPlacement::WindowSystem, QPoint(7, 9)},
        {"lower third", WindowPlacement::LowerThird,
         QPoint(area.left() + (area.width() - size.width()) / 3, area.top() + (area.height() - size.height()) * 2 / 3)},
        {"centred", WindowPlacement::Centred,
         QPoint(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without a frame, pos() and the geometry set below share the same corner, so the two can
        // be compared exactly.
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        window.setGeometry(QRect(QPoint(7, 9), size));
        zForm_Position(&window, c.placement);
        EXPECT_EQ(window.pos(), c.expected);
        EXPECT_EQ(window.size(), size);
    }
}

TEST(WindowPlacementTest, LowerThirdKeepsAWindowLargerThanTheScreenOnIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // The window exceeds the area by 200 by 100, so the plain formula would give offsets of -66
    // both ways; the expected corner shows them held at zero.
    window.setGeometry(QRect(QPoint(50, 50), area.size() + QSize(200, 100)));
    zForm_Position(&window, WindowPlacement::LowerThird);
    EXPECT_EQ(window.pos(), area.topLeft());
}

TEST(WindowPlacementTest, NoWindowIsNoFault)
{
    // There is nothing to compare: the test passes if the call returns.
    zForm_Position(nullptr, WindowPlacement::Centred);
}

} // namespace
} // namespace zym
