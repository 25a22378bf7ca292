// Tests of the bare main window and filing screen: the start-up opens them on an office, and the quit entries end the program through zQUIT.
#include "filer/screen/MDIForm1.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"
#include "filer/options/frmHelpAbout.h"
#include "filer/options/frmParams.h"
#include "filer/screen/QtFilerSeams.h"
#include "filer/screen/frmFiler.h"
#include "tests/filer/core/FilerDataFixture.h"
#include "tests/filer/core/RecordingEntryPoints.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

#include <optional>

namespace zym::test {
namespace {

// Each test starts from an empty command line, a reset program-ended flag and fresh QtFilerSeams.
// TearDown removes the main window and the parameter dialogs and resets the flag again, so that
// one test's windows and quit state do not reach the next.
class FilerMainWindow : public FilerDataFixture {
protected:
    void SetUp() override
    {
        FilerDataFixture::SetUp();
        // The seams are built after the base SetUp and dropped before the base TearDown, so they
        // exist only while the base fixture's data is in place. Holding them in a std::optional is
        // what allows this timing.
        m_seams.emplace();
        setFilerCommandLine(QStringLiteral(""));
        resetFilerProgramEnded();
        // Qt by default ends the application once the last window closes. The tests close windows
        // themselves and judge the end of the program by filerProgramEnded(), so that default is
        // off for their duration.
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        // A null result is harmless to delete. Tests that keep the window on the stack have
        // already destroyed it when TearDown runs.
        delete MDIForm1::existing();
        // topLevelWidgets() returns a list of its own, so deleting a dialog does not change the
        // list being walked.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<frmParams *>(widget))
                delete widget;
        QApplication::setQuitOnLastWindowClosed(true);
        resetFilerProgramEnded();
        setFilerCommandLine(QString());
        m_seams.reset();
        FilerDataFixture::TearDown();
    }

    // An office whose logged-on user has a mailbox with its Maildir store.
    void addUserWithMailbox()
    {
        // The mailbox belongs to the logged-on user, so the user must be added first. ASSERT_TRUE
        // needs a void function and on failure leaves only this helper.
        const qint64 user = addLoggedOnUser();
        Result<qint64> mailbox = m_office.addMailbox(user, QStringLiteral("Pat Jones"), QStringLiteral("pat@example.com"),
                                                     QStringLiteral("pat"));
        ASSERT_TRUE(mailbox) << mailbox.errorText().toStdString();
    }

