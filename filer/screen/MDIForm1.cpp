// MDIForm1: the main window's frame, its menus and their entries, and the one instance.
#include "filer/screen/MDIForm1.h"

#include "filer/screen/QuickFileMenu.h"
#include "filer/screen/frmFiler.h"

#include "filer/options/frmHelpAbout.h"

#include "filer/lists/ListMenu.h"

#include "filer/core/FilerStartUp.h"
#include "filer/core/FilerWindows.h"
#include "filer/core/Globals.h"
#include "filer/core/SettingsLock.h"

#include "common/Messages.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>

namespace {

// Builds the main window around an MDI area, hangs its menus on handlers that mostly pass straight
// on to the filing screen or to FilerWindows, and keeps track of the one window in use. That
// window is held in a function-local QPointer, which turns null by itself when the window is
// destroyed. Code that needs a window goes through instance(), which makes one if there is none;
// code that must not create one asks existing(). Closing is decided by the child windows: one that
// stays open keeps the main window open.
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
    // The design's 15810 by 10635 twips, made smaller on a smaller screen so that the whole window is on it.
    QSize designed(1054, 709);
    // Each side is limited on its own: with 1024 by 768 available, 1054 by 709 becomes 1024 by
    // 709. Without a screen the designed size stands.
    if (const QScreen *shownOn = screen())
        designed = designed.boundedTo(shownOn->availableGeometry().size());
    resize(designed);

    m_view = menuBar()->addMenu(QStringLiteral("View"));
    m_view->setObjectName(QStringLiteral("menuView"));
    QAction *emailList = m_view->addAction(QStringLiteral("Email List"));
    emailList->setObjectName(QStringLiteral("mnuOptEmailList"));
    connect(emailList, &QAction::triggered, this, &MDIForm1::mnuOptEmailList_Click);
    for (const zym::RecordListMenuEntry &entry : zym::kRecordListMenu) {
        QAction *item = m_view->addAction(QLatin1String(entry.caption));
        item->setObjectName(QLatin1String(entry.name));
        // The loop variable is a reference into kRecordListMenu, so the capture refers to the
        // table's element and not to something that ends with the loop pass.
        connect(item, &QAction::triggered, this, [&entry] {
            // The tree is rebuilt only when the choice reports true; otherwise the screen stays as
            // it is.
            if (Filer_ChooseRecordList(entry))
                frmFiler::instance()->zBuildTreeSOURCE();
        });
    }

    m_adminOptions = menuBar()->addAction(QStringLiteral("Admin-Options"));
    m_adminOptions->setObjectName(QStringLiteral("mnuAdminOptions"));
    connect(m_adminOptions, &QAction::triggered, this, &MDIForm1::mnuAdminOptions_Click);
    QAction *myOptions = menuBar()->addAction(QStringLiteral("My-Options"));
    myOptions->setObjectName(QStringLiteral("mnuMyOptions"));
    connect(myOptions, &QAction::triggered, this, [] { zym::FilerWindows::current().showFrmOptionsMy(false); });

    // The mail-store link tools are switched off: present, never offered.
    QMenu *outlookLink = menuBar()->addMenu(QStringLiteral("Outlook-Link"));
    outlookLink->setObjectName(QStringLiteral("mnuOutlookLink"));
    outlookLink->addAction(QStringLiteral("Test-Outlook-Link"))->setObjectName(QStringLiteral("mnuTestOutlookLink"));
    outlookLink->addAction(QStringLiteral("Show-Outlook-Settings"))
        ->setObjectName(QStringLiteral("mnuShowOutlookSettings"));
    // A menu's entry in the bar is its menuAction, so hiding that one action takes both tools
    // below it out of reach.
    outlookLink->menuAction()->setEnabled(false);
    outlookLink->menuAction()->setVisible(false);

    m_help = menuBar()->addMenu(QStringLiteral("Help"));
    m_help->setObjectName(QStringLiteral("mnuHelp"));
    QAction *userGuide = m_help->addAction(QStringLiteral("Help - Overview"));
    userGuide->setObjectName(QStringLiteral("mnuUserGuide"));
    connect(userGuide, &QAction::triggered, this, [] { zym::FilerWindows::current().zShow_HelpOverview(); });
    QAction *demoVideo = m_help->addAction(QStringLiteral("Demo-Video"));
    demoVideo->setObjectName(QStringLiteral("mnuDemoVideo"));
    connect(demoVideo, &QAction::triggered, this, [] { zym::FilerWindows::current().zShow_VideoHelp(); });
    QAction *installUpdate = m_help->addAction(QStringLiteral("Install-Update"));
    installUpdate->setObjectName(QStringLiteral("mnuInstallUpdate"));
    installUpdate->setEnabled(false);
    installUpdate->setVisible(false);
    QAction *about = m_help->addAction(QStringLiteral("Help - About"));
    about->setObjectName(QStringLiteral("mnuOptHelpAbout"));
    connect(about, &QAction::triggered, this, [] { frmHelpAbout::showOne(); });

    // Entries stand in the bar in the order they are added, which puts this one between Help and
    // QUIT.
    m_quickFile = addQuickFileMenu(menuBar());
    m_quit = menuBar()->addAction(QStringLiteral("QUIT"));
    m_quit->setObjectName(QStringLiteral("mnuQuit"));
    connect(m_quit, &QAction::triggered, this, [] { zQUIT(true); });

    // Only the first window registers itself; a further one made while it lives does not replace
    // it.
    if (!theMainWindow())
        theMainWindow() = this;
}

MDIForm1::~MDIForm1() = default;

void MDIForm1::mnuAdminOptions_Click()
{
    if (Getf_SettingsPasswordOK())
        zym::FilerWindows::current().showFrmOptions(false);
}

// Index 1 is the only one that has an entry; any other gives nullptr, so callers test the result.
QAction *MDIForm1::mnuAdminOptions(int index) const { return index == 1 ? m_adminOptions : nullptr; }

void MDIForm1::mnuOptEmailList_Click()
{
    Filer_ChooseEmailList();
    frmFiler *screen = frmFiler::instance();
    screen->txtSearchText()->clear();
    // On an empty tree topLevelItem(0) is null, and the current line is left alone.
    if (QTreeWidgetItem *notAllocated = screen->ListView2()->topLevelItem(0))
        screen->ListView2()->setCurrentItem(notAllocated);
    // Raised before the refresh call below, after the search text is cleared and the first line is
    // made current.
    gfRefreshListYN = true;
    screen->zListView1_Refresh1(gnSelInOutID, gnSelFiledStatusID);
}

// The constructor has already registered the new window, so the assignment merely repeats the same
// pointer. The window gets no parent.
MDIForm1 *MDIForm1::instance()
{
    if (!theMainWindow())
        theMainWindow() = new MDIForm1;
    return theMainWindow();
}

// Gives nullptr before the first window is made and after it is destroyed.
MDIForm1 *MDIForm1::existing() { return theMainWindow(); }

void MDIForm1::closeEvent(QCloseEvent *event)
{
    // Each child window gets its own close event and may refuse it. One still visible afterwards
    // has refused, so the main window's close is ignored too; hidden ones do not hold it up.
    m_area->closeAllSubWindows();
    for (const QMdiSubWindow *window : m_area->subWindowList()) {
        if (window->isVisible()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

// Goes through instance(), so calling this with no main window creates one.
void Filer_ShowAdminMenu()
{
    if (QAction *item = MDIForm1::instance()->mnuAdminOptions(1))
        item->setVisible(true);
}
