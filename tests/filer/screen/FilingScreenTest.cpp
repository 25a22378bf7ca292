// Tests of the filing screen on the demo office after the agent's run: its opening, the status and direction selectors, the column click, the View menu's lists, record opening and the bold mark.
#include "filer/screen/ImageList.h"
#include "filer/screen/MDIForm1.h"
#include "filer/screen/QtFilerSeams.h"
#include "filer/screen/frmFiler.h"

#include "filer/lists/RecordDialogs.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"
#include "tests/filer/core/FilerDataFixture.h"
#include "tests/filer/lists/RecordingDialogs.h"

#include "common/FileHelpers.h"
#include "common/SystemHelpers.h"
#include "schema/Schema.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <optional>

namespace zym::test {
namespace {

// The demo office after the agent's scheduled run (import, then filing of what is ready), and the
// filer started on it with its real windows.
class FilingScreen : public FilerDataFixture {
protected:
    void SetUp() override
    {
        FilerDataFixture::SetUp();
        m_seams.emplace();
        m_previousDialogs = RecordDialogs::setCurrent(&m_dialogs);
        setFilerCommandLine(QStringLiteral(""));
        resetFilerProgramEnded();
        QApplication::setQuitOnLastWindowClosed(false);

        closeFilerDataFiles();
        const QString root = m_tmp.path() + QStringLiteral("/demo");
        ASSERT_TRUE(demo::buildDemoOffice(root, Get_WindowsUserName(), QDateTime::currentDateTime()));
        m_demo = demo::OfficeLayout::under(root);
        runAgent();
        setAppPathOverride(m_demo.filerFolder);

        Main();
        m_screen = frmFiler::existing();
        ASSERT_NE(m_screen, nullptr);
        m_list = m_screen->ListView1();
    }

    void TearDown() override
    {
        delete MDIForm1::existing();
        QApplication::setQuitOnLastWindowClosed(true);
        resetFilerProgramEnded();
        setFilerCommandLine(QString());
        RecordDialogs::setCurrent(m_previousDialogs);
        m_seams.reset();
        FilerDataFixture::TearDown();
    }

    void runAgent()
    {
        const QString program = m_demo.agentFolder + QStringLiteral("ZymAgent");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_AGENT), program));
        // A workstation that has run the agent before has its work database, so the run does not
        // wait for a fresh copy of the template to settle.
        const QString work = defaultFileName(DatabaseKind::Work);
        ASSERT_TRUE(QFile::copy(m_demo.serverFolder + work, m_demo.agentFolder + work));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.path() + QStringLiteral("/config"));
        QProcess agent;
        agent.setProcessEnvironment(environment);
        agent.setWorkingDirectory(m_demo.agentFolder);
        agent.start(program, {QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")});
        ASSERT_TRUE(agent.waitForFinished(120000));
        ASSERT_EQ(agent.exitCode(), 0) << agent.readAllStandardError().toStdString();
    }

    template <typename Widget>
    Widget *control(const char *name) const
    {
        auto *found = m_screen->findChild<Widget *>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString text(const char *name) const
    {
        if (auto *label = m_screen->findChild<QLabel *>(QLatin1String(name)))
            return label->text();
        return control<QAbstractButton>(name)->text();
    }
    bool shownOnScreen(const char *name) const { return control<QWidget>(name)->isVisibleTo(m_screen); }

    // The list's column texts, line by line.
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < m_list->model()->rowCount(); ++row)
            texts << m_list->model()->index(row, column).data().toString();
        return texts;
    }
    QStringList subjects() const { return column(3); }
    QStringList sorted(QStringList texts) const
    {
        texts.sort(Qt::CaseInsensitive);
        return texts;
    }
    bool bold(int row) const
    {
        return m_list->model()->index(row, 1).data(FilerListModel::kBoldRole).toBool();
    }

    void clickEntry(QTreeWidget *selector, int index)
    {
        QTreeWidgetItem *item = selector->topLevelItem(index);
        QTest::mouseClick(selector->viewport(), Qt::LeftButton, {}, selector->visualItemRect(item).center());
    }
    void clickLine(int row, bool twice = false)
    {
        const QPoint at = m_list->visualRect(m_list->model()->index(row, 2)).center();
        // A double click comes as a click and then the double click's own event.
        QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, at);
    }
    void clickHeader(int section)
    {
        QHeaderView *header = m_list->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, 5));
    }
    void choose(const char *menuName)
    {
        for (QAction *action : MDIForm1::existing()->menuView()->actions())
            if (action->objectName() == QLatin1String(menuName))
                return action->trigger();
        ADD_FAILURE() << "no menu entry " << menuName;
    }
    bool isBoldEntry(QTreeWidget *selector, int index) const { return selector->topLevelItem(index)->font(0).bold(); }

    std::optional<QtFilerSeams> m_seams;
    RecordingDialogs m_dialogs;
    demo::OfficeLayout m_demo;
    frmFiler *m_screen = nullptr;
    QTreeView *m_list = nullptr;

