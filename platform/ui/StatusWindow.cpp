// StatusWindow: layout, colours and placement of the one-line status window.
#include "platform/ui/StatusWindow.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace zym {

// Builds the status strip from a StatusWindowLook: colours through the palette, the line as a
// child label, the space around it as layout margins. Only the placement is kept for later;
// placeOnScreen() works from the window's size at that moment, and setLine() changes the text
// without moving the window.
StatusWindow::StatusWindow(const StatusWindowLook &look, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      m_placement(look.placement)
{
    setObjectName(QStringLiteral("frmMessage"));
    setWindowTitle(QStringLiteral("Status"));
    setAttribute(Qt::WA_ShowWithoutActivating);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, look.background);
    colours.setColor(QPalette::WindowText, look.text);
    setPalette(colours);
    setAutoFillBackground(true);

    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);

    m_label = new QLabel(QStringLiteral("Status"), this);
    m_label->setObjectName(QStringLiteral("lblMessage"));
    // Plain text keeps a line that contains markup characters, such as "<", as it was given.
    m_label->setTextFormat(Qt::PlainText);

    // The layout keeps the margins around the line when a larger font makes it taller.
    auto *layout = new QHBoxLayout(this);
    // The right and bottom margins are what the line leaves over: by default 579 - 11 - 557 = 11
    // and 37 - 0 - 37 = 0.
    layout->setContentsMargins(look.line.left(), look.line.top(),
                               look.size.width() - look.line.left() - look.line.width(),
                               look.size.height() - look.line.top() - look.line.height());
    layout->addWidget(m_label);

    setFixedWidth(look.size.width());
    setMinimumHeight(look.size.height());
    resize(look.size.width(), std::max(look.size.height(), sizeHint().height()));
}

void StatusWindow::setLine(const QString &text)
{
    m_label->setText(text);
}

QString StatusWindow::line() const
{
    return m_label->text();
}

void StatusWindow::placeOnScreen()
{
    zForm_Position(this, m_placement);
}

} // namespace zym