    QtFilerWindows &windows() { return m_seams->windows; }

private:
    std::optional<QtFilerSeams> m_seams;
};

TEST_F(FilerMainWindow, TheMainWindowIsAFrameAroundItsWorkArea)
{
    MDIForm1 window;
    EXPECT_EQ(window.objectName(), QStringLiteral("MDIForm1"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velto-Email"));
    EXPECT_EQ(window.centralWidget(), window.mdiArea());
    // The entry is reached by number: 1 gives the action and 0 gives null. The ASSERT stops the
    // test before the pointer is used.
    ASSERT_NE(window.mnuAdminOptions(1), nullptr);
    EXPECT_EQ(window.mnuAdminOptions(1)->objectName(), QStringLiteral("mnuAdminOptions"));
    EXPECT_EQ(window.mnuAdminOptions(1)->text(), QStringLiteral("Admin-Options"));
    EXPECT_EQ(window.mnuAdminOptions(0), nullptr);
    EXPECT_EQ(window.mnuQuit()->text(), QStringLiteral("QUIT"));
    // Each visible entry becomes "objectName=text". A menu appears in the bar through its
    // menuAction(), whose object name is separate from the menu's own, hence "=Quick-File"
    // although the menu itself is named mnuQuickFile.
    QStringList bar;
    for (const QAction *entry : window.menuBar()->actions())
        if (entry->isVisible())
            bar << entry->objectName() + QLatin1Char('=') + entry->text();
    // The Outlook-Link menu is switched off.
    EXPECT_EQ(bar, (QStringList{"=View", "mnuAdminOptions=Admin-Options", "mnuMyOptions=My-Options", "=Help", "=Quick-File", "mnuQuit=QUIT"}));
    EXPECT_EQ(window.menuView()->menuAction(), window.menuBar()->actions().first());
    EXPECT_EQ(window.mnuQuickFile()->objectName(), QStringLiteral("mnuQuickFile"));
    EXPECT_EQ(window.mnuQuickFile()->title(), QStringLiteral("Quick-File"));
    // Comparing the whole list fixes the order as well as the names. Separators are written as
    // "---" so that their places between the groups are checked too.
    QStringList quickFile;
    for (const QAction *entry : window.mnuQuickFile()->actions())
        quickFile << entry->objectName() + QLatin1Char('|') + (entry->isSeparator() ? QStringLiteral("---") : entry->text());
    EXPECT_EQ(quickFile, (QStringList{"mnuoptQuickFile_Junk|Junk", "mnuoptQuickFile_Personal|Personal", "mnuoptBlank1|---",
                                      "mnuoptQuickFile_File|File-It", "mnuoptQuickFile_EditEmail|Edit-Email-Record",
                                      "mnuoptQuickFile_LoadEmail|Load-Email-Message", "mnuoptQuickFile_UnAllocate|UnAllocate",
                                      "mnuoptQuickFile_Delete|Delete", "mnuoptQuickFile_UnFile|UnFile", "mnuoptBlank2|---",
                                      "mnuoptQuickFile_Close|Close"}));
    QStringList entries;
    for (const QAction *entry : window.menuView()->actions())
        entries << entry->text();
    EXPECT_EQ(entries, (QStringList{"Email List", "Mailbox List", "Mailbox Group Settings", "Group List", "User List",
                                    "Company List", "Company Contact List", "Job List", "Disciplines / Staff Groups",
                                    "Favourite-Folder-List"}));
    EXPECT_EQ(MDIForm1::existing(), &window);
}

TEST_F(FilerMainWindow, TheOptionsAndHelpEntriesOpenTheirWindowsAndTheSwitchedOffOnesCannotBeChosen)
{
    MDIForm1 window;
    RecordingEntryPoints entry;
    // A missing name is reported without ending the test, so the trigger is guarded against null.
    const auto choose = [&window](const char *name) {
        QAction *found = window.findChild<QAction *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        if (found)
            found->trigger();
    };

    QStringList help;
    for (const QAction *item : window.mnuHelp()->actions())
        if (item->isVisible())
            help << item->text();
    EXPECT_EQ(help, (QStringList{"Help - Overview", "Demo-Video", "Help - About"}));
    // A name may belong to a QMenu or to a plain QAction. A menu's enabled and visible state as an
    // entry sits on its menuAction(), so the QMenu is looked up first and the action is the
    // fallback.
    for (const char *name : {"mnuOutlookLink", "mnuInstallUpdate"}) {
        const QAction *off = window.findChild<QMenu *>(QLatin1String(name))
                                 ? window.findChild<QMenu *>(QLatin1String(name))->menuAction()
                                 : window.findChild<QAction *>(QLatin1String(name));
        ASSERT_NE(off, nullptr) << name;
        EXPECT_FALSE(off->isEnabled()) << name;
        EXPECT_FALSE(off->isVisible()) << name;
    }

    choose("mnuMyOptions");
    choose("mnuUserGuide");
    choose("mnuDemoVideo");
    EXPECT_EQ(entry.calls, (QStringList{"showFrmOptionsMy(modeless)", "zShow_HelpOverview", "zShow_VideoHelp"}));
    // The about window is checked on the real dialog and not through the recorded calls. It is
    // deleted here so that it does not outlive the test, and the QPointer becomes null if the
    // dialog goes away by itself.
    choose("mnuOptHelpAbout");
    EXPECT_TRUE(shown(UiCallKind::Message).isEmpty());
    QPointer<frmHelpAbout> about = frmHelpAbout::showOne();
    ASSERT_FALSE(about.isNull());
    EXPECT_TRUE(about->isVisible());
    delete about.data();

    // Admin-Options stays shut while the settings lock refuses; it opens for an administrator.
    entry.calls.clear();
    // The queued cancel answers the one prompt, which must mask what is typed, and no window call
    // may follow. With gnUserLevelID at 1 the same entry then opens the options with no further
    // answer queued.
    m_ui.queueInputCancel();
    window.mnuAdminOptions(1)->trigger();
    EXPECT_TRUE(entry.calls.isEmpty());
    ASSERT_EQ(m_ui.callsOf(UiCallKind::Input).size(), 1u);
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Input).front().echo, InputEcho::Masked);
    gnUserLevelID = 1;
    window.mnuAdminOptions(1)->trigger();
    EXPECT_EQ(entry.calls, QStringList{"showFrmOptions(modeless)"});
}

TEST_F(FilerMainWindow, TheAdminMenuIsShownOnTheOneMainWindowMadeWhenMissing)
{
    // existing() only reports the window and does not make one, so it can show that
    // Filer_ShowAdminMenu() created it. instance() must then return that same window.
    EXPECT_EQ(MDIForm1::existing(), nullptr);
    Filer_ShowAdminMenu();
    ASSERT_NE(MDIForm1::existing(), nullptr);
    EXPECT_EQ(MDIForm1::instance(), MDIForm1::existing());
    // Hiding the entry first makes the second call prove that it shows the entry again, and not
    // merely that a new window starts with it visible.
    MDIForm1::existing()->mnuAdminOptions(1)->setVisible(false);
    Filer_ShowAdminMenu();
    EXPECT_TRUE(MDIForm1::existing()->mnuAdminOptions(1)->isVisible());
}

TEST_F(FilerMainWindow, TheStartUpOpensTheMainWindowWithTheFilingScreenInside)
{
    // The mailbox has to be there before Main() runs, because the filing screen fills its mailbox
    // name from it, which is checked at the end as "Pat Jones".
    addUserWithMailbox();

    Main();

    EXPECT_FALSE(filerProgramEnded());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
    MDIForm1 *window = MDIForm1::existing();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    frmFiler *screen = frmFiler::existing();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isVisible());
    // The work area wraps the screen in a QMdiSubWindow, so the comparison is with that wrapper's
    // widget(). The size is asserted first because at(0) needs an entry.
    ASSERT_EQ(window->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(window->mdiArea()->subWindowList().at(0)->widget(), screen);
    auto *mailbox = screen->findChild<QLineEdit *>(QStringLiteral("txxtMailboxName"));
    ASSERT_NE(mailbox, nullptr);
    EXPECT_EQ(mailbox->text(), QStringLiteral("Pat Jones"));
}

TEST_F(FilerMainWindow, TheQuitMenuAsksAndEndsTheProgramThroughTheOrderlyQuit)
{
    addUserWithMailbox();
    Main();
    ASSERT_NE(MDIForm1::existing(), nullptr);

    // Refusing must leave everything running. The Main database still being cached here also gives
    // the later null its meaning: the accepted quit is what dropped it.
    m_ui.queueConfirm(false);
    MDIForm1::existing()->mnuQuit()->trigger();
    EXPECT_FALSE(filerProgramEnded());
    EXPECT_NE(filerDataFiles().cached(DatabaseKind::Main), nullptr);

    m_ui.queueConfirm(true);
    MDIForm1::existing()->mnuQuit()->trigger();
    EXPECT_TRUE(filerProgramEnded());
    // Two questions have been asked by now, so back() picks the one that was accepted.
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).back().text, QStringLiteral("Quit Filer"));
    EXPECT_EQ(filerDataFiles().cached(DatabaseKind::Main), nullptr);
    EXPECT_EQ(filerDataFiles().cached(DatabaseKind::Email), nullptr);
}