private:
    RecordDialogs *m_previousDialogs = nullptr;
};

const QStringList kNotAllocated{"Office closure over Christmas", "Your December CPD webinar invitation",
                                "Réunion de chantier – façade nord", "Enquiry: Level 3 survey before purchase"};

TEST_F(FilingScreen, ItOpensOnTheNotAllocatedEmailsOfBothDirectionsNewestFirst)
{
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m_screen->isVisible());
    ASSERT_EQ(MDIForm1::existing()->mdiArea()->subWindowList().size(), 1);

    EXPECT_EQ(subjects(), kNotAllocated);
    EXPECT_EQ(m_list->model()->columnCount(), 9);
    EXPECT_EQ(text("lblRecordCount"), QStringLiteral("4"));
    EXPECT_EQ(m_screen->listView1().selectedRow(), 0);
    EXPECT_TRUE(bold(0));
    EXPECT_FALSE(bold(1));

    EXPECT_EQ(m_screen->TreeView0()->selectedItems().first()->text(0), QStringLiteral("Both"));
    EXPECT_TRUE(isBoldEntry(m_screen->TreeView0(), 0));
    EXPECT_EQ(m_screen->ListView2()->selectedItems().first()->text(0), QStringLiteral("Not Allocated"));
    EXPECT_TRUE(isBoldEntry(m_screen->ListView2(), 0));
    EXPECT_EQ(m_screen->ListView2()->headerItem()->text(0), QStringLiteral("CAT"));

    EXPECT_EQ(text("lblForAction"), QStringLiteral("For Allocation"));
    EXPECT_EQ(text("lblInboxAndSentItems"), QStringLiteral("INBOX AND SENT ITEMS"));
    EXPECT_EQ(text("lblFiltersOnYN"), QStringLiteral("Filters &Off"));
    EXPECT_EQ(text("cmdFolderEditMode"), QStringLiteral("Folder Edit Mode"));
    EXPECT_EQ(control<QLineEdit>("txxtMailboxName")->text(), QStringLiteral("Alex Morgan"));
    EXPECT_EQ(control<QLineEdit>("txtAgeDays_Filed")->text(), QStringLiteral("5"));
    EXPECT_TRUE(control<QPushButton>("cmdRefreshSource")->isEnabled());
    EXPECT_FALSE(control<QPushButton>("cmdFileAll")->isEnabled());
    for (const char *name : {"cmdDelete", "TreeView2", "TreeView3", "txtSearchFoldersText", "ListView1"})
        EXPECT_TRUE(shownOnScreen(name)) << name;
    for (const char *name : {"txtAgeDays_Filed", "cmdUnFile", "cmdUnAllocate", "lblShowFilter", "lblHelp"})
        EXPECT_FALSE(shownOnScreen(name)) << name;

    EXPECT_EQ(gnListMode, 1);
    EXPECT_EQ(gnSelFiledStatusID, 3);
    EXPECT_EQ(gsSortField, QStringLiteral("EmailSentDateTime"));
    EXPECT_FALSE(gfSortAscYN);
    EXPECT_FALSE(gfRefreshListYN);
    EXPECT_EQ(gnFilter_AgeDays, 5);

    // Every control of the screen carries its design name.
    const char *controls[] = {
        "txxtMailboxName", "lblMailboxName", "cmdDelete", "cmdUnFile", "cmdUnAllocate", "cmdLoadMessage", "cmdRefresh",
        "cmdFileAll", "cmdRefreshSource", "cmdFolderEditMode", "lblFolderEditMode", "cmdQuit", "Label1",
        "lblFiltersOnYN", "lblShowFilter", "lblQuickAllocate", "lblOptionsMy", "lblHelp", "lblHelp1",
        "lblInboxAndSentItems", "lblForAction", "lblRecordCount", "lblSearch", "Label2", "txtSearchText",
        "cmdSearch_Apply", "cmdSearch_Cancel", "lblAgeDays_Filed", "txtAgeDays_Filed", "TreeView0", "ListView2",
        "ListView1", "lblPreview", "txtPreviewPane", "lblEmailDate", "lblContactEmail", "lblFolderAllocation",
        "lblFoldersFavourite", "TreeView3", "lblFoldersAll", "TreeView2", "lblSearchFolders", "txtSearchFoldersText",
        "cmdSearchFolders_Apply", "cmdSearchFolders_Cancel", "Timer1", "ImageList1", "Image1", "Frame1", "Frame2"};
    EXPECT_EQ(std::size(controls), 50u);
    for (const char *name : controls)
        EXPECT_EQ(m_screen->findChildren<QObject *>(QLatin1String(name)).size(), 1) << name;
    QStringList images = m_screen->ImageList1()->keys();
    images.sort();
    EXPECT_EQ(images, (QStringList{"Folder", "Mail", "MousePointer3", "MousePointer3OLD", "MousePointer3OLD2",
                                   "defaultimg", "selimg"}));

    m_screen->zSetLabels();
    EXPECT_TRUE(m_screen->windowTitle().startsWith(QStringLiteral("Velto-Zym - Email Folder Allocation and Filing - ")));
    EXPECT_EQ(m_screen->windowTitle().count(QStringLiteral("Filer Version")), 1);
    EXPECT_EQ(m_screen->windowTitle().count(QStringLiteral("Filing Version")), 1);
}

