// MessageListForm: layout of the progress list window and the display of the list's texts.
#include "platform/ui/MessageListForm.h"

#include <QLabel>

namespace zym {

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &place)
{
    // The parent owns the label and deletes it with the window.
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Markup characters in a message appear as typed instead of being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(place);
    return label;
}

} // namespace

MessageListForm::MessageListForm(const MessageListLook &look, QWidget *parent)
    : QWidget(parent, Qt::Window), m_placement(look.placement)
{
    setObjectName(QStringLiteral("frmMessageList"));
    setWindowTitle(look.caption);
    // The attribute acts at the moment of showing, so it has to be set before open() calls show().
    if (!look.activatesOnShow)
        setAttribute(Qt::WA_ShowWithoutActivating);

    lblHeader = makeLabel(this, "lblHeader", look.header);
    lblHeader->setText(QStringLiteral("Msg"));
    Label1 = makeLabel(this, "Label1", look.back);
    if (look.sunkenBack) {
        Label1->setFrameShape(QFrame::Panel);
        Label1->setFrameShadow(QFrame::Sunken);
    }
    // Made after Label1, so the lines lie on top of it.
    lblMessage = makeLabel(this, "lblMessage", look.lines);
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFooter = makeLabel(this, "lblFooter", look.footer);

    if (look.fixedSize)
        setFixedSize(look.size);
    else
        resize(look.size);
}

void MessageListForm::open()
{
    // A window already on screen stays where the user has moved it.
    if (isVisible())
        return;
    zForm_Position(this, m_placement);
    show();
    // Unlike update(), repaint() draws before it returns, without waiting for the event loop.
    repaint();
}

void MessageListForm::showContent(const QString &header, const QString &lines, const QString &footer)
{
    lblHeader->setText(header);
    QString shown = lines;
    // Only the copy for display changes: "a\r\nb" is shown as "a\nb", two lines.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // setText() only schedules the drawing, so new texts appear once events are processed or the
    // window is repainted.
    lblMessage->setText(shown);
    lblFooter->setText(footer);
}

} // namespace zym
