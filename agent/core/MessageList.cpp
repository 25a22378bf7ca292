// MessageList: the line keeping of the progress list and the routine that feeds it.
#include "agent/core/MessageList.h"

#include "agent/core/AgentGlobals.h"

#include "common/Log.h"

namespace zym {

namespace {

// Joins the lines and also marks where the oldest one ends when the list is trimmed, so both uses
// must keep the same break.
const QString kLineBreak = QStringLiteral("\r\n");

} // namespace

void MessageList::show(bool show, const QString &text, int mode)
{
    // The count goes back to 0 here and not on opening, while the texts stay readable until the
    // next opening clears them. Closing a list that is not open does not close the view again.
    if (!show) {
        m_appended = 0;
        if (m_open && m_view)
            m_view->close();
        m_open = false;
        if (m_view)
            m_view->processEvents();
        return;
    }
    if (!m_open) {
        // Each opening starts from the window as it is first shown.
        m_open = true;
        m_header = QStringLiteral("Msg");
        m_lines.clear();
        m_footer.clear();
        if (m_view) {
            m_view->open();
            refresh();
            m_view->processEvents();
        }
    }
    if (mode == 0)
        mode = 1;
    switch (mode) {
    case 1:
        if (m_appended > kKeptLines - 2) {
            const qsizetype firstBreak = m_lines.indexOf(kLineBreak);
            if (firstBreak >= 0)
                m_lines.remove(0, firstBreak + kLineBreak.size());
        }
        m_lines += kLineBreak + text;
        ++m_appended;
        break;
    case 2:
        m_header = text;
        break;
    case 3:
        m_footer = text;
        break;
    default:
        break;
    }
    refresh();
    if (m_view)
        m_view->processEvents();
}

void MessageList::refresh()
{
    if (m_view && m_open)
        m_view->display(m_header, m_lines, m_footer);
}

// The view stays set and is not told to close; only the texts, the count and the open state are
// cleared.
void MessageList::reset()
{
    m_header.clear();
    m_lines.clear();
    m_footer.clear();
    m_appended = 0;
    m_open = false;
}

MessageList &MessageList::current()
{
    static MessageList list;
    return list;
}

} // namespace zym

void ShowMessageList(bool show, const QString &text, int mode)
{
    if (gfAutoYN)
        return;
    if (gfLoggingYN)
        LogIt(text);
    zym::MessageList::current().show(show, text, mode);
}