TEST_F(FilingScreen, TheStatusAndDirectionSelectorsChangeTheList)
{
    const QStringList filedRecently{"Re: Stock survey - block list and plans", "Crack monitoring results - Linden House",
                                    "Invoice INV-20931"};
    const QStringList allocated{"Stock survey - block list and plans", "Re: Phase 2 survey - access arrangements"};

    clickEntry(m_screen->ListView2(), 2); // Filed
    EXPECT_EQ(sorted(subjects()), sorted(filedRecently));
    EXPECT_EQ(gnSelFiledStatusID, 2);
    EXPECT_TRUE(isBoldEntry(m_screen->ListView2(), 2));
    EXPECT_FALSE(isBoldEntry(m_screen->ListView2(), 0));
    EXPECT_TRUE(shownOnScreen("txtAgeDays_Filed"));
    EXPECT_TRUE(shownOnScreen("cmdUnFile"));
    EXPECT_TRUE(shownOnScreen("lblShowFilter"));
    EXPECT_FALSE(shownOnScreen("cmdDelete"));
    EXPECT_FALSE(shownOnScreen("TreeView2"));

    clickEntry(m_screen->ListView2(), 1); // Allocated Not Filed
    EXPECT_EQ(sorted(subjects()), sorted(allocated));
    EXPECT_EQ(m_list->model()->columnCount(), 11);
    EXPECT_EQ(m_list->model()->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Jk/P"));
    EXPECT_EQ(text("lblForAction"), QStringLiteral("For Filing"));
    EXPECT_TRUE(control<QPushButton>("cmdFileAll")->isEnabled());
    EXPECT_TRUE(shownOnScreen("cmdUnAllocate"));

    clickEntry(m_screen->TreeView0(), 2); // Sent Items
    EXPECT_TRUE(subjects().isEmpty());
    EXPECT_EQ(text("lblRecordCount"), QStringLiteral("0"));
    EXPECT_EQ(text("lblInboxAndSentItems"), QStringLiteral("SENT ITEMS"));
    EXPECT_TRUE(isBoldEntry(m_screen->TreeView0(), 2));
    EXPECT_FALSE(isBoldEntry(m_screen->TreeView0(), 0));
    EXPECT_TRUE(isBoldEntry(m_screen->ListView2(), 1));

    clickEntry(m_screen->ListView2(), 2); // Filed, Sent Items
    EXPECT_EQ(subjects(), QStringList{"Re: Stock survey - block list and plans"});
    EXPECT_EQ(column(1), QStringList{"Out"});

    // A wider age window shows the older filed mail.
    control<QLineEdit>("txtAgeDays_Filed")->setText(QStringLiteral("30"));
    clickEntry(m_screen->TreeView0(), 0); // Both
    EXPECT_EQ(subjects().size(), 6);

    clickEntry(m_screen->ListView2(), 0); // Not Allocated
    EXPECT_EQ(subjects(), kNotAllocated);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreen, AColumnClickSortsByItsFieldAndEachClickTurnsTheOrder)
{
    clickHeader(3); // Subject
    EXPECT_TRUE(gfSortAscYN);
    EXPECT_EQ(gsSortField, QStringLiteral("EmailSubject"));
    EXPECT_EQ(subjects(), sorted(kNotAllocated));

    clickHeader(3);
    EXPECT_FALSE(gfSortAscYN);
    QStringList descending = sorted(kNotAllocated);
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(subjects(), descending);

    // A selector click goes back to the sent date, the direction as it was.
    clickEntry(m_screen->TreeView0(), 1);
    EXPECT_EQ(gsSortField, QStringLiteral("EmailSentDateTime"));
    EXPECT_EQ(subjects(), kNotAllocated);
}

TEST_F(FilingScreen, TheViewMenuShowsTheRecordListsAndTheEmailListAgain)
{
    choose("mnuOptCompanyList");
    EXPECT_EQ(gnListMode, 4);
    EXPECT_EQ(m_list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Company Name"));
    const QStringList companies = column(1);
    EXPECT_EQ(companies.size(), 4);
    EXPECT_EQ(companies, [&] {
        QStringList descending = sorted(companies);
        std::reverse(descending.begin(), descending.end());
        return descending;
    }());
    EXPECT_EQ(text("lblRecordCount"), QStringLiteral("4"));

    choose("mnuOptUserList"); // the demo user is an administrator: no password asked
    EXPECT_EQ(gnListMode, 9);
    EXPECT_EQ(column(1), QStringList{Get_WindowsUserName()});

    control<QLineEdit>("txtSearchText")->setText(QStringLiteral("nothing"));
    clickEntry(m_screen->ListView2(), 2);
    choose("mnuOptEmailList");
    EXPECT_EQ(gnListMode, 1);
    EXPECT_TRUE(control<QLineEdit>("txtSearchText")->text().isEmpty());
    EXPECT_EQ(m_screen->ListView2()->selectedItems().first()->text(0), QStringLiteral("Not Allocated"));
    EXPECT_EQ(subjects(), kNotAllocated);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreen, ClickingARecordOpensItAndDoubleClickingAnEmailOpensItsRecord)
{
    choose("mnuOptJobList");
    ASSERT_GE(m_list->model()->rowCount(), 2);
    clickLine(1);
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown.first(), std::make_pair(RecordDialog::Job, true));
    EXPECT_EQ(QString::number(gnCurJobID), m_list->model()->index(1, 0).data().toString());

    choose("mnuOptEmailFolderList"); // the favourite folders open nothing
    m_dialogs.shown.clear();
    if (m_list->model()->rowCount() > 0)
        clickLine(0);
    EXPECT_TRUE(m_dialogs.shown.isEmpty());

    choose("mnuOptEmailList");
    m_dialogs.shown.clear();
    clickLine(2, true);
    ASSERT_FALSE(m_dialogs.shown.isEmpty());
    EXPECT_EQ(m_dialogs.shown.last(), std::make_pair(RecordDialog::Email, false));
    EXPECT_EQ(QString::number(gnCurEmailID), m_list->model()->index(2, 0).data().toString());
}

TEST_F(FilingScreen, TheBoldMarkFollowsTheClickedEmail)
{
    clickLine(2);
    EXPECT_TRUE(bold(2));
    EXPECT_FALSE(bold(0));
    clickLine(2);
    EXPECT_TRUE(bold(2));
    clickLine(1);
    EXPECT_TRUE(bold(1));
    EXPECT_FALSE(bold(2));
}

TEST_F(FilingScreen, TheAgeBoxTakesDigitsOnly)
{
    QLineEdit *age = control<QLineEdit>("txtAgeDays_Filed");
    age->clear();
    age->setFocus();
    QTest::keyClicks(age, QStringLiteral("1x2-"));
    EXPECT_EQ(age->text(), QStringLiteral("12"));
    m_screen->zSetCriteria();
    EXPECT_EQ(gnFilter_AgeDays, 12);

    // An empty box is no number of days: reported, and the age kept.
    age->clear();
    m_screen->zSetCriteria();
    EXPECT_EQ(gnFilter_AgeDays, 12);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{"Age (Days) must be a whole number of days, not \"\""});
}

} // namespace
} // namespace zym::test
