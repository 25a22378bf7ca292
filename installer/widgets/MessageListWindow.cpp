// MessageListWindow: shows the installer's message list in its window, made when first needed.
#include "installer/widgets/MessageListWindow.h"

#include "installer/widgets/frmMessageList.h"

namespace zym::installer {

MessageListWindow::~MessageListWindow()
{
    close();
}

frmMessageList *MessageListWindow::window() const
{
    return m_window.data();
}

void MessageListWindow::open()
{
    if (!m_window)
        m_window = new frmMessageList();
    m_window->open();
}

void MessageListWindow::show(const QString &header, const QString &lines, const QString &footer)
{
    open();
    m_window->showContent(header, lines, footer);
    m_window->repaint();
}

void MessageListWindow::close()
{
    delete m_window.data();
    m_window.clear();
}

} // namespace zym::installer
