// MessageListWindow: the agent's sizes of the progress list window and its part in the message list.
#include "agent/core/ui/MessageListWindow.h"

#include <QCoreApplication>

namespace zym {

namespace {

MessageListLook agentLook()
{
    MessageListLook look;
    // A caption of one blank: the window bears no title, not even the program's name.
    look.caption = QStringLiteral(" ");
    look.size = QSize(553, 497);
    look.header = QRect(24, 24, 489, 17);
    look.back = QRect(24, 56, 497, 377);
    look.lines = QRect(32, 64, 481, 361);
    look.footer = QRect(24, 440, 497, 17);
    look.sunkenBack = true;
    look.placement = WindowPlacement::Centred;
    return look;
}

} // namespace

MessageListWindow::MessageListWindow(QWidget *parent) : MessageListForm(agentLook(), parent) {}

void MessageListWindow::open()
{
    MessageListForm::open();
}

void MessageListWindow::display(const QString &header, const QString &lines, const QString &footer)
{
    showContent(header, lines, footer);
}

void MessageListWindow::close()
{
    QWidget::close();
}

void MessageListWindow::processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace zym
