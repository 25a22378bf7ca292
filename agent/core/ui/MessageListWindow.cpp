// MessageListWindow: layout of the progress list window and the display of the list's texts.
#include "agent/core/ui/MessageListWindow.h"

#include "agent/core/ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QLabel>

namespace zym {

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

} // namespace

// Design sizes at 96 dots per inch.
MessageListWindow::MessageListWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmMessageList"));
    setWindowTitle(QStringLiteral(" "));
    m_header = makeLabel(this, "lblHeader", QStringLiteral("Msg"), QRect(24, 24, 489, 17));
    QLabel *back = makeLabel(this, "Label1", QString(), QRect(24, 56, 497, 377));
    back->setFrameShape(QFrame::Panel);
    back->setFrameShadow(QFrame::Sunken);
    m_lines = makeLabel(this, "lblMessage", QString(), QRect(32, 64, 481, 361));
    m_lines->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lines->raise();
    m_footer = makeLabel(this, "lblFooter", QString(), QRect(24, 440, 497, 17));
    resize(553, 497);
}

void MessageListWindow::open()
{
    if (isVisible())
        return;
    zForm_Position(this);
    show();
    repaint();
}

void MessageListWindow::display(const QString &header, const QString &lines, const QString &footer)
{
    m_header->setText(header);
    QString shown = lines;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_lines->setText(shown);
    m_footer->setText(footer);
}

void MessageListWindow::close()
{
    QWidget::close();
}

void MessageListWindow::processEvents() { QCoreApplication::processEvents(); }

QString MessageListWindow::headerText() const { return m_header->text(); }

QString MessageListWindow::linesText() const { return m_lines->text(); }

QString MessageListWindow::footerText() const { return m_footer->text(); }

} // namespace zym
