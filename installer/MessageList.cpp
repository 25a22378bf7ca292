// MessageList: the content of the installer's progress window: a header, the last lines and a footer.
#include "installer/MessageList.h"

#include "installer/MessageListView.h"

#include <QCoreApplication>

#include <limits>

namespace zym::installer {

namespace {

// Keeps the header, lines and footer as text and hands all three to the view after each change;
// without a view the text is still kept. The first call that shows something opens the window, and
// hiding it clears everything back to the starting state.
const QString kLineBreak = QStringLiteral("\r\n");

// The window shows each change at once, even while a download keeps the program busy.
void letWindowCatchUp()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace

MessageList::MessageList(MessageListView *view) : m_view(view)
{
    reset();
}

void MessageList::setView(MessageListView *view)
{
    m_view = view;
}

void MessageList::reset()
{
    m_open = false;
    m_header = QString::fromLatin1(kInitialHeader);
    m_lines.clear();
    m_footer.clear();
    m_count = 0;
}

void MessageList::ShowMessageList(bool show, const QString &text, qint16 &mode)
{
    if (!show) {
        hide();
        return;
    }
    if (!m_open) {
        m_open = true;
        if (m_view)
            m_view->open();
    }
    // The mode is a reference, so a caller's 0 becomes AppendLine in its own variable.
    if (mode == 0)
        mode = AppendLine;
    switch (mode) {
    case AppendLine:
        if (m_count > kLinesBeforeScrolling) {
            // The text starts with a break, so the first trim takes only that break and later ones
            // a whole line: "\r\nA\r\nB" becomes "A\r\nB", then, with C added, "B\r\nC". With
            // one-line texts the list settles at kLinesBeforeScrolling + 2 lines.
            const qsizetype firstBreak = m_lines.indexOf(kLineBreak);
            if (firstBreak >= 0)
                m_lines.remove(0, firstBreak + kLineBreak.size());
        }
        m_lines += kLineBreak + text;
        if (m_count < std::numeric_limits<qint16>::max())
            ++m_count;
        break;
    case SetHeader:
        m_header = text;
        break;
    case SetFooter:
        m_footer = text;
        break;
    default:
        break;
    }
    if (m_view)
        m_view->show(m_header, m_lines, m_footer);
    letWindowCatchUp();
}

void MessageList::ShowMessageList(bool show, const QString &text, Mode mode)
{
    qint16 value = mode;
    ShowMessageList(show, text, value);
}

void MessageList::hide()
{
    // Read before reset clears m_open, so that the view is closed only when it was open.
    const bool wasOpen = m_open;
    reset();
    if (wasOpen && m_view)
        m_view->close();
    letWindowCatchUp();
}

} // namespace zym::installer
