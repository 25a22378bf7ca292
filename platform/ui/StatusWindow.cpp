// StatusWindow: layout, colours and placement of the one-line status window.
#include "platform/ui/StatusWindow.h"

#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace zym {

namespace {

// The window's design size at 96 dots per inch: 579 by 37 pixels, with an 11-pixel inset.
constexpr int kWidth = 579;
constexpr int kHeight = 37;
constexpr int kInset = 11;

} // namespace

StatusWindow::StatusWindow(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("frmMessage"));
    setWindowTitle(QStringLiteral("Status"));
    setAttribute(Qt::WA_ShowWithoutActivating);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0, 64, 64));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);
    setAutoFillBackground(true);

    QFont font(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    setFont(font);

    m_label = new QLabel(QStringLiteral("Status"), this);
    m_label->setObjectName(QStringLiteral("lblMessage"));
    m_label->setTextFormat(Qt::PlainText);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(kInset, 0, kInset, 0);
    layout->addWidget(m_label);

    // A larger system font must not cut the line off, so the height may grow beyond the design.
    setFixedWidth(kWidth);
    setMinimumHeight(kHeight);
    resize(kWidth, std::max(kHeight, sizeHint().height()));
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
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int freeWidth = std::max(0, area.width() - width());
    const int freeHeight = std::max(0, area.height() - height());
    move(area.left() + freeWidth / 3, area.top() + freeHeight * 2 / 3);
}

} // namespace zym
