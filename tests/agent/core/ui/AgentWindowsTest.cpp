// Tests of the agent's windows: its silver, centred status window, its progress list window, and AgentWindows putting both in place.
#include "agent/core/MessageList.h"
#include "agent/core/ui/AgentUiServices.h"
#include "agent/core/ui/AgentWindows.h"
#include "agent/core/ui/MessageListWindow.h"

#include "platform/ui/ScriptedUiServices.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>

#include <gtest/gtest.h>

namespace zym {
namespace {

// The area's own left and top are added, so a panel or a second screen that shifts the area shifts
// the window too. Halves are dropped by the integer division: a 616 by 103 window in an 800 by 600
// area at 0,0 belongs at 92,248, since 497 / 2 gives 248.
QPoint centredOn(const QRect &area, const QSize &size)
{
    return QPoint(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

TEST(AgentWindowsTest, StatusWindowIsSilverLargerAndCentred)
{
    auto created = createAgentUiServices();
    ASSERT_TRUE(created.ok()) << created.errorText().toStdString();
    // Ownership moves out of the result here, which is why the check for success has to stand
    // before it.
    std::unique_ptr<QtUiServices> ui = std::move(created).value();

    ui->showStatus(QStringLiteral("Importing.."));
    StatusWindow *window = ui->statusWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName(), QStringLiteral("frmMessage"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Status"));
    EXPECT_EQ(window->size(), QSize(616, 103));
    auto *label = window->findChild<QLabel *>(QStringLiteral("lblMessage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(32, 40, 551, 17));
    EXPECT_EQ(label->text(), QStringLiteral("Importing.."));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_EQ(window->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    // The available geometry leaves out task bars and docks, so the expected place is the middle
    // of what is left, not of the whole screen.
    EXPECT_EQ(window->pos(), centredOn(QGuiApplication::primaryScreen()->availableGeometry(), window->size()));

    ui->hideStatus();
    // From here on there is no status window, so the window and label pointers taken above must
    // not be used again.
    EXPECT_EQ(ui->statusWindow(), nullptr);
}

TEST(AgentWindowsTest, MessageListWindowHasTheAgentsSizesAndOpensCentred)
{
    MessageListWindow window;
    window.open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.objectName(), QStringLiteral("frmMessageList"));
    // No caption text: not even the program's name stands in the title bar.
    EXPECT_EQ(window.windowTitle(), QStringLiteral(" "));
    EXPECT_EQ(window.size(), QSize(553, 497));
    EXPECT_EQ(window.pos(), centredOn(QGuiApplication::primaryScreen()->availableGeometry(), QSize(553, 497)));
    EXPECT_EQ(window.lblHeader->geometry(), QRect(24, 24, 489, 17));
    EXPECT_EQ(window.Label1->geometry(), QRect(24, 56, 497, 377));
    EXPECT_EQ(window.Label1->frameShadow(), QFrame::Sunken);
    // The text lies inside the sunken frame of Label1 with 8 pixels free on each side: 32 - 24 to
    // the left, 64 - 56 at the top, and 497 - 481 = 16 and 377 - 361 = 16 shared by the two sides.
    // A change to one rectangle needs the other changed with it.
    EXPECT_EQ(window.lblMessage->geometry(), QRect(32, 64, 481, 361));
    EXPECT_EQ(window.lblFooter->geometry(), QRect(24, 440, 497, 17));
    EXPECT_EQ(window.lblHeader->text(), QStringLiteral("Msg"));

    window.display(QStringLiteral("Filing.."), QStringLiteral("\r\none\r\ntwo"), QStringLiteral("done"));
    EXPECT_EQ(window.lblHeader->text(), QStringLiteral("Filing.."));
    // Each CR LF pair comes out as a single line feed, and the break at the start is kept, so the
    // first item stands on the second line.
    EXPECT_EQ(window.lblMessage->text(), QStringLiteral("\none\ntwo"));
    EXPECT_EQ(window.lblFooter->text(), QStringLiteral("done"));

    // Closing hides the window; the list fills it afresh when it opens again.
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.open();
    EXPECT_TRUE(window.isVisible());
}

TEST(AgentWindowsTest, InstallPutsTheWindowsInPlaceAndTheirEndPutsBackWhatWasThere)
{
    ScriptedUiServices scripted;
    // The services in force before the test are kept, to be put back in its last line.
    UiServices *outer = UiServices::setCurrent(&scripted);
    // The list is one shared object, so whatever an earlier test left in it is cleared first.
    MessageList::current().reset();
    {
        auto installed = AgentWindows::install();
        ASSERT_TRUE(installed.ok()) << installed.errorText().toStdString();
        // The windows belong to this inner block. They are destroyed at its closing brace, before
        // the checks that the former services are back.
        std::unique_ptr<AgentWindows> windows = std::move(installed).value();
        EXPECT_EQ(&UiServices::current(), &windows->services());

        UiServices::current().showStatus(QStringLiteral("Importing.."));
        ASSERT_NE(windows->services().statusWindow(), nullptr);
        EXPECT_EQ(windows->services().statusWindow()->size(), QSize(616, 103));

        MessageList::current().show(true, QStringLiteral("one"), 1);
        EXPECT_TRUE(windows->messageList().isVisible());
        // The list puts a line break before the item it is given, so "one" arrives as a break
        // followed by "one".
        EXPECT_EQ(windows->messageList().lblMessage->text(), QStringLiteral("\none"));
        MessageList::current().show(false, QString(), 1);
        EXPECT_FALSE(windows->messageList().isVisible());
    }
    EXPECT_EQ(&UiServices::current(), &scripted);
    // The status text went to the agent's own window, and neither putting the windows in place nor
    // taking them away called the services that stood there before.
    EXPECT_TRUE(scripted.calls().empty());
    // The list goes on without a window.
    MessageList::current().show(true, QStringLiteral("after"), 1);
    EXPECT_TRUE(MessageList::current().isOpen());
    MessageList::current().reset();
    // The scripted services are a local object of this test, so they must not stay current once it
    // returns.
    UiServices::setCurrent(outer);
}

} // namespace
} // namespace zym
