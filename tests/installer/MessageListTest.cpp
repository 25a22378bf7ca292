// Tests of the message list's content: lines, header, footer and the count that scrolls it.
#include "installer/MessageList.h"

#include "installer/MessageListView.h"

#include <gtest/gtest.h>

#include <QStringList>

using zym::installer::MessageList;
using zym::installer::MessageListView;

namespace {

// Checks the text MessageList builds from its calls and what it passes on to its view. The
// recording view logs open and close in order, but keeps only the latest content, as a window
// would.
class RecordingView : public MessageListView {
public:
    void open() override { events.append(QStringLiteral("open")); }
    void show(const QString &header, const QString &lines, const QString &footer) override
    {
        shown = header + QLatin1Char('|') + lines + QLatin1Char('|') + footer;
    }
    void close() override { events.append(QStringLiteral("close")); }

    QStringList events;
    QString shown;
};

TEST(InstallerMessageList, ModeZeroAppendsAndBecomesOne)
{
    MessageList list;
    // Needs a variable, because the call changes the mode it is given from 0 to 1.
    qint16 mode = 0;
    list.ShowMessageList(true, QStringLiteral("first"), mode);
    EXPECT_EQ(mode, 1);
    // The line break goes before each line, so the text starts with an empty line.
    EXPECT_EQ(list.lines(), QStringLiteral("\r\nfirst"));
    EXPECT_EQ(list.count(), 1);
}

TEST(InstallerMessageList, HeaderFooterAndUnknownModes)
{
    RecordingView view;
    MessageList list(&view);
    EXPECT_EQ(list.header(), QStringLiteral("Msg"));
    list.ShowMessageList(true, QStringLiteral("Velto Downloader"), MessageList::SetHeader);
    list.ShowMessageList(true, QStringLiteral("Downloading..."), MessageList::SetFooter);
    qint16 unknown = 7;
    list.ShowMessageList(true, QStringLiteral("ignored"), unknown);
    // Nothing stands between the two bars: the unknown mode added no line and left header and
    // footer alone.
    EXPECT_EQ(view.shown, QStringLiteral("Velto Downloader||Downloading..."));
    EXPECT_EQ(view.events, QStringList{QStringLiteral("open")});
}

TEST(InstallerMessageList, KeepsTheLastLinesOnceMoreThanTwentyFourWereAppended)
{
    MessageList list;
    for (int n = 1; n <= 30; ++n)
        list.ShowMessageList(true, QStringLiteral("L%1").arg(n), MessageList::AppendLine);
    QStringList expected;
    // Counting the empty first line there were 31 lines. That one and L1 to L4 are gone, which
    // leaves 26 and no leading break.
    for (int n = 5; n <= 30; ++n)
        expected.append(QStringLiteral("L%1").arg(n));
    EXPECT_EQ(list.lines(), expected.join(QStringLiteral("\r\n")));
}

TEST(InstallerMessageList, HidingStartsAfresh)
{
    RecordingView view;
    MessageList list(&view);
    // Appends enough lines for scrolling to have begun, so a count or text that survived the
    // hiding would show in the next line appended.
    for (int n = 1; n <= 26; ++n)
        list.ShowMessageList(true, QStringLiteral("L%1").arg(n), MessageList::AppendLine);
    list.ShowMessageList(true, QStringLiteral("H"), MessageList::SetHeader);
    // Hiding takes precedence over the mode: nothing is appended, and the count is 0 afterwards.
    list.ShowMessageList(false, QString(), MessageList::AppendLine);
    EXPECT_FALSE(list.isOpen());
    EXPECT_EQ(list.count(), 0);
    list.ShowMessageList(true, QStringLiteral("again"), MessageList::AppendLine);
    EXPECT_EQ(list.lines(), QStringLiteral("\r\nagain"));
    EXPECT_EQ(list.header(), QStringLiteral("Msg"));
    EXPECT_EQ(view.events, (QStringList{QStringLiteral("open"), QStringLiteral("close"), QStringLiteral("open")}));
}

} // namespace
