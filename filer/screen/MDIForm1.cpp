// MDIForm1: the main window's frame, its two menu entries and the one instance.
#include "filer/screen/MDIForm1.h"

#include "filer/core/FilerStartUp.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>

namespace {

QPointer<MDIForm1> &theMainWindow()
{
    static QPointer<MDIForm1> window;
    return window;
}

} // namespace

MDIForm1::MDIForm1(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDIForm1"));
    setWindowTitle(QStringLiteral("Velto-Email"));
    m_area = new QMdiArea(this);
    m_area->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_area);
    resize(1054, 709); // the design's 15810 by 10635 twips

    m_adminOptions = menuBar()->addAction(QStringLiteral("Admin-Options"));
    m_adminOptions->setObjectName(QStringLiteral("mnuAdminOptions"));
    m_quit = menuBar()->addAction(QStringLiteral("QUIT"));
    m_quit->setObjectName(QStringLiteral("mnuQuit"));
    connect(m_quit, &QAction::triggered, this, [] { zQUIT(true); });

    if (!theMainWindow())
        theMainWindow() = this;
}

MDIForm1::~MDIForm1() = default;

QAction *MDIForm1::mnuAdminOptions(int index) const { return index == 1 ? m_adminOptions : nullptr; }

MDIForm1 *MDIForm1::instance()
{
    if (!theMainWindow())
        theMainWindow() = new MDIForm1;
    return theMainWindow();
}

MDIForm1 *MDIForm1::existing() { return theMainWindow(); }

void MDIForm1::closeEvent(QCloseEvent *event)
{
    m_area->closeAllSubWindows();
    for (const QMdiSubWindow *window : m_area->subWindowList()) {
        if (window->isVisible()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void Filer_ShowAdminMenu()
{
    if (QAction *item = MDIForm1::instance()->mnuAdminOptions(1))
        item->setVisible(true);
}
