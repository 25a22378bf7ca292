// AgentStatusWindow: layout, colours and placement of the agent's status window.
#include "agent/core/ui/AgentStatusWindow.h"

#include "agent/core/ui/WindowPlacement.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace zym {

namespace {

// The design size at 96 dots per inch: 616 by 103 pixels, the line 32 pixels in and 40 down.
constexpr int kWidth = 616;
constexpr int kHeight = 103;
constexpr int kLabelLeft = 32;
constexpr int kLabelTop = 40;
constexpr int kLabelWidth = 551;

} // namespace

AgentStatusWindow::AgentStatusWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmMessage"));
    setWindowTitle(QStringLiteral("Status"));
    setAttribute(Qt::WA_ShowWithoutActivating);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(192, 192, 192));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    setAutoFillBackground(true);

    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);

    m_label = new QLabel(QStringLiteral("Status"), this);
    m_label->setObjectName(QStringLiteral("lblMessage"));
    m_label->setTextFormat(Qt::PlainText);
    // A larger system font must not cut the line off, so the label may grow beyond the design.
    const int labelHeight = std::max(17, m_label->sizeHint().height());
    m_label->setGeometry(kLabelLeft, kLabelTop, kLabelWidth, labelHeight);

    resize(kWidth, std::max(kHeight, kLabelTop + labelHeight + kLabelTop));
    zForm_Position(this);
}

void AgentStatusWindow::setLine(const QString &text) { m_label->setText(text); }

QString AgentStatusWindow::line() const { return m_label->text(); }

} // namespace zym
