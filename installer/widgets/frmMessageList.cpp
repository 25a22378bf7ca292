// frmMessageList: the installer's progress window: a header, the list of lines and a footer.
#include "installer/widgets/frmMessageList.h"

#include "installer/MessageList.h"
#include "installer/widgets/Twips.h"

#include <QLabel>

namespace zym::installer {

namespace {

QLabel *makeLabel(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

frmMessageList::frmMessageList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMessageList"));
    setFixedSize(twips(5910), twips(4935));
    // Nothing here asks for input, so the window never takes the focus from the user's work.
    setAttribute(Qt::WA_ShowWithoutActivating);

    lblHeader = makeLabel(this, "lblHeader", twipsRect(360, 360, 5055, 255));
    lblHeader->setText(QString::fromLatin1(MessageList::kInitialHeader));
    Label1 = makeLabel(this, "Label1", twipsRect(360, 840, 5055, 3255));
    lblMessage = makeLabel(this, "lblMessage", twipsRect(480, 960, 4935, 3255));
    lblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblFooter = makeLabel(this, "lblFooter", twipsRect(360, 4440, 5055, 255));
}

void frmMessageList::showContent(const QString &header, const QString &lines, const QString &footer)
{
    lblHeader->setText(header);
    QString shown = lines;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lblMessage->setText(shown);
    lblFooter->setText(footer);
}

} // namespace zym::installer
