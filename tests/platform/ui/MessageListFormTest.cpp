// Tests of the progress list window: the layout and window behaviour each look gives it, and the texts it shows.
#include "platform/ui/MessageListForm.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

namespace zym {
namespace {

// A look whose labels stand 20 pixels in from the window's edges, the lines inset in their well.
MessageListLook lookOfSize(const QSize &size)
{
    MessageListLook look;
    look.size = size;
    // 20 pixels are left free on both sides: a width of 500 gives labels 460 wide.
    const int inner = size.width() - 40;
    look.header = QRect(20, 20, inner, 18);
    // At a height of 420 the well runs from 50 to 370, which leaves 10 pixels before the footer at
    // 380.
    look.back = QRect(20, 50, inner, size.height() - 100);
    look.lines = look.back.adjusted(6, 6, -6, -6);
    look.footer = QRect(20, size.height() - 40, inner, 18);
    return look;
}

// Leaves fixedSize and activatesOnShow at their defaults, so this look also covers what a form
// does when they are not set.
MessageListLook wellLook()
{
    MessageListLook look = lookOfSize(QSize(500, 420));
    look.caption = QStringLiteral("Progress");
    look.sunkenBack = true;
    look.placement = WindowPlacement::Centred;
    return look;
}

// Sets neither caption nor placement: the title must then equal the look's default caption, and
// the window must stay where it was put.
MessageListLook quietLook()
{
    MessageListLook look = lookOfSize(QSize(360, 300));
    look.fixedSize = true;
    look.activatesOnShow = false;
    return look;
}

TEST(MessageListFormTest, TakesTheCaptionSizesAndWindowBehaviourOfItsLook)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        MessageListLook look;
    } cases[] = {{"sizable, sunken, centred", wellLook()}, {"fixed, never activated, left alone", quietLook()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MessageListForm form(c.look);
        const QPoint before(5, 6);
        // A position that centring would have to change. A look that does not place its window
        // must leave it exactly here.
        form.move(before);
        form.open();

        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.isModal());
        EXPECT_EQ(form.objectName(), QStringLiteral("frmMessageList"));
        EXPECT_EQ(form.windowTitle(), c.look.caption);
        EXPECT_EQ(form.size(), c.look.size);
        // Qt holds a window at a fixed size by making its minimum and maximum equal, so comparing
        // the two shows whether the user can resize it.
        EXPECT_EQ(form.minimumSize() == form.maximumSize(), c.look.fixedSize);
        EXPECT_EQ(form.testAttribute(Qt::WA_ShowWithoutActivating), !c.look.activatesOnShow);
        const struct {
            QLabel *label;
            const char *name;
            QRect place;
        } labels[] = {
            {form.lblHeader, "lblHeader", c.look.header},
            {form.Label1, "Label1", c.look.back},
            {form.lblMessage, "lblMessage", c.look.lines},
            {form.lblFooter, "lblFooter", c.look.footer},
        };
        for (const auto &l : labels) {
            ASSERT_NE(l.label, nullptr) << l.name;
            EXPECT_EQ(l.label->objectName(), QLatin1String(l.name));
            EXPECT_EQ(l.label->geometry(), l.place) << l.name;
            EXPECT_EQ(l.label->textFormat(), Qt::PlainText) << l.name;
        }
        EXPECT_EQ(form.Label1->frameShadow() == QFrame::Sunken, c.look.sunkenBack);
        // The header has a text before any content is shown, while the other three labels start
        // empty.
        EXPECT_EQ(form.lblHeader->text(), QStringLiteral("Msg"));
        EXPECT_TRUE(form.Label1->text().isEmpty());
        EXPECT_TRUE(form.lblMessage->text().isEmpty());
        EXPECT_TRUE(form.lblFooter->text().isEmpty());
        // The lines lie on top of the empty label behind them.
        EXPECT_EQ(form.childAt(form.lblMessage->geometry().center()), form.lblMessage);

        // Placed before it is first shown, while its frame is not known yet.
        const QPoint placed = c.look.placement == WindowPlacement::Centred
                                  ? QPoint(area.left() + (area.width() - c.look.size.width()) / 2,
                                           area.top() + (area.height() - c.look.size.height()) / 2)
                                  : before;
        // On a free area of 800 by 600 at the origin, the 500 by 420 look lands at (150, 90); the
        // other look stays at (5, 6).
        EXPECT_EQ(form.pos(), placed);

        // Opening a window that is shown already leaves it where the user moved it.
        form.move(placed + QPoint(10, 10));
        // The window now stands 10 pixels off its first place, so placing it a second time would
        // show.
        form.open();
        EXPECT_EQ(form.pos(), placed + QPoint(10, 10));
    }
}

TEST(MessageListFormTest, ShowsHeaderLinesAndFooterAsPlainText)
{
    MessageListForm form(quietLook());
    // The lines begin with an empty one and use "\r\n". Each pair becomes "\n", the empty first
    // line is kept, and the tags come through as ordinary characters.
    form.showContent(QStringLiteral("Velto <i>Downloader</i>"), QStringLiteral("\r\none\r\n<b>two</b>"),
                     QStringLiteral("File 1"));
    EXPECT_EQ(form.lblHeader->text(), QStringLiteral("Velto <i>Downloader</i>"));
    EXPECT_EQ(form.lblMessage->text(), QStringLiteral("\none\n<b>two</b>"));
    EXPECT_EQ(form.lblMessage->alignment(), Qt::AlignLeft | Qt::AlignTop);
    EXPECT_EQ(form.lblFooter->text(), QStringLiteral("File 1"));
}

} // namespace
} // namespace zym
