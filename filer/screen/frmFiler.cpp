// frmFiler: the filing screen's frame, its one instance inside the main window, and its quit.
#include "filer/screen/frmFiler.h"

#include "filer/screen/MDIForm1.h"

#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPointer<frmFiler> &theFilingScreen()
{
    static QPointer<frmFiler> screen;
    return screen;
}

} // namespace

frmFiler::frmFiler(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFiler"));
    setWindowTitle(QStringLiteral("Filer"));

    auto *layout = new QVBoxLayout(this);
    auto *strip = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("Mailbox"), this);
    label->setObjectName(QStringLiteral("lblMailboxName"));
    m_mailboxName = new QLineEdit(prmGetf_MailboxName(gnMailboxID), this);
    m_mailboxName->setObjectName(QStringLiteral("txxtMailboxName"));
    m_mailboxName->setReadOnly(true);
    m_quit = new QPushButton(QStringLiteral("&QUIT"), this);
    m_quit->setObjectName(QStringLiteral("cmdQuit"));
    strip->addWidget(label);
    strip->addWidget(m_mailboxName, 1);
    strip->addWidget(m_quit);
    layout->addLayout(strip);
    layout->addStretch(1);
    connect(m_quit, &QPushButton::clicked, this, [] { zQUIT(false); });

    if (!theFilingScreen())
        theFilingScreen() = this;
}

frmFiler::~frmFiler() = default;

frmFiler *frmFiler::instance()
{
    if (!theFilingScreen()) {
        auto *screen = new frmFiler;
        screen->setAttribute(Qt::WA_DeleteOnClose);
        MDIForm1::instance()->mdiArea()->addSubWindow(screen);
    }
    return theFilingScreen();
}

frmFiler *frmFiler::existing() { return theFilingScreen(); }

void frmFiler::closeEvent(QCloseEvent *event)
{
    zQUIT(false);
    QWidget::closeEvent(event);
}
