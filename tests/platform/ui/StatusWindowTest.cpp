// Tests of the status window's looks: size, line, colours and placement as each program gives them.
#include "platform/ui/QtUiServices.h"
#include "platform/ui/StatusWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>

#include <gtest/gtest.h>

#include <vector>

namespace zym {
namespace {

// Checks a status window against a table of looks, first by building the window directly and then
// by having the UI services open it. Each LookCase pairs a look with a function that computes the
// expected top-left corner from the screen's work area and the window's size, so the expectations
// hold on any screen. Both table tests run through the same cases; the one between them checks
// that the line is shown as plain text.
struct LookCase {
    const char *name;
    StatusWindowLook look;
    QPoint (*expectedPlace)(const QRect &area, const QSize &size);
};

std::vector<LookCase> lookCases()
{
    return {
        {"default: dark teal, low on the screen", StatusWindowLook(),
         [](const QRect &area, const QSize &size) {
             // On a work area of 1920 by 1040 at the origin, a 300 by 120 window lands at x = 1620
             // / 3 = 540 and y = 920 * 2 / 3 = 613. Multiplying before dividing matters: 920 / 3 *
             // 2 would give 612.
             return QPoint(area.left() + (area.width() - size.width()) / 3,
                           area.top() + (area.height() - size.height()) * 2 / 3);
         }},
        {"amber, centred",
         StatusWindowLook{.size = QSize(420, 80), .line = QRect(24, 30, 372, 20), .background = QColor(230, 180, 40),
                          .text = QColor(20, 20, 20), .placement = WindowPlacement::Centred},
         [](const QRect &area, const QSize &size) {
             // For the same area and this look's 420 by 80, the corner is x = 1500 / 2 = 750 and y
             // = 960 / 2 = 480.
             return QPoint(area.left() + (area.width() - size.width()) / 2,
                           area.top() + (area.height() - size.height()) / 2);
         }},
    };
}

TEST(StatusWindowTest, TakesTheSizeLineColoursAndPlaceOfItsLook)
{
    // The work area need not start at the origin, for instance beside a panel, which is why the
    // expected places add its left and top.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const LookCase &c : lookCases()) {
        SCOPED_TRACE(c.name);
        StatusWindow window(c.look);
        window.placeOnScreen();
        window.show();

        EXPECT_EQ(window.objectName(), QStringLiteral("frmMessage"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Status"));
        EXPECT_EQ(window.size(), c.look.size);
        auto *label = window.findChild<QLabel *>(QStringLiteral("lblMessage"));
        // The label is dereferenced below, so a missing one must end the test here.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry(), c.look.line);
        EXPECT_EQ(label->text(), QStringLiteral("Status"));
        EXPECT_EQ(window.palette().color(QPalette::Window), c.look.background);
        EXPECT_EQ(window.palette().color(QPalette::WindowText), c.look.text);
        EXPECT_EQ(window.pos(), c.expectedPlace(area, window.size()));
        // It never takes the focus from the window the user works in.
        EXPECT_TRUE(window.testAttribute(Qt::WA_ShowWithoutActivating));
        // The attribute covers the moment of showing; the flag asks the window system to withhold
        // the focus afterwards too.
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    }
}

TEST(StatusWindowTest, ShowsTheLineAsPlainText)
{
    StatusWindow window;
    // The tags are there on purpose: a label left to detect rich text would render a bold 3 and
    // hide them.
    window.setLine(QStringLiteral("Filing <b>3</b> of 10"));
    auto *label = window.findChild<QLabel *>(QStringLiteral("lblMessage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.line(), QStringLiteral("Filing <b>3</b> of 10"));
}

TEST(StatusWindowTest, UiServicesOpenTheWindowInTheLookTheyAreGiven)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const LookCase &c : lookCases()) {
        SCOPED_TRACE(c.name);
        auto created = QtUiServices::create(c.look);
        // The value may be taken out only once creation has succeeded; the move hands the services
        // over to the unique_ptr.
        ASSERT_TRUE(created.ok()) << created.errorText().toStdString();
        std::unique_ptr<QtUiServices> ui = std::move(created).value();
        // No window exists until the first showStatus().
        EXPECT_EQ(ui->statusWindow(), nullptr);

        ui->showStatus(QStringLiteral("Importing.."));
        StatusWindow *window = ui->statusWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->line(), QStringLiteral("Importing.."));
        EXPECT_EQ(window->size(), c.look.size);
        EXPECT_EQ(window->palette().color(QPalette::Window), c.look.background);
        // The test never calls placeOnScreen() here, so showStatus() has to bring the window to
        // its place.
        EXPECT_EQ(window->pos(), c.expectedPlace(area, window->size()));

        ui->hideStatus();
        // After hiding there is no window to hand out, so the pointer must be fetched again after
        // the next showStatus().
        EXPECT_EQ(ui->statusWindow(), nullptr);
    }
}

} // namespace
} // namespace zym