TEST_F(FilerMainWindow, TheFilingScreensQuitButtonAndClosingTheFrameQuitWithoutAsking)
{
    addUserWithMailbox();
    Main();
    ASSERT_NE(frmFiler::existing(), nullptr);
    auto *quit = frmFiler::existing()->findChild<QPushButton *>(QStringLiteral("cmdQuit"));
    ASSERT_NE(quit, nullptr);
    quit->click();
    EXPECT_TRUE(filerProgramEnded());

    // The button has already set the flag, so it is reset to let the closing of the frame be
    // judged alone. The empty Confirm list at the end covers both ways out.
    resetFilerProgramEnded();
    MDIForm1::existing()->close();
    EXPECT_TRUE(filerProgramEnded());
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
}

// The parameter dialog shown without waiting, found among the top-level windows.
frmParams *modelessParams()
{
    // The visibility test passes over a dialog that was closed but not yet deleted. Null means
    // none is open, so callers assert before using the result.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *found = qobject_cast<frmParams *>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

TEST_F(FilerMainWindow, TheParameterDialogLeftAloneEndsTheProgramWhenClosedAndRefreshesThePaths)
{
    // Passing false opens the dialog without waiting, so the call returns while it is still up. No
    // main window exists in this test, and that is why closing the dialog ends the program.
    windows().showFrmParams(false);
    frmParams *dialog = modelessParams();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->isModal());
    // The path is empty until the dialog closes. Leaving through cmdCancel is enough to fill
    // gsDataFile with the main file's path.
    EXPECT_TRUE(gsDataFile.isEmpty());
    EXPECT_FALSE(filerProgramEnded());

    dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();

    EXPECT_EQ(gsDataFile, layout().mainFile());
    EXPECT_TRUE(filerProgramEnded());
}

TEST_F(FilerMainWindow, TheParameterDialogBesideTheMainWindowEndsNothing)
{
    // The same steps as in the test before, but with a main window showing, so the program must go
    // on after the dialog closes.
    MDIForm1::instance()->show();
    windows().showFrmParams(false);
    frmParams *dialog = modelessParams();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    EXPECT_FALSE(filerProgramEnded());
}


// From the menus the two options windows open without waiting, one of each however often asked.
TEST_F(FilerMainWindow, TheOptionsWindowsFromTheMenusOpenWithoutWaitingOneOfEach)
{
    // Counts only windows that are both of that name and visible, so a closed window still in
    // memory does not count.
    const auto visible = [](const QString &name) {
        int count = 0;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == name && widget->isVisible())
                ++count;
        return count;
    };
    MDIForm1::instance()->show();
    // Each window is asked for twice, and a count of 1 afterwards shows that the second request
    // did not open another.
    for (int i = 0; i < 2; ++i) {
        windows().showFrmOptions(false);
        windows().showFrmOptionsMy(false);
    }
    EXPECT_EQ(visible(QStringLiteral("frmOptions")), 1);
    EXPECT_EQ(visible(QStringLiteral("frmOptionsMy")), 1);
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("frmOptions") || widget->objectName() == QLatin1String("frmOptionsMy")) {
            EXPECT_FALSE(static_cast<QDialog *>(widget)->isModal()) << widget->objectName().toStdString();
            widget->close();
        }
    // Lets events queued by the closing be handled before the windows are counted again.
    QApplication::processEvents();
    EXPECT_EQ(visible(QStringLiteral("frmOptions")), 0);
    EXPECT_FALSE(filerProgramEnded());
}

} // namespace
} // namespace zym::test
