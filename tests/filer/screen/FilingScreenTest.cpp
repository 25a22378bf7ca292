// Tests of the filing screen on the demo office after the agent's run: its opening, the status and direction selectors, the column click, the View menu's lists, record opening, the bold mark, and what the record dialogs change on it.
#include "filer/screen/ImageList.h"
#include "filer/screen/MDIForm1.h"
#include "filer/screen/QtFilerSeams.h"
#include "filer/screen/QtFilingScreenLink.h"
#include "filer/screen/TreeWidgetTree.h"
#include "filer/screen/frmFiler.h"
#include "filer/screen/frmFiler_Filter.h"

#include "filer/lists/EmailListMethods.h"
#include "filer/lists/EmailPreview.h"
#include "filer/lists/RecordDialogs.h"
#include "filer/lists/TreeKeys.h"
#include "filer/records/ui/frmCoCo_Edit.h"
#include "filer/records/ui/frmCompany_Edit.h"
#include "filer/records/ui/frmEmail_Edit.h"
#include "filer/records/ui/frmJob_Edit.h"
#include "filer/options/frmParams_ZymAgent.h"

#include "filer/core/AllocationSave.h"
#include "filer/core/DataFiles.h"
#include "filer/mailstore/AgentControl.h"
#include "filer/core/FilerRecordRoutines.h"
#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"
#include "filer/core/ScreenWork.h"
#include "tests/filer/core/FilerDataFixture.h"
#include "tests/filer/core/RecordingEntryPoints.h"
#include "tests/filer/lists/RecordingDialogs.h"
#include "tests/support/WriteLockHolder.h"
#include "tests/support/XvfbDisplay.h"

#include "common/DocumentFolders.h"
#include "common/FileHelpers.h"
#include "common/KeyHelpers.h"
#include "common/ParamTable.h"
#include "common/SystemHelpers.h"
#include "common/VarsIni.h"
#include "demo/MailMessage.h"
#include "demo/MaildirWriter.h"
#include "platform/mail/ImapEntryId.h"
#include "platform/mail/RawHeaders.h"
#include "platform/process/RecordingDesktopOpener.h"
#include "platform/process/XdgDesktopOpener.h"
#include "platform/secrets/SecretStore.h"
#include "schema/Schema.h"
#include "tests/support/imap/DovecotTestServer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMimeData>
#include <QThread>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QScreen>
#include <QStyle>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>

#include <csignal>
#include <filesystem>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>
#include <stdexcept>

namespace zym::test {
namespace {

// The demo office after the agent's scheduled run (import, then filing of what is ready), and the
// filer started on it with its real windows.
class FilingScreen : public FilerDataFixture {
protected:
    void SetUp() override
    {
        buildDemoOffice();
        if (HasFatalFailure() || IsSkipped())
            return;
        startScreen();
    }

    // The demo office after the agent's run, with the program folder set: everything but the screen.
    void buildDemoOffice()
    {
        FilerDataFixture::SetUp();
        m_seams.emplace();
        m_previousDialogs = RecordDialogs::setCurrent(&m_dialogs);
        m_previousLink = FilingScreenLink::setCurrent(&m_link);
        setFilerCommandLine(QStringLiteral(""));
        resetFilerProgramEnded();
        QApplication::setQuitOnLastWindowClosed(false);

        closeFilerDataFiles();
        const QString root = m_tmp.path() + QStringLiteral("/demo");
        ASSERT_TRUE(demo::buildDemoOffice(root, Get_WindowsUserName(), QDateTime::currentDateTime()));
        m_demo = demo::OfficeLayout::under(root);
        beforeTheFirstRun();
        if (HasFatalFailure() || IsSkipped())
            return;
        runAgent();
        setAppPathOverride(m_demo.filerFolder);
    }
    // What an office sets up on the demo office before the agent's first run.
    virtual void beforeTheFirstRun() {}

    void startScreen()
    {
        Main();
        m_screen = frmFiler::existing();
        ASSERT_NE(m_screen, nullptr);
        m_list = m_screen->ListView1();
        // The main window opens no larger than the offscreen platform's 800 by 600 screen; the
        // tests drive it at its design size, as a larger screen shows it.
        m_openedSize = MDIForm1::existing()->size();
        MDIForm1::existing()->resize(1054, 709);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        delete MDIForm1::existing();
        QApplication::setQuitOnLastWindowClosed(true);
        resetFilerProgramEnded();
        setFilerCommandLine(QString());
        FilingScreenLink::setCurrent(m_previousLink);
        RecordDialogs::setCurrent(m_previousDialogs);
        m_seams.reset();
        FilerDataFixture::TearDown();
    }

    void runAgent() { ASSERT_EQ(agentRun(), 0) << m_agentOutput.toStdString(); }
    // Runs the agent program as the scheduled task does, with that line; its exit status (-1 when it
    // did not end), its error output in m_agentOutput.
    int agentRun(const QString &line = QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1"))
    {
        const QString program = m_demo.agentFolder + QStringLiteral("ZymAgent");
        // A workstation that has run the agent before has its work database, so the run does not
        // wait for a fresh copy of the template to settle.
        const QString work = defaultFileName(DatabaseKind::Work);
        if (!(QFile::exists(program) || QFile::copy(QStringLiteral(ZYM_TEST_AGENT), program)) ||
            !(QFile::exists(m_demo.agentFolder + work) || QFile::copy(m_demo.serverFolder + work, m_demo.agentFolder + work))) {
            ADD_FAILURE() << "the agent program or its work database could not be put in place";
            return -1;
        }
        QProcess agent;
        agent.setProcessEnvironment(unattendedEnvironment(m_tmp.path() + QStringLiteral("/config")));
        agent.setWorkingDirectory(m_demo.agentFolder);
        agent.start(program, {line});
        const bool ended = agent.waitForFinished(120000) && agent.exitStatus() == QProcess::NormalExit;
        m_agentOutput = QString::fromLocal8Bit(agent.readAllStandardError());
        return ended ? agent.exitCode() : -1;
    }
    QString m_agentOutput;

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

    // A click on the arrow beside a node, which opens or closes it.
    void clickArrow(QTreeWidget *tree, QTreeWidgetItem *node)
    {
        tree->scrollToItem(node);
        const QRect row = tree->visualItemRect(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(row.x() - tree->indentation() / 2, row.center().y()));
    }
    QTreeWidgetItem *root(const QString &caption) const
    {
        TreeWidgetTree &tree = m_screen->destinationTree();
        return tree.item(tree.indexOfKey(caption));
    }
    int lineOf(const QString &subject) const
    {
        const int row = static_cast<int>(subjects().indexOf(subject));
        EXPECT_GE(row, 0) << subject.toStdString();
        return row;
    }

    std::optional<QtFilerSeams> m_seams;
    QSize m_openedSize;
    RecordingDialogs m_dialogs;
    QtFilingScreenLink m_link;
    demo::OfficeLayout m_demo;
    frmFiler *m_screen = nullptr;
    QTreeView *m_list = nullptr;

private:
    RecordDialogs *m_previousDialogs = nullptr;
    FilingScreenLink *m_previousLink = nullptr;
};

const QString kRootsOnly = QStringList{
    "By Client/Job | By Client/Job", "  NewClient | <New Client>", "By Job | By Job", "  NewJob | <New Job>",
    "By Job/Discipline | By Job/Discipline", "  NewJob1 | <New Job1>", "By Supplier | By Supplier",
    "  NewSupplier | <New Supplier>", "By Prospect/Contact | By Prospect/Contact", "  NewProspect | <New Prospect>",
    "By Company/Contact | By Company/Contact", "  NewCompany | <New Company>"}.join(QLatin1Char('\n'));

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

    // The destination tree opens with its roots, each holding only its "New" node, all with the
    // folder picture; the favourites wait for a click on an e-mail.
    EXPECT_EQ(dumpTree(m_screen->destinationTree()), kRootsOnly);
    for (int i = 1; i <= m_screen->destinationTree().nodeCount(); ++i) {
        EXPECT_EQ(m_screen->destinationTree().nodeImage(i), QStringLiteral("Folder"));
        EXPECT_FALSE(m_screen->destinationTree().item(i)->icon(0).isNull());
        EXPECT_FALSE(m_screen->destinationTree().item(i)->isExpanded());
    }
    EXPECT_EQ(m_screen->TreeView3()->topLevelItemCount(), 0);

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
    EXPECT_EQ(m_list->model()->columnCount(), 12);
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

// A double click on an e-mail another user deleted after the list was loaded opens no record: one
// box says so, by the subject the list shows.
TEST_F(FilingScreen, ADoubleClickOnAnEmailAnotherUserDeletedOpensNoRecordAndSaysSo)
{
    const QString subject = kNotAllocated.first();
    runIn(m_demo.emailFile(), QStringLiteral("DELETE FROM Email WHERE EmailSubject = ?"), {subject});
    m_dialogs.shown.clear();
    clickLine(lineOf(subject), true);
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_EQ(shown(UiCallKind::Error),
              QStringList{QStringLiteral("\"%1\" was deleted by another user after your list was loaded: its record was not "
                                         "opened.")
                              .arg(subject)});
}

TEST_F(FilingScreen, ACompanySavedFromItsListShowsInTheListAndItsEmailListOpensOnItsFiledMail)
{
    choose("mnuOptCompanyList");
    ASSERT_GE(m_list->model()->rowCount(), 1);
    m_screen->listView1().selectOnly(0);
    gnCurCompanyID = m_list->model()->index(0, 0).data().toInt();
    {
        frmCompany_Edit dialog;
        dialog.show();
        dialog.findChild<QLineEdit *>(QStringLiteral("txtCompanyName"))->setText(QStringLiteral("AAA Renamed Ltd"));
        dialog.cmdSave_Click();
    }
    EXPECT_TRUE(column(1).contains(QStringLiteral("AAA Renamed Ltd")));
    EXPECT_EQ(m_screen->listView1().selectedRow(), -1);

    control<QLineEdit>("txtSearchText")->setText(QStringLiteral("left over"));
    emList_Show_CoJob({}, gnCurCompanyID, 0, 0);
    EXPECT_EQ(gnListMode, 1);
    EXPECT_EQ(m_screen->ListView2()->selectedItems().first()->text(0), QStringLiteral("Filed"));
    EXPECT_TRUE(isBoldEntry(m_screen->ListView2(), 2));
    EXPECT_EQ(control<QLineEdit>("txtAgeDays_Filed")->text(), QStringLiteral("365"));
    EXPECT_TRUE(control<QLineEdit>("txtSearchText")->text().isEmpty());
    EXPECT_EQ(gnFilter_CompanyID, gnCurCompanyID);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreen, TheStartUpsPrimaryGroupCallWorksOutEveryCompanysPrimaryGroup)
{
    const QString main = m_demo.mainFile();
    const QString lost = QStringLiteral("SELECT COUNT(*) FROM Company WHERE GroupID_Primary IS NULL"
                                        " AND CompanyID IN (SELECT CompanyID FROM CompanyGroup)");
    runIn(main, QStringLiteral("UPDATE Company SET GroupID_Primary = NULL"));
    runIn(main, QStringLiteral("UPDATE zmtGroup SET SystemYN = 0"));
    ASSERT_GT(valueIn(main, lost).toInt(), 0);

    // The call the first-run clearing makes, through the routines the program puts in place.
    FilerRecordRoutines::current().Update_PrimaryGroupID(0, 0);

    EXPECT_EQ(valueIn(main, lost).toInt(), 0);
    EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM zmtGroup WHERE SystemYN = 0")).toInt(), 0);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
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

// From 800 by 600 up the whole screen lies in the window: both folder trees with their search
// box and buttons, and every column caption whole; a smaller window scrolls to each control; a
// large one gives the list's room to its last column of free text, the subject.
TEST_F(FilingScreen, TheScreenIsUsableFrom800By600Up)
{
    MDIForm1 *window = MDIForm1::existing();
    // The main window opened no larger than the screen it is on.
    const QSize screenSize = window->screen()->availableGeometry().size();
    EXPECT_LE(m_openedSize.width(), screenSize.width());
    EXPECT_LE(m_openedSize.height(), screenSize.height());
    auto *scroll = control<QScrollArea>("FilerScroll");
    const char *const allocationPanel[] = {"Frame2", "TreeView3", "TreeView2", "txtSearchFoldersText",
                                           "cmdSearchFolders_Apply", "cmdSearchFolders_Cancel", "cmdQuit", "txtSearchText"};
    const auto showAt = [&](int width, int height) {
        window->resize(width, height);
        QTest::qWait(20);
        QApplication::processEvents();
    };
    const auto inWindow = [&](const char *name) {
        auto *widget = control<QWidget>(name);
        const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
        return widget->isVisible() && window->rect().contains(area);
    };
    const auto captionsWhole = [&] {
        QHeaderView *header = m_list->header();
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < header->count(); ++i) {
            const QString caption = m_list->model()->headerData(i, Qt::Horizontal).toString();
            SCOPED_TRACE(caption.toStdString());
            EXPECT_EQ(m_list->model()->headerData(i, Qt::Horizontal, Qt::ToolTipRole).toString(), caption);
            if (caption == QLatin1String("EmailID"))
                continue; // the design hides the id column
            EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(caption) + margins);
        }
    };

    showAt(800, 600);
    for (const char *name : allocationPanel)
        EXPECT_TRUE(inWindow(name)) << name << " at 800x600";
    showAt(640, 480);
    for (const char *name : allocationPanel) {
        scroll->ensureWidgetVisible(control<QWidget>(name), 0, 0);
        QApplication::processEvents();
        EXPECT_TRUE(inWindow(name)) << name << " at 640x480";
    }

    // Not Allocated, and Allocated Not Filed with its more columns: those fill the wide list by
    // themselves, the subject keeping its own width.
    for (const int status : {0, 1}) {
        clickEntry(m_screen->ListView2(), status);
        showAt(800, 600);
        captionsWhole();
        const int subjectAt800 = m_list->header()->sectionSize(3);

        showAt(1600, 1000);
        QHeaderView *header = m_list->header();
        int used = 0;
        for (int i = 0; i < header->count(); ++i)
            used += header->sectionSize(i);
        EXPECT_GE(used, m_list->viewport()->width());
        if (status == 0) {
            EXPECT_GT(header->sectionSize(3), subjectAt800);
            EXPECT_EQ(m_list->horizontalScrollBar()->maximum(), 0);
        }
        captionsWhole();
    }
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

namespace zym::test {
namespace {

// The filing screen on the demo office with the real launcher and agent behind it, started as they
// start from the screen: without a display, so that no box of theirs can keep a test waiting. The
// office files messages into the company folders of its mail store.
class FilingRoad : public FilingScreen {
protected:
    void SetUp() override
    {
        FilingScreen::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_STARTUP), m_demo.startupFolder + QStringLiteral("startup")));
        // The office files messages into the company folders of its mail store.
        runIn(m_demo.mainFile(), QStringLiteral("UPDATE Param SET ParamValue = '-1' WHERE ParamName = 'FileToOutlookPrivateFolderYN'"));
        if (valueIn(m_demo.mainFile(), QStringLiteral("SELECT COUNT(*) FROM Param WHERE ParamName = 'FileToOutlookPrivateFolderYN'")).toInt() == 0) {
            ASSERT_TRUE(demo::OfficeBuilder(m_demo.root).setParam(QStringLiteral("FileToOutlookPrivateFolderYN"), -1).ok());
        }
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            qunsetenv(name);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp.path() + QStringLiteral("/config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_tmp.path() + QStringLiteral("/cache")));
    }
    void TearDown() override
    {
        for (const Saved &saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
        FilingScreen::TearDown();
    }

    QVariantMap emailOf(qint32 emailId) const
    {
        Result<Database> email = Database::open(m_demo.emailFile());
        return email.value().query(QStringLiteral("SELECT * FROM Email WHERE EmailID = ?"), {emailId}).valueOr({}).value(0);
    }
    // Where the message with that unique name lies in the mailbox's store; empty when nowhere.
    QString messageFile(const QString &uniqueName) const
    {
        QDirIterator it(m_demo.mailFolder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (it.fileName().startsWith(uniqueName))
                return path;
        }
        return QString();
    }
    // The user reads the message: its file moves to "cur" with the seen flag, keeping its unique name.
    void readInMailProgram(const QString &uniqueName)
    {
        const QString path = messageFile(uniqueName);
        ASSERT_FALSE(path.isEmpty());
        QDir folder = QFileInfo(path).dir();
        folder.cdUp();
        ASSERT_TRUE(QFile::rename(path, folder.filePath(QStringLiteral("cur/") + uniqueName + QStringLiteral(":2,S"))));
    }
    bool awaitStatus(qint32 emailId, int status) const
    {
        QDeadlineTimer deadline(90000);
        while (!deadline.hasExpired()) {
            if (emailOf(emailId).value(QStringLiteral("FiledStatusID")).toInt() == status)
                return true;
            QThread::msleep(200);
        }
        return false;
    }
    QString agentLog() const
    {
        QFile log(m_demo.logFolder + QStringLiteral("agent/Log2.txt"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // A node of the destination tree, shown on the screen.
    QTreeWidgetItem *shownNode(const QString &key) const
    {
        TreeWidgetTree &tree = m_screen->destinationTree();
        QTreeWidgetItem *node = tree.item(tree.indexOfKey(key));
        EXPECT_NE(node, nullptr) << key.toStdString();
        if (node && node->parent())
            node->parent()->setExpanded(true);
        if (node)
            tree.widget()->scrollToItem(node);
        return node;
    }
    // Drags the selected lines of the list onto the node, as the mouse does: the drag carries what
    // the list gives for its selection, and the drop lands on the node's row.
    void dragSelectionOnto(QTreeWidgetItem *node)
    {
        ASSERT_NE(node, nullptr);
        QTreeWidget *tree = node->treeWidget();
        std::unique_ptr<QMimeData> data(m_list->model()->mimeData(m_list->selectionModel()->selectedIndexes()));
        ASSERT_NE(data, nullptr);
        const QPoint at = tree->visualItemRect(node).center();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        QApplication::processEvents();
    }
    void quickFile(const char *entry)
    {
        for (QAction *item : MDIForm1::existing()->mnuQuickFile()->actions())
            if (item->objectName() == QLatin1String(entry))
                return item->trigger();
        ADD_FAILURE() << "no entry " << entry;
    }
    QString filedPath(qint32 emailId) const
    {
        const QVariantMap row = emailOf(emailId);
        return row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
    }
    qint64 actionCount(qint64 actionId) const
    {
        return valueIn(m_demo.actionFile(), QStringLiteral("SELECT COUNT(*) FROM Action WHERE ActionID = ?"), {actionId}).toLongLong();
    }

    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> m_saved;
};

// An enquiry from a stranger, dragged onto a client and filed with File-It, goes through the real
// launcher and agent into the client's folder, its message into the client's store folder, with an
// action. Unfiled, it is back in the holding area without its action; unallocated and dragged
// onto another client, File-It files it anew into that client's folders.
TEST_F(FilingRoad, AnEmailDraggedOntoAClientIsFiledThenUnfiledAndFiledAnewIntoItsNewFolder)
{
    const QString subject = QStringLiteral("Enquiry: Level 3 survey before purchase");
    const qint32 email = valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = ?"), {subject}).toInt();
    ASSERT_NE(email, 0);
    const QString uniqueName = emailOf(email).value(QStringLiteral("OutlookMsgUniqueID")).toString();
    readInMailProgram(uniqueName);
    const QString held = filedPath(email);
    ASSERT_TRUE(QFile::exists(held));

    clickArrow(m_screen->TreeView2(), root(QStringLiteral("By Client/Job")));
    clickLine(lineOf(subject));
    dragSelectionOnto(shownNode(QStringLiteral("Com1@1")));
    EXPECT_FALSE(subjects().contains(subject));
    EXPECT_NE(m_screen->destinationTree().indexOfKey(QStringLiteral("Ema%1").arg(email)), 0);

    const auto fileIt = [&] {
        clickEntry(m_screen->ListView2(), 1); // Allocated Not Filed
        clickLine(lineOf(subject));
        m_ui.queueConfirm(true);
        quickFile("mnuoptQuickFile_File");
        EXPECT_FALSE(subjects().contains(subject));
        return awaitStatus(email, 2);
    };
    ASSERT_TRUE(fileIt()) << agentLog().toStdString() << everythingShown().toStdString();
    const QString northgate = filedPath(email);
    EXPECT_TRUE(northgate.startsWith(m_demo.documentsFolder + QStringLiteral("Companies/Northgate"))) << northgate.toStdString();
    EXPECT_TRUE(QFile::exists(northgate));
    EXPECT_FALSE(QFile::exists(held));
    EXPECT_TRUE(messageFile(uniqueName).contains(QStringLiteral("/Northgate"))) << messageFile(uniqueName).toStdString();
    const qint64 firstAction = emailOf(email).value(QStringLiteral("ActionID")).toLongLong();
    EXPECT_EQ(actionCount(firstAction), 1);

    // Unfile from the Filed list.
    clickEntry(m_screen->ListView2(), 2);
    clickLine(lineOf(subject));
    m_ui.queueConfirm(true);
    control<QPushButton>("cmdUnFile")->click();
    EXPECT_FALSE(subjects().contains(subject));
    const QVariantMap unfiled = emailOf(email);
    EXPECT_EQ(unfiled.value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_TRUE(unfiled.value(QStringLiteral("ActionID")).isNull());
    EXPECT_EQ(actionCount(firstAction), 0);
    EXPECT_FALSE(QFile::exists(northgate));
    EXPECT_TRUE(QFile::exists(filedPath(email)));
    EXPECT_EQ(unfiled.value(QStringLiteral("EmailDocPath")).toString(), held.left(held.lastIndexOf(QLatin1Char('/')) + 1));

    // Back to Not Allocated, onto another client, and File-It again.
    clickEntry(m_screen->ListView2(), 1);
    clickLine(lineOf(subject));
    m_ui.queueConfirm(true);
    quickFile("mnuoptQuickFile_UnAllocate");
    clickEntry(m_screen->ListView2(), 0);
    clickLine(lineOf(subject));
    dragSelectionOnto(shownNode(QStringLiteral("Com2@1")));
    ASSERT_TRUE(fileIt()) << agentLog().toStdString() << everythingShown().toStdString();
    const QString brightwater = filedPath(email);
    EXPECT_TRUE(brightwater.startsWith(m_demo.documentsFolder + QStringLiteral("Companies/Brightwater"))) << brightwater.toStdString();
    EXPECT_TRUE(QFile::exists(brightwater));
    EXPECT_FALSE(QFile::exists(northgate));
    EXPECT_TRUE(messageFile(uniqueName).contains(QStringLiteral("/Brightwater"))) << messageFile(uniqueName).toStdString();
    const qint64 secondAction = emailOf(email).value(QStringLiteral("ActionID")).toLongLong();
    EXPECT_NE(secondAction, 0);
    EXPECT_NE(secondAction, firstAction);
    EXPECT_EQ(actionCount(secondAction), 1);
}

// The node an allocation adds under its folder stands for an e-mail waiting to be filed: once the
// agent has filed the e-mail, by File-It or by File-All, its node leaves the folder tree (junk, which
// filing takes out of the e-mail file, leaves the favourites), while an e-mail the run left unfiled
// keeps its node.
TEST_F(FilingRoad, AFiledEmailLeavesTheFolderTreeAndAnUnfiledOneStaysThere)
{
    const QStringList subjects = {QStringLiteral("Enquiry: Level 3 survey before purchase"),
                                  QStringLiteral("Office closure over Christmas")};
    QList<qint32> emails;
    for (const QString &subject : subjects) {
        emails << valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = ?"), {subject}).toInt();
        ASSERT_NE(emails.last(), 0);
    }
    const auto nodeOf = [&](qint32 email) {
        return m_screen->destinationTree().indexOfKey(QStringLiteral("Ema%1").arg(email));
    };
    clickArrow(m_screen->TreeView2(), root(QStringLiteral("By Client/Job")));
    for (const QString &subject : subjects) {
        clickLine(lineOf(subject));
        dragSelectionOnto(shownNode(QStringLiteral("Com1@1")));
    }
    ASSERT_NE(nodeOf(emails.at(0)), 0);
    ASSERT_NE(nodeOf(emails.at(1)), 0);
    const QString junkSubject = QStringLiteral("Your December CPD webinar invitation");
    const qint32 junk = valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = ?"), {junkSubject}).toInt();
    ASSERT_NE(junk, 0);
    clickLine(lineOf(junkSubject));
    quickFile("mnuoptQuickFile_Junk");
    const QString junkKey = QStringLiteral("Ema%1").arg(junk);
    ASSERT_NE(m_screen->favouritesTree().indexOfKey(junkKey), 0) << dumpTree(m_screen->favouritesTree()).toStdString();
    readInMailProgram(emailOf(junk).value(QStringLiteral("OutlookMsgUniqueID")).toString());

    // File-It on the read enquiry: it is filed and its node goes; the other, not filed, keeps its own.
    readInMailProgram(emailOf(emails.at(0)).value(QStringLiteral("OutlookMsgUniqueID")).toString());
    clickEntry(m_screen->ListView2(), 1); // Allocated Not Filed
    clickLine(lineOf(subjects.at(0)));
    m_ui.queueConfirm(true);
    quickFile("mnuoptQuickFile_File");
    ASSERT_EQ(emailOf(emails.at(0)).value(QStringLiteral("FiledStatusID")).toInt(), 2) << agentLog().toStdString();
    EXPECT_EQ(nodeOf(emails.at(0)), 0) << dumpTree(m_screen->destinationTree()).toStdString();
    EXPECT_NE(nodeOf(emails.at(1)), 0);

    // File-All while the other is unread leaves it and its node; read, File-All files it and its node goes.
    m_ui.queueConfirm(true);
    control<QPushButton>("cmdFileAll")->click();
    ASSERT_EQ(emailOf(emails.at(1)).value(QStringLiteral("FiledStatusID")).toInt(), 1) << agentLog().toStdString();
    EXPECT_NE(nodeOf(emails.at(1)), 0);
    readInMailProgram(emailOf(emails.at(1)).value(QStringLiteral("OutlookMsgUniqueID")).toString());
    m_ui.queueConfirm(true);
    control<QPushButton>("cmdFileAll")->click();
    ASSERT_EQ(emailOf(emails.at(1)).value(QStringLiteral("FiledStatusID")).toInt(), 2) << agentLog().toStdString();
    EXPECT_EQ(nodeOf(emails.at(1)), 0) << dumpTree(m_screen->destinationTree()).toStdString();
    EXPECT_TRUE(emailOf(junk).isEmpty());
    EXPECT_EQ(m_screen->favouritesTree().indexOfKey(junkKey), 0) << dumpTree(m_screen->favouritesTree()).toStdString();
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zym::test

namespace zym::test {
namespace {

// Each root, opened by a click on its arrow, selects itself, takes its grouping as the tree's mode
// and builds that grouping from the office's CRM once.
TEST_F(FilingScreen, ExpandingARootBuildsItsGroupingOnce)
{
    struct Case {
        const char *root;
        qint32 mode;
        QStringList branch;
    };
    const Case cases[] = {
        {"By Client/Job", 1,
         {"By Client/Job | By Client/Job", "  NewClient | <New Client>", "  Com2@1 | Brightwater Housing Association",
          "    Com2NewJob@1 | <New Job>", "    Job02@1 |  J1002", "  Com1@1 | Northgate Developments Ltd",
          "    Com1NewJob@1 | <New Job>", "    Job01@1 |  J1001", "    Job03@1 |  J1003"}},
        {"By Job", 2,
         {"By Job | By Job", "  NewJob | <New Job>", "  Job21@2 | J1001 - Northgate Phase 2 condition survey",
          "  Job22@2 | J1002 - Brightwater estate stock survey", "  Job23@2 | J1003 - Northgate Mill Lane party wall"}},
        {"By Job/Discipline", 6,
         {"By Job/Discipline | By Job/Discipline", "  NewJob1 | <New Job1>",
          "  Job11@6 | J1001 - Northgate Phase 2 condition survey", "    Stg2:1@6 |  ADM", "    Stg1:1@6 |  SUR",
          "  Job12@6 | J1002 - Brightwater estate stock survey", "    Stg2:2@6 |  ADM", "    Stg1:2@6 |  SUR",
          "  Job13@6 | J1003 - Northgate Mill Lane party wall", "    Stg2:3@6 |  ADM", "    Stg1:3@6 |  SUR"}},
        {"By Supplier", 3,
         {"By Supplier | By Supplier", "  NewSupplier | <New Supplier>", "  Com4@3 | Millbrook Timber Supplies"}},
        // The office has no prospect: the root keeps its "New" node alone.
        {"By Prospect/Contact", 5, {"By Prospect/Contact | By Prospect/Contact", "  NewProspect | <New Prospect>"}},
        {"By Company/Contact", 7,
         {"By Company/Contact | By Company/Contact", "  NewCompany | <New Company>",
          "  CoCoCo2@7 | Brightwater Housing Association", "    CoCoCo3:2@7 |  priya.nair@brightwater.example",
          "  CoCoCo3@7 | Kestrel Structural Engineers", "    CoCoCo4:3@7 |  jan.kowalski@kestrel-eng.example",
          "  CoCoCo4@7 | Millbrook Timber Supplies", "    CoCoCo5:4@7 |  accounts@millbrook-timber.example",
          "  CoCoCo1@7 | Northgate Developments Ltd", "    CoCoCo1:1@7 |  sarah.okafor@northgate-dev.example",
          "    CoCoCo2:1@7 |  tom.reilly@northgate-dev.example"}},
    };
    QTreeWidget *tree = m_screen->TreeView2();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.root);
        const QString caption = QString::fromLatin1(c.root);
        clickArrow(tree, root(caption));
        EXPECT_TRUE(root(caption)->isExpanded());
        EXPECT_EQ(tree->currentItem(), root(caption));
        EXPECT_EQ(gnTreeMode, c.mode);
        EXPECT_EQ(dumpTree(m_screen->destinationTree(), caption), c.branch.join(QLatin1Char('\n')));
    }

    // The widest folder name is shown whole, however narrow the tree: the tree scrolls sideways.
    QApplication::processEvents();
    EXPECT_GE(tree->header()->sectionSize(0),
              2 * tree->indentation() + tree->fontMetrics().horizontalAdvance(QStringLiteral("J1001 - Northgate Phase 2 condition survey")));

    // Built once: closing and opening a grouping again does not read the CRM again.
    ASSERT_TRUE(TempDB()->execute(QStringLiteral("UPDATE crm.Job SET JobStatusID = 3 WHERE JobNo = 'J1001'")));
    clickArrow(tree, root(QStringLiteral("By Job")));
    EXPECT_FALSE(root(QStringLiteral("By Job"))->isExpanded());
    clickArrow(tree, root(QStringLiteral("By Job")));
    EXPECT_TRUE(root(QStringLiteral("By Job"))->isExpanded());
    EXPECT_EQ(gnTreeMode, 2);
    EXPECT_NE(m_screen->destinationTree().indexOfKey(QStringLiteral("Job21@2")), 0);

    // A folder below a root is only selected.
    QTreeWidgetItem *northgate = m_screen->destinationTree().item(m_screen->destinationTree().indexOfKey(QStringLiteral("Com1@1")));
    clickArrow(tree, northgate);
    EXPECT_EQ(tree->currentItem(), northgate);
    EXPECT_EQ(gnTreeMode, 2);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// The grouping built on expansion is filtered by the folder search box, its text taken literally.
TEST_F(FilingScreen, TheFolderSearchBoxFiltersTheGroupingBuiltOnExpansion)
{
    struct Case {
        const char *search;
        const char *root;
        QStringList keys;
    };
    const Case cases[] = {
        {"mill", "By Job", {"NewJob", "Job23@2"}},
        {"MILL", "By Supplier", {"NewSupplier", "Com4@3"}},
        {"millbrook-timber", "By Company/Contact", {"NewCompany", "CoCoCo4@7", "CoCoCo5:4@7"}},
        {"O'Reilly", "By Client/Job", {"NewClient"}},
        {"%", "By Job/Discipline", {"NewJob1"}},
    };
    QTreeWidget *tree = m_screen->TreeView2();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        const QString caption = QString::fromLatin1(c.root);
        control<QLineEdit>("txtSearchFoldersText")->setText(QString::fromUtf8(c.search));
        clickArrow(tree, root(caption));
        QStringList keys;
        for (const QString &line : dumpTree(m_screen->destinationTree(), caption).split(QLatin1Char('\n')).mid(1))
            keys << line.trimmed().section(QStringLiteral(" | "), 0, 0);
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(control<QLineEdit>("txtSearchFoldersText")->text(), QString::fromUtf8(c.search));
    }
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// A click on one e-mail of the Not Allocated or Filed list makes its contact the screen's contact
// and shows that contact's favourite folders; the Allocated Not Filed list leaves them.
TEST_F(FilingScreen, ClickingAnEmailShowsItsContactsFavourites)
{
    // Without a job's disciplines under it.
    runIn(m_demo.mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = 'ActivateStaffGroupYN'"));
    ASSERT_TRUE(demo::OfficeBuilder(m_demo.root).setParam(QStringLiteral("ActivateStaffGroupYN"), 0).ok());
    const auto contactOf = [this](const char *address) {
        return valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyContactID FROM CompanyContact WHERE Email = ?"),
                       {QString::fromLatin1(address)})
            .toInt();
    };
    // Priya Nair's e-mails were filed to her company; an earlier allocation to her company's job
    // stands in the favourites too.
    ASSERT_TRUE(TempDB()->execute(QStringLiteral("INSERT INTO yyEmailFolder (CompanyContactID, CompanyID, CompanyName, "
                                                 "JobID, JobNo, JobName) SELECT ?, Job.CompanyID, Company.CompanyName, "
                                                 "Job.JobID, Job.JobNo, Job.JobName FROM crm.Job AS Job JOIN crm.Company "
                                                 "AS Company ON Company.CompanyID = Job.CompanyID WHERE Job.JobNo = 'J1002'"),
                                  {contactOf("priya.nair@brightwater.example")}));
    const QString junkAndPersonal = QStringLiteral("jun | Junk\nPer | Personal");
    struct Case {
        int status; // the entry of the status selector
        const char *subject;
        qint32 contact;
        QString favourites;
    };
    const Case cases[] = {
        {2, "Invoice INV-20931", contactOf("accounts@millbrook-timber.example"),
         junkAndPersonal + QStringLiteral("\nCom4 | Millbrook Timber Supplies")},
        {2, "Re: Stock survey - block list and plans", contactOf("priya.nair@brightwater.example"),
         junkAndPersonal + QStringLiteral("\nCom2 | Brightwater Housing Association\nJob02 |  J1002")},
        // Allocated Not Filed: the contact and the favourites stay those of the last click.
        {1, "Re: Phase 2 survey - access arrangements", contactOf("priya.nair@brightwater.example"),
         junkAndPersonal + QStringLiteral("\nCom2 | Brightwater Housing Association\nJob02 |  J1002")},
        {0, "Office closure over Christmas", 0, junkAndPersonal},
    };
    ASSERT_NE(contactOf("accounts@millbrook-timber.example"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject);
        clickEntry(m_screen->ListView2(), c.status);
        clickLine(lineOf(QString::fromUtf8(c.subject)));
        EXPECT_EQ(gnCurCompanyContactID, c.contact);
        EXPECT_EQ(dumpTree(m_screen->favouritesTree()), c.favourites);
    }
    EXPECT_EQ(m_screen->favouritesTree().nodeImage(1), QStringLiteral("Folder"));

    // With two lines selected there is no one contact: the favourites stay.
    clickEntry(m_screen->ListView2(), 2);
    clickLine(lineOf(QStringLiteral("Invoice INV-20931")));
    const QPoint second = m_list->visualRect(m_list->model()->index(lineOf(QStringLiteral("Crack monitoring results - Linden House")), 2)).center();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier, second);
    EXPECT_EQ(gnCurCompanyContactID, contactOf("accounts@millbrook-timber.example"));
    EXPECT_EQ(dumpTree(m_screen->favouritesTree()), junkAndPersonal + QStringLiteral("\nCom4 | Millbrook Timber Supplies"));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// While this user's list showed them, the agent filed some of the e-mails the user now unallocates
// all at once: those are refused, each for its reason, in one box after the last e-mail (not one
// box for each, which a selection of a thousand would turn into a thousand clicks); the others are
// unallocated.
TEST_F(FilingScreen, TheRefusalsOfAnActionOnASelectionAreSaidInOneBox)
{
    runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyContactID = 1, CompanyID_TEMP = 1 "
                                             "WHERE FiledStatusID = 3"));
    clickEntry(m_screen->ListView2(), 1);
    control<QPushButton>("cmdRefresh")->click();
    const QStringList listed = subjects();
    ASSERT_GE(listed.size(), 4);
    const QStringList filedMeanwhile = listed.mid(0, 3);
    for (const QString &subject : filedMeanwhile)
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailSubject = ?"), {subject});
    clickLine(0);
    QTest::keyClick(m_list, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(m_list->selectionModel()->selectedRows().size(), listed.size());

    m_ui.queueConfirm(true);
    control<QPushButton>("cmdUnAllocate")->click();

    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1String("\n---\n")).toStdString();
    for (const QString &subject : filedMeanwhile)
        EXPECT_TRUE(errors.first().contains(QLatin1Char('"') + subject + QStringLiteral("\" is filed"))) << errors.first().toStdString();
    for (const QString &subject : listed.mid(3)) {
        EXPECT_EQ(valueIn(m_demo.emailFile(), QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = ?"),
                          {subject}),
                  QVariant(3))
            << subject.toStdString();
    }
    EXPECT_EQ(sorted(subjects()), sorted(filedMeanwhile));
}

TEST_F(FilingScreen, AnEmailSavedInItsDialogShowsInTheListAndADeletedOneLeavesIt)
{
    const QString subject = kNotAllocated.first();
    const qint32 id = m_list->model()->index(lineOf(subject), 0).data().toInt();
    ASSERT_NE(id, 0);
    const int lines = m_list->model()->rowCount();
    gnCurEmailID = id;
    {
        frmEmail_Edit dialog;
        dialog.show();
        dialog.findChild<QLineEdit *>(QStringLiteral("txtEmailSubject"))->setText(QStringLiteral("Office closure, revised"));
        dialog.cmdSave_Click();
    }
    EXPECT_TRUE(subjects().contains(QStringLiteral("Office closure, revised")));
    EXPECT_FALSE(subjects().contains(subject));
    EXPECT_EQ(m_list->model()->rowCount(), lines);

    gnCurEmailID = id;
    {
        frmEmail_Edit dialog;
        dialog.show();
        m_ui.queueConfirm(true);
        dialog.findChild<QPushButton *>(QStringLiteral("cmdDelete"))->click();
        // The line goes at once, before the list is shown again.
        EXPECT_EQ(m_list->model()->rowCount(), lines - 1);
    }
    EXPECT_EQ(m_list->model()->rowCount(), lines - 1);
    EXPECT_FALSE(subjects().contains(QStringLiteral("Office closure, revised")));
    EXPECT_EQ(TempDB()->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyEmail_List WHERE EmailID = ?"), {id}).value().toInt(), 0);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("*** Email deleted ***")});
}

// The ways a user ends the filer: the filing screen's QUIT button, the main window's close box, and
// the Quit menu answered Yes.
enum class QuitBy { Button, ClosingTheWindow, Menu };

class QuitWithRecordDialogsOpen : public FilingScreen, public ::testing::WithParamInterface<QuitBy> {
protected:
    // Ends the filer the way the case names, and lets the windows closed go.
    void quit()
    {
        switch (GetParam()) {
        case QuitBy::Button:
            control<QAbstractButton>("cmdQuit")->click();
            break;
        case QuitBy::ClosingTheWindow:
            MDIForm1::existing()->close();
            break;
        case QuitBy::Menu:
            m_ui.queueConfirm(true);
            MDIForm1::existing()->mnuQuit()->trigger();
            break;
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// A record dialog saves what the user changed when it is closed any way but Cancel; ending the filer
// while one is open closes it that way before the data files close, so nothing typed is lost. The
// e-mail dialog and the contact dialog its Edit button opens beside it are both open here.
TEST_P(QuitWithRecordDialogsOpen, WhatTheUserChangedInTheOpenDialogsIsSaved)
{
    const qint32 emailId = m_list->model()->index(lineOf(kNotAllocated.first()), 0).data().toInt();
    ASSERT_NE(emailId, 0);
    const qint32 contactId =
        valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyContactID FROM CompanyContact ORDER BY CompanyContactID LIMIT 1"))
            .toInt();
    ASSERT_NE(contactId, 0);

    gnCurEmailID = emailId;
    QPointer<frmEmail_Edit> email = frmEmail_Edit::showOpen(MDIForm1::existing());
    email->findChild<QLineEdit *>(QStringLiteral("txtEmailSubject"))->setText(QStringLiteral("Office closure, revised"));
    gnCurCompanyContactID = contactId;
    QPointer<frmCoCo_Edit> contact = new frmCoCo_Edit(MDIForm1::existing());
    contact->setAttribute(Qt::WA_DeleteOnClose);
    contact->show();
    contact->findChild<QLineEdit *>(QStringLiteral("txtLastName"))->setText(QStringLiteral("Renamed"));

    quit();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_TRUE(email.isNull());
    EXPECT_TRUE(contact.isNull());
    EXPECT_EQ(valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailSubject FROM Email WHERE EmailID = ?"), {emailId}).toString(),
              QStringLiteral("Office closure, revised"));
    EXPECT_EQ(valueIn(m_demo.mainFile(), QStringLiteral("SELECT LastName FROM CompanyContact WHERE CompanyContactID = ?"),
                      {contactId})
                  .toString(),
              QStringLiteral("Renamed"));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// A quit whose record dialog cannot save (another user changed the same field meanwhile) does not
// throw the user's edit away: the filer keeps running with the dialog open and the edit in it, and
// says so; once the user has decided there, the next quit ends the filer.
TEST_P(QuitWithRecordDialogsOpen, AnEditThatCannotBeSavedKeepsTheFilerRunningWithTheDialogOpen)
{
    const qint32 emailId = m_list->model()->index(lineOf(kNotAllocated.first()), 0).data().toInt();
    ASSERT_NE(emailId, 0);
    gnCurEmailID = emailId;
    QPointer<frmEmail_Edit> email = frmEmail_Edit::showOpen(MDIForm1::existing());
    QLineEdit *subject = email->findChild<QLineEdit *>(QStringLiteral("txtEmailSubject"));
    subject->setText(QStringLiteral("Office closure, revised"));
    runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailSubject = 'Office closure, theirs' WHERE EmailID = ?"),
          {emailId});

    quit();

    EXPECT_FALSE(filerProgramEnded());
    ASSERT_FALSE(email.isNull());
    EXPECT_TRUE(email->isVisible());
    EXPECT_EQ(subject->text(), QStringLiteral("Office closure, revised"));
    EXPECT_TRUE(MDIForm1::existing()->isVisible());
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 2) << errors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("now \"Office closure, theirs\""))) << errors.at(0).toStdString();
    EXPECT_TRUE(errors.at(1).contains(QStringLiteral("did not quit"))) << errors.at(1).toStdString();
    EXPECT_EQ(valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailSubject FROM Email WHERE EmailID = ?"), {emailId}).toString(),
              QStringLiteral("Office closure, theirs"));

    email->cmdCancel_Click();
    quit();
    EXPECT_TRUE(filerProgramEnded());
}

INSTANTIATE_TEST_SUITE_P(EveryWayOfQuitting, QuitWithRecordDialogsOpen,
                         ::testing::Values(QuitBy::Button, QuitBy::ClosingTheWindow, QuitBy::Menu),
                         [](const ::testing::TestParamInfo<QuitBy> &quit) {
                             switch (quit.param) {
                             case QuitBy::Button:
                                 return std::string("ByTheQuitButton");
                             case QuitBy::ClosingTheWindow:
                                 return std::string("ByClosingTheMainWindow");
                             case QuitBy::Menu:
                                 return std::string("ByTheQuitMenu");
                             }
                             return std::string();
                         });

} // namespace
} // namespace zym::test

namespace zym::test {
namespace {

// The filing screen's own actions: preview, message opening, searches, folder-edit mode, the
// filter dialog, the refresh timer, and the hand-overs to the agent through the real launcher.
class FilingScreenActions : public FilingScreen {
protected:
    void SetUp() override
    {
        FilingScreen::SetUp();
        m_previousOpener = DesktopOpener::setCurrent(&m_opener);
    }
    void TearDown() override
    {
        DesktopOpener::setCurrent(m_previousOpener);
        FilingScreen::TearDown();
    }

    // A new message from name with subject, imported by the agent and previewed: row is its line.
    void showNewMessage(const QString &name, const QString &subject, const QString &body, int &row)
    {
        demo::MailMessage message;
        message.from(name, QStringLiteral("mallory@example.net"))
            .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex.morgan@example.com"))
            .subject(subject)
            .date(QDateTime::currentDateTime().addSecs(-60))
            .body(body);
        ASSERT_TRUE(demo::OfficeBuilder(m_tmp.path() + QStringLiteral("/demo"))
                        .deliver(QStringLiteral("alex.morgan"), QStringLiteral("Inbox"), message, false));
        runAgent();
        control<QAbstractButton>("cmdRefresh")->click();
        row = lineOf(subject);
        ASSERT_GE(row, 0);
        clickLine(row);
    }

    qint32 emailIdOf(int row) const { return m_list->model()->index(row, 0).data().toInt(); }
    QStringList errors() const { return shown(UiCallKind::Error); }
    QString confirmed() const
    {
        const std::vector<UiCall> asked = m_ui.callsOf(UiCallKind::Confirm);
        return asked.empty() ? QString() : asked.back().text;
    }
    // Ticks the refresh timer as often as it takes to make a rebuild due (the demo's interval is
    // the default, 30 minutes).
    void tickUntilDue()
    {
        for (int tick = 0; tick <= m_screen->refreshCount().intervalMins; ++tick)
            m_screen->zTimer_Execute();
    }
    QVariant emailValue(const QString &sql, const QVariantList &binds = {}) const
    {
        return valueIn(m_demo.emailFile(), sql, binds);
    }
    void runOnEmails(const QString &sql, const QVariantList &binds = {}) const
    {
        runIn(m_demo.emailFile(), sql, binds);
    }
    // Runs the event loop until the e-mail data file answers the query with the value, or a
    // minute and a half has passed.
    bool awaitEmails(const QString &sql, const QVariant &value) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 90000) {
            if (emailValue(sql) == value)
                return true;
            QTest::qWait(200);
        }
        return false;
    }

    RecordingDesktopOpener m_opener;

private:
    DesktopOpener *m_previousOpener = nullptr;
};

// The launcher beside the agent, started by the screen as the user would; the agent runs without a
// display, so no box of its own can wait for an answer.
class FilingScreenWithTheAgent : public FilingScreenActions {
protected:
    void SetUp() override
    {
        FilingScreenActions::SetUp();
        if (HasFatalFailure())
            return;
        const QString launcher = m_demo.startupFolder + QStringLiteral("startup");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_STARTUP), launcher));
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            m_savedEnvironment.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            qunsetenv(name);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp.path() + QStringLiteral("/config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_tmp.path() + QStringLiteral("/cache")));
    }
    void TearDown() override
    {
        for (const auto &[name, value, set] : m_savedEnvironment) {
            if (set)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        FilingScreenActions::TearDown();
    }

    // Calls act once, when the status line shows the import under way: the agent has been started
    // and the screen is about to wait for it. Taken from the status call itself, so that a run
    // that ends quickly on a busy machine still meets the act while it is under way.
    void whileImporting(std::function<void()> act)
    {
        m_ui.setStatusShown([act = std::move(act), done = false](const QString &text) mutable {
            if (done || text != QStringLiteral("Importing..."))
                return;
            done = true;
            act();
        });
    }

private:
    struct Saved {
        const char *name;
        QByteArray value;
        bool set;
    };
    QList<Saved> m_savedEnvironment;
};

TEST_F(FilingScreenActions, ClickingAnEmailPreviewsItsTextDateAndContact)
{
    clickLine(1);
    const qint32 second = emailIdOf(1);
    EXPECT_EQ(m_screen->txtPreviewPane()->toPlainText(), QString(previewBodyText(second)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_FALSE(m_screen->txtPreviewPane()->toPlainText().isEmpty());
    EXPECT_EQ(text("lblEmailDate"), column(4).at(1));
    EXPECT_EQ(text("lblContactEmail"), column(2).at(1));

    // Several lines of the Not Allocated list have no one e-mail to show.
    const QPoint at = m_list->visualRect(m_list->model()->index(2, 2)).center();
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
    EXPECT_EQ(text("lblEmailDate"), column(4).at(1));

    // The Allocated Not Filed list previews the clicked line, the favourites staying as they are.
    clickEntry(m_screen->ListView2(), 1);
    const int favourites = m_screen->TreeView3()->topLevelItemCount();
    clickLine(0);
    EXPECT_EQ(text("lblEmailDate"), column(4).at(0));
    EXPECT_EQ(text("lblContactEmail"), column(2).at(0));
    EXPECT_EQ(m_screen->TreeView3()->topLevelItemCount(), favourites);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreenActions, LoadOpensTheSavedMessageOnlyFromItsOwnFolders)
{
    clickEntry(m_screen->ListView2(), 2); // Filed: their messages lie in the document folders
    clickLine(0);
    const qint32 email = emailIdOf(0);
    const QString saved = emailMessageFile(email);
    ASSERT_TRUE(QFile::exists(saved)) << saved.toStdString();

    control<QAbstractButton>("cmdLoadMessage")->click();
    EXPECT_EQ(m_opener.opened(), QStringList{saved});
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(m_ui.statusVisible());

    // The row is read when Load is clicked; a file elsewhere on the disk is not opened, and a row
    // without a location says so.
    const QString elsewhere = m_tmp.path() + QStringLiteral("/elsewhere.eml");
    ASSERT_TRUE(QFile::copy(saved, elsewhere));
    // A link planted in the holding area leads to the file elsewhere.
    const QString planted = emGetf_DocPathHoldingArea() + QStringLiteral("planted.eml");
    ASSERT_TRUE(QFile::link(elsewhere, planted));
    const std::pair<QString, QString> rows[] = {
        {elsewhere, elsewhere + QStringLiteral(" lies outside the holding area and the document folders; it is not opened.")},
        {planted, planted + QStringLiteral(" lies outside the holding area and the document folders; it is not opened.")},
        {QString(), QStringLiteral(" does not Exist or is already open!")}};
    for (const auto &[path, error] : rows) {
        m_opener.clear();
        m_ui.reset();
        runOnEmails(QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
                    {QFileInfo(path).path().isEmpty() || path.isEmpty() ? QString() : QFileInfo(path).path() + QLatin1Char('/'),
                     QFileInfo(path).fileName(), email});
        control<QAbstractButton>("cmdLoadMessage")->click();
        EXPECT_TRUE(m_opener.opened().isEmpty());
        EXPECT_EQ(errors(), QStringList{error});
        EXPECT_FALSE(m_ui.statusVisible());
    }

    m_ui.reset();
    m_list->selectionModel()->clear();
    control<QAbstractButton>("cmdLoadMessage")->click();
    EXPECT_EQ(errors(), QStringList{QStringLiteral("No Item selected in Source List!")});
}

// The desktop's opener finds no program for ".eml" files after Load has started it: the user is
// told in a box.
TEST_F(FilingScreenActions, LoadSaysInABoxWhenTheDesktopHasNoProgramForTheMessageFile)
{
    clickEntry(m_screen->ListView2(), 2);
    clickLine(0);
    const QString saved = emailMessageFile(emailIdOf(0));
    const QString program = m_tmp.write(QStringLiteral("bin/xdg-open"),
                                        "#!/bin/sh\necho \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    XdgDesktopOpener desktop(program);
    DesktopOpener::setCurrent(&desktop);

    control<QAbstractButton>("cmdLoadMessage")->click();
    QDeadlineTimer deadline(60000);
    while (errors().isEmpty() && !deadline.hasExpired())
        QTest::qWait(50);
    DesktopOpener::setCurrent(&m_opener);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("\"%1\" could not be opened: xdg-open: no method available for opening '%1'")
                                        .arg(saved)});
    EXPECT_FALSE(m_ui.statusVisible());
}

// An error raised while the message is opened is reported as Load's own, and the status line
// still closes.
TEST_F(FilingScreenActions, AnErrorWhileTheMessageOpensIsReportedAsLoadsOwn)
{
    struct BrokenOpener : DesktopOpener {
        Status open(const QString &) override { throw std::runtime_error("no program opens it"); }
    } broken;
    DesktopOpener::setCurrent(&broken);
    clickEntry(m_screen->ListView2(), 2);
    clickLine(0);
    control<QAbstractButton>("cmdLoadMessage")->click();
    DesktopOpener::setCurrent(&m_opener);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("Fn: zLoadMessage() no program opens it")});
    EXPECT_FALSE(m_ui.statusVisible());
}

TEST_F(FilingScreenActions, TheListSearchAppliesOnEnterAndItsCancelClearsTheTextAndTheFilters)
{
    QLineEdit *search = control<QLineEdit>("txtSearchText");
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("chantier"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(search->text(), QStringLiteral("chantier"));
    EXPECT_EQ(subjects(), QStringList{"Réunion de chantier – façade nord"});

    gnFilter_CompanyID = 3;
    gnFilter_JobID = 4;
    control<QAbstractButton>("cmdSearch_Cancel")->click();
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(gnFilter_CompanyID, 0);
    EXPECT_EQ(gnFilter_JobID, 0);
    EXPECT_EQ(subjects(), kNotAllocated);

    // A record list is searched by its own loader.
    choose("mnuOptCompanyList");
    const int companies = m_list->model()->rowCount();
    search->setText(QStringLiteral("no such company"));
    control<QAbstractButton>("cmdSearch_Apply")->click();
    EXPECT_EQ(m_list->model()->rowCount(), 0);
    search->clear();
    control<QAbstractButton>("cmdSearch_Apply")->click();
    EXPECT_EQ(m_list->model()->rowCount(), companies);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreenActions, TheFolderSearchRebuildsTheTreeAndOpensTheGroupingInUse)
{
    QLineEdit *folders = m_screen->txtSearchFoldersText();
    control<QAbstractButton>("cmdSearchFolders_Cancel")->click();
    EXPECT_EQ(gnTreeMode, 0);
    EXPECT_EQ(dumpTree(m_screen->destinationTree()), kRootsOnly);

    // With no grouping in use the roots come back closed, all but "By Company/Contact".
    folders->setText(QStringLiteral("Northgate"));
    QTest::keyClick(folders, Qt::Key_Return);
    EXPECT_EQ(folders->text(), QStringLiteral("Northgate"));
    EXPECT_EQ(dumpTree(m_screen->destinationTree()), kRootsOnly);
    for (const char *caption : {"By Client/Job", "By Job", "By Job/Discipline", "By Supplier", "By Prospect/Contact"})
        EXPECT_FALSE(root(QLatin1String(caption))->isExpanded()) << caption;
    EXPECT_TRUE(root(QStringLiteral("By Company/Contact"))->isExpanded());
    EXPECT_EQ(gnTreeMode, 0);

    // With "By Job" in use its jobs are built for the search and its root opened.
    gnTreeMode = kTreeModeJob;
    control<QAbstractButton>("cmdSearchFolders_Apply")->click();
    EXPECT_TRUE(root(QStringLiteral("By Job"))->isExpanded());
    EXPECT_GT(root(QStringLiteral("By Job"))->childCount(), 1);
    EXPECT_FALSE(root(QStringLiteral("By Client/Job"))->isExpanded());
    EXPECT_EQ(gnTreeMode, kTreeModeJob);

    control<QAbstractButton>("cmdSearchFolders_Cancel")->click();
    EXPECT_TRUE(folders->text().isEmpty());
    EXPECT_EQ(gnTreeMode, 0);
    EXPECT_EQ(dumpTree(m_screen->destinationTree()), kRootsOnly);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreenActions, FolderEditModeHidesTheSourceSideAndSwitchingBackRestoresEverything)
{
    const char *names[] = {"ListView1", "TreeView3", "txtPreviewPane", "lblPreview", "cmdRefreshSource", "cmdFileAll",
                           "cmdDelete", "cmdRefresh", "cmdLoadMessage", "lblQuickAllocate", "lblForAction",
                           "lblInboxAndSentItems", "TreeView2"};
    std::map<std::string, bool> before;
    for (const char *name : names)
        before[name] = shownOnScreen(name);

    control<QAbstractButton>("cmdFolderEditMode")->click();
    EXPECT_TRUE(gfFolderEditModeYN);
    EXPECT_EQ(text("cmdFolderEditMode"), QStringLiteral("Exit Edit Mode"));
    EXPECT_EQ(text("lblFolderEditMode"), QStringLiteral("Exit Edit Mode"));
    for (const char *name : {"ListView1", "TreeView3", "txtPreviewPane", "cmdRefreshSource", "cmdDelete", "cmdLoadMessage"})
        EXPECT_FALSE(shownOnScreen(name)) << name;
    EXPECT_TRUE(shownOnScreen("TreeView2"));

    control<QAbstractButton>("lblFolderEditMode")->click();
    EXPECT_FALSE(gfFolderEditModeYN);
    EXPECT_EQ(text("cmdFolderEditMode"), QStringLiteral("Folder Edit Mode"));
    for (const char *name : names)
        EXPECT_EQ(shownOnScreen(name), before[name]) << name;
}

// In folder-edit mode a company's record is opened from its node; its "Email List" shows the
// company's filed e-mails on a screen that is out of the mode again, so the list is there to see.
TEST_F(FilingScreenActions, ACompanysEmailListOpenedInFolderEditModeShowsTheList)
{
    const qint32 contact =
        valueIn(m_demo.emailFile(), QStringLiteral("SELECT CompanyContactID FROM Email WHERE FiledStatusID = 2"
                                                   " AND CompanyContactID > 0 LIMIT 1"))
            .toInt();
    gnCurCompanyID = valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE CompanyContactID = ?"),
                             {contact})
                         .toInt();
    ASSERT_GT(gnCurCompanyID, 0);
    const QString contacts =
        valueIn(m_demo.mainFile(), QStringLiteral("SELECT group_concat(CompanyContactID) FROM CompanyContact WHERE CompanyID = ?"),
                {gnCurCompanyID})
            .toString();
    const int filed = valueIn(m_demo.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 2"
                                                                 " AND CompanyContactID IN (%1)")
                                                      .arg(contacts))
                          .toInt();
    ASSERT_GT(filed, 0);
    gnEditMode = 2;
    control<QAbstractButton>("cmdFolderEditMode")->click();
    ASSERT_TRUE(gfFolderEditModeYN);
    {
        frmCompany_Edit dialog;
        dialog.show();
        dialog.findChild<QPushButton *>(QStringLiteral("cmdEmailList"))->click();
    }
    EXPECT_EQ(m_screen->ListView2()->selectedItems().first()->text(0), QStringLiteral("Filed"));
    EXPECT_EQ(m_list->model()->rowCount(), filed);
    EXPECT_TRUE(shownOnScreen("ListView1"));
    EXPECT_TRUE(shownOnScreen("ListView2"));
    EXPECT_FALSE(gfFolderEditModeYN);
    EXPECT_EQ(text("cmdFolderEditMode"), QStringLiteral("Folder Edit Mode"));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreenActions, TheFiltersLabelTurnsTheSelectorsOffAndOn)
{
    control<QAbstractButton>("lblFiltersOnYN")->click();
    EXPECT_FALSE(m_screen->fFiltersOnYN);
    EXPECT_EQ(text("lblFiltersOnYN"), QStringLiteral("Filters &On"));
    EXPECT_FALSE(shownOnScreen("TreeView0"));
    control<QAbstractButton>("lblFiltersOnYN")->click();
    EXPECT_TRUE(m_screen->fFiltersOnYN);
    EXPECT_EQ(text("lblFiltersOnYN"), QStringLiteral("Filters &Off"));
    EXPECT_TRUE(shownOnScreen("TreeView0"));
}

TEST_F(FilingScreenActions, TheFilterDialogFillsItsBoxesOnFocusAndAppliesOrPutsTheCompanyBack)
{
    clickEntry(m_screen->ListView2(), 2); // Filed: "Other Filters" is offered
    control<QLineEdit>("txtAgeDays_Filed")->setText(QStringLiteral("30"));
    const auto openFilter = [this] {
        control<QAbstractButton>("lblShowFilter")->click();
        frmFiler_Filter *filter = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<frmFiler_Filter *>(widget); found && found->isVisible())
                filter = found;
        return filter;
    };
    const auto focus = [](QWidget *box, QEvent::Type type) {
        QFocusEvent event(type, Qt::TabFocusReason);
        QApplication::sendEvent(box, &event);
    };
    const auto entries = [](const QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };

    frmFiler_Filter *filter = openFilter();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(openFilter(), filter) << "a second click brings the open dialog to the front";
    EXPECT_EQ(filter->windowTitle(), QStringLiteral("Email Filing"));
    EXPECT_EQ(filter->txtAgeDays_Filed()->text(), QStringLiteral("30"));
    // Nothing is read until a box gets the focus.
    for (QComboBox *box : {filter->cboCompanyID(), filter->cboCompanyContactID(), filter->cboJobID(),
                           filter->cboUserIDNo(), filter->cboMailboxID()})
        EXPECT_EQ(entries(box), QStringList{"0-ALL"}) << box->objectName().toStdString();

    focus(filter->cboCompanyID(), QEvent::FocusIn);
    const int kestrel = static_cast<int>(entries(filter->cboCompanyID()).indexOf(QStringLiteral("Kestrel Structural Engineers")));
    ASSERT_GT(kestrel, 0) << entries(filter->cboCompanyID()).join(QLatin1Char('|')).toStdString();
    filter->cboCompanyID()->setCurrentIndex(kestrel);
    focus(filter->cboCompanyID(), QEvent::FocusOut);
    const qint32 kestrelId = filter->cboCompanyID()->itemData(kestrel).toInt();
    EXPECT_EQ(gnFilter_CompanyID, kestrelId);
    focus(filter->cboCompanyContactID(), QEvent::FocusIn);
    const QStringList contacts = entries(filter->cboCompanyContactID());
    EXPECT_EQ(contacts.first(), QStringLiteral("0-ALL"));
    EXPECT_GT(contacts.size(), 1);
    for (int i = 1; i < contacts.size(); ++i)
        EXPECT_EQ(valueIn(m_demo.mainFile(),
                          QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE Email = ?"), {contacts.at(i)})
                      .toInt(),
                  kestrelId)
            << contacts.at(i).toStdString();

    // Cancel puts the company filter back, also when the focus leaves the company box as the dialog
    // goes; the list is not rebuilt.
    const QStringList filed = subjects();
    QObject::connect(filter, &QDialog::finished, filter, [&focus, filter] { focus(filter->cboCompanyID(), QEvent::FocusOut); });
    filter->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    EXPECT_EQ(gnFilter_CompanyID, 0);
    EXPECT_EQ(subjects(), filed);

    // Apply narrows the list to the company's filed mail and takes the age as typed.
    filter = openFilter();
    ASSERT_NE(filter, nullptr);
    focus(filter->cboCompanyID(), QEvent::FocusIn);
    filter->cboCompanyID()->setCurrentIndex(kestrel);
    filter->txtAgeDays_Filed()->setText(QStringLiteral("60"));
    filter->findChild<QPushButton *>(QStringLiteral("cmdApply"))->click();
    EXPECT_EQ(gnFilter_CompanyID, kestrelId);
    EXPECT_EQ(control<QLineEdit>("txtAgeDays_Filed")->text(), QStringLiteral("60"));
    EXPECT_FALSE(subjects().isEmpty());
    EXPECT_LT(subjects().size(), filed.size());
    EXPECT_FALSE(m_list->selectionModel()->currentIndex().isValid());

    // Opened again with the filter set, the company box shows it; "0-ALL" in the contact box keeps
    // the contact filter as it is.
    gnFilter_CompanyContactID = 77;
    filter = openFilter();
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->cboCompanyID()->currentText(), QStringLiteral("Kestrel Structural Engineers"));
    EXPECT_EQ(filter->cboCompanyContactID()->currentText(), QStringLiteral("0-ALL"));
    filter->close();
    EXPECT_EQ(gnFilter_CompanyContactID, 77);
    EXPECT_EQ(gnFilter_CompanyID, kestrelId);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreenActions, TheListIsRebuiltEveryIntervalPlusOneMinutesButNeverInsideADialogOrAHandOver)
{
    EXPECT_EQ(m_screen->Timer1()->interval(), 60000);
    EXPECT_TRUE(m_screen->Timer1()->isActive());
    EXPECT_EQ(m_screen->refreshCount().intervalMins, 30);
    EXPECT_EQ(m_screen->refreshCount().stepMins, 1);
    QSignalSpy rebuilds(&m_screen->listView1().model(), &QAbstractItemModel::modelReset);

    for (int tick = 0; tick < 30; ++tick)
        m_screen->zTimer_Execute();
    EXPECT_EQ(rebuilds.count(), 0);
    m_screen->zTimer_Execute();
    EXPECT_EQ(rebuilds.count(), 1);

    // A tick that falls due inside a modal dialog waits until the dialog has closed.
    rebuilds.clear();
    QDialog dialog(m_screen);
    int insideTheDialog = -1;
    QTimer::singleShot(0, &dialog, [&] {
        tickUntilDue();
        EXPECT_TRUE(m_screen->refreshDue());
        QTimer::singleShot(1200, &dialog, [&] {
            insideTheDialog = static_cast<int>(rebuilds.count());
            dialog.accept();
        });
    });
    dialog.exec();
    EXPECT_EQ(insideTheDialog, 0);
    QTRY_COMPARE(rebuilds.count(), 1);
    EXPECT_FALSE(m_screen->refreshDue());

    // And one that falls due while an operation waits with the windows running waits for its end.
    rebuilds.clear();
    {
        const ScreenWork handOver;
        tickUntilDue();
        QTest::qWait(1200);
        EXPECT_EQ(rebuilds.count(), 0);
    }
    QTRY_COMPARE(rebuilds.count(), 1);
    EXPECT_EQ(m_screen->refreshCount().minsCount, 0);
}

TEST_F(FilingScreenActions, AutoAllocateMakesTheEmailsWithAContactReadyToFile)
{
    // The demo's not-allocated mail comes from unknown senders: two of them are given a contact,
    // one of which still needs its job.
    const QVariant contact = valueIn(m_demo.mainFile(), QStringLiteral("SELECT MIN(CompanyContactID) FROM CompanyContact"));
    runOnEmails(QStringLiteral("UPDATE Email SET CompanyContactID = ?, FileToJobYN = 0 WHERE EmailSubject = ?"),
                {contact, kNotAllocated.at(0)});
    runOnEmails(QStringLiteral("UPDATE Email SET CompanyContactID = ?, FileToJobYN = 1 WHERE EmailSubject = ?"),
                {contact, kNotAllocated.at(1)});
    control<QAbstractButton>("cmdRefresh")->click();
    ASSERT_EQ(subjects(), kNotAllocated);

    control<QAbstractButton>("lblQuickAllocate")->click();
    EXPECT_EQ(confirmed(), QStringLiteral("Update status from 'Not Allocated' To 'Allocated Not Filed', where Contact "
                                          "has been assigned and allocation to a Job is not required "));
    EXPECT_EQ(subjects(), kNotAllocated); // answered No

    m_ui.queueConfirm(true);
    control<QAbstractButton>("lblQuickAllocate")->click();
    EXPECT_EQ(subjects(), kNotAllocated.mid(1));
    for (const QString &subject : kNotAllocated) {
        const bool ready = emailValue(QStringLiteral("SELECT ReadyToFileYN FROM Email WHERE EmailSubject = ?"), {subject}).toBool();
        EXPECT_EQ(ready, subject == kNotAllocated.at(0)) << subject.toStdString();
    }
    EXPECT_FALSE(m_ui.statusVisible());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreenActions, ImportWithoutAMailboxStartsNothingButStillReloadsTheList)
{
    RecordingEntryPoints agent;
    gnMailboxID = 0;
    control<QAbstractButton>("cmdRefreshSource")->click();
    EXPECT_TRUE(agent.calls.isEmpty()); // answered No
    m_ui.queueConfirm(true);
    control<QAbstractButton>("cmdRefreshSource")->click();
    EXPECT_TRUE(agent.calls.isEmpty());
    EXPECT_EQ(errors(), QStringList{QStringLiteral("MailboxID = 0 !!!!")});
    EXPECT_FALSE(gfRefreshListYN);

    gnMailboxID = 1;
    m_screen->zImport(false);
    EXPECT_EQ(agent.calls, QStringList{QStringLiteral("ZymAgent_Import(1, shown)")});
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).size(), 2u);
}

// After an import that ended well the screen says how many e-mails came into its mailbox and how
// many of them the import allocated; e-mails of other mailboxes and those there before are not
// counted, and a run that failed (already reported) adds no count.
TEST_F(FilingScreenActions, AfterImportTheScreenSaysHowManyEmailsCameInAndHowManyWereAllocated)
{
    struct NewEmail {
        qint32 mailbox; // 0: the screen's own
        qint32 status;
    };
    const struct {
        const char *what;
        QList<NewEmail> added;
        bool endsWell;
        QStringList said;
    } cases[] = {
        {"nothing new", {}, true, {QStringLiteral("The import has ended: no new e-mails came in.")}},
        {"one, not allocated", {{0, 3}}, true,
         {QStringLiteral("The import has ended: 1 e-mail came in; it was not allocated automatically.")}},
        {"three, one allocated, one filed at once, and one of another mailbox", {{0, 1}, {0, 3}, {0, 2}, {99, 1}}, true,
         {QStringLiteral("The import has ended: 3 e-mails came in; 2 of them were allocated automatically.")}},
        {"two, one allocated", {{0, 3}, {0, 1}}, true,
         {QStringLiteral("The import has ended: 2 e-mails came in; 1 of them was allocated automatically.")}},
        {"a failed run", {{0, 1}}, false, {}},
    };
    RecordingEntryPoints agent;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        agent.importEndsWell = c.endsWell;
        agent.importDoes = [this, &c](qint32 mailbox) {
            for (const NewEmail &added : c.added)
                runOnEmails(QStringLiteral("INSERT INTO Email (MailboxID, FiledStatusID, EmailSubject, InboundYN) "
                                           "VALUES (?, ?, 'Just imported', 1)"),
                            {added.mailbox == 0 ? mailbox : added.mailbox, added.status});
        };
        m_screen->zImport(false);
        EXPECT_EQ(shown(UiCallKind::Message), c.said);
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(FilingScreenWithTheAgent, ImportHandsTheMailboxToTheAgentAndTheListShowsTheNewMail)
{
    demo::OfficeBuilder office(m_tmp.path() + QStringLiteral("/demo"));
    demo::MailMessage message;
    message.from(QStringLiteral("Sam Reid"), QStringLiteral("sam.reid@example.org"))
        .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex.morgan@example.com"))
        .subject(QStringLiteral("Roof inspection next week"))
        .date(QDateTime::currentDateTime().addSecs(-60))
        .body(QStringLiteral("Can we meet on site on Tuesday?"));
    ASSERT_TRUE(office.deliver(QStringLiteral("alex.morgan"), QStringLiteral("Inbox"), message, false));
    const QString imported = QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject = 'Roof inspection next week'");

    // No starts nothing.
    control<QAbstractButton>("cmdRefreshSource")->click();
    EXPECT_EQ(confirmed(), QStringLiteral("Import Emails"));
    QTest::qWait(1500);
    EXPECT_EQ(emailValue(imported).toInt(), 0);

    // A refresh that falls due while the screen waits for the launcher waits for the hand-over.
    QSignalSpy rebuilds(&m_screen->listView1().model(), &QAbstractItemModel::modelReset);
    int duringTheHandOver = -1;
    QTimer::singleShot(0, m_screen, [&] {
        tickUntilDue();
        duringTheHandOver = static_cast<int>(rebuilds.count());
    });
    m_ui.queueConfirm(true);
    control<QAbstractButton>("cmdRefreshSource")->click();
    EXPECT_EQ(duringTheHandOver, 0);
    EXPECT_FALSE(gfRefreshListYN); // the list was reloaded at once
    ASSERT_TRUE(awaitEmails(imported, 1));
    EXPECT_EQ(shown(UiCallKind::Message),
              QStringList{QStringLiteral("The import has ended: 1 e-mail came in; it was not allocated automatically.")});
    control<QAbstractButton>("cmdRefresh")->click();
    EXPECT_TRUE(subjects().contains(QStringLiteral("Roof inspection next week")));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FilingScreenWithTheAgent, FileHandsTheAllocatedEmailsToTheAgentAndRefreshesTheListEvenAfterNo)
{
    clickEntry(m_screen->ListView2(), 1); // Allocated Not Filed
    const QStringList allocated = subjects();
    ASSERT_EQ(allocated.size(), 2);

    // No files nothing, but the list is still read again from the e-mail data file.
    runOnEmails(QStringLiteral("UPDATE Email SET EmailSubject = 'Renamed meanwhile' WHERE EmailSubject = ?"),
                {allocated.first()});
    control<QAbstractButton>("cmdFileAll")->click();
    EXPECT_EQ(confirmed(), QStringLiteral("File all allocated emails. (Unread emails will NOT be included)\r\n"));
    EXPECT_TRUE(subjects().contains(QStringLiteral("Renamed meanwhile")));
    QTest::qWait(1500);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1")).toInt(), 2);

    // The demo's allocated mail is still unread: filed only where the office says so.
    Set_Param(QStringLiteral("FileUnReadYN"), QStringLiteral("-1"));
    m_ui.queueConfirm(true);
    control<QAbstractButton>("cmdFileAll")->click();
    EXPECT_EQ(confirmed(), QStringLiteral("File all allocated emails.\r\n"));
    ASSERT_TRUE(awaitEmails(QStringLiteral("SELECT COUNT(*) FROM Email WHERE FiledStatusID = 1"), 0));
    control<QAbstractButton>("cmdRefresh")->click();
    EXPECT_TRUE(subjects().isEmpty());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// The list after a Refresh beside the agent and another screen: what the screen shows, what its
// work file holds and what the e-mail file holds.
class ListAsItIs : public FilingScreenWithTheAgent {
protected:
    // The e-mails of the list's lines, of the work file's rows of the status, of the e-mail file's
    // rows of the status for the screen's mailbox; each in order of their ids.
    QList<qint64> listed() const
    {
        QList<qint64> ids;
        for (const QString &id : column(0))
            ids << id.toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QList<qint64> idsIn(const QString &file, const QString &sql, const QVariantList &binds) const
    {
        QList<qint64> ids;
        Result<Database> own = Database::open(file);
        EXPECT_TRUE(own) << own.errorText().toStdString();
        if (!own)
            return ids;
        const Result<QList<QVariantMap>> rows = own.value().query(sql, binds);
        EXPECT_TRUE(rows) << rows.errorText().toStdString();
        for (const QVariantMap &row : rows.valueOr({}))
            ids << row.value(QStringLiteral("EmailID")).toLongLong();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    QList<qint64> inWorkFile(qint32 status) const
    {
        return idsIn(Getf_TempDBFileRef(), QStringLiteral("SELECT EmailID FROM yyEmail_List WHERE FiledStatusID = ?"), {status});
    }
    QList<qint64> inEmailFile(qint32 status) const
    {
        return idsIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE FiledStatusID = ? AND MailboxID = ?"),
                     {status, gnMailboxID});
    }
    qint64 idOf(const QString &subject) const
    {
        return emailValue(QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = ?"), {subject}).toLongLong();
    }
    // What another screen's Delete writes: the e-mail's rows go in one transaction, then the
    // mailbox's import marks are cleared.
    void deletedByAnotherScreen(qint64 emailId) const
    {
        Result<Database> other = Database::open(m_demo.emailFile());
        ASSERT_TRUE(other) << other.errorText().toStdString();
        ASSERT_TRUE(other.value().execute(QStringLiteral("BEGIN IMMEDIATE")));
        for (const char *table : {"EmailFile", "EmailCompanyContact", "Email"})
            ASSERT_TRUE(other.value().execute(QStringLiteral("DELETE FROM %1 WHERE EmailID = ?").arg(QLatin1String(table)), {emailId}));
        ASSERT_TRUE(other.value().execute(QStringLiteral("COMMIT")));
        ASSERT_TRUE(other.value().execute(QStringLiteral("UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = NULL, "
                                                         "LastImportedMsgEntryID_SentItems = NULL, "
                                                         "LastImported_MsgDateTime_Inbox = NULL, "
                                                         "LastImported_MsgDateTime_SentItems = NULL WHERE MailboxID = ?"),
                                          {gnMailboxID}));
    }
    // The statements of the agent's import of one new e-mail, not allocated, for the mailbox.
    QByteArray importOf(const QString &subject) const
    {
        return QStringLiteral("INSERT INTO Email (MailboxID, UserIDNo, InOutID, InboundYN, FiledStatusID, EmailSubject, "
                              "ContactName, ContactEmailAddress, EmailSentDateTime, OutlookMsgUniqueID, BodyText) VALUES "
                              "(%1, %2, 1, 1, 3, '%3', 'Sam Reid', 'sam.reid@example.org', '%4', '%3', 'Body');\n")
            .arg(gnMailboxID)
            .arg(gnUserIDNo)
            .arg(subject, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
            .toUtf8();
    }
    void deliver(const QString &subject) const
    {
        demo::MailMessage message;
        message.from(QStringLiteral("Sam Reid"), QStringLiteral("sam.reid@example.org"))
            .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex.morgan@example.com"))
            .subject(subject)
            .date(QDateTime::currentDateTime().addSecs(-60))
            .body(QStringLiteral("Could you visit the site?"));
        ASSERT_TRUE(demo::OfficeBuilder(m_tmp.path() + QStringLiteral("/demo"))
                        .deliver(QStringLiteral("alex.morgan"), QStringLiteral("Inbox"), message, false));
    }
    void refresh() { control<QAbstractButton>("cmdRefresh")->click(); }
};

// With the real agent importing new mail again and again and another screen deleting e-mails of the
// list meanwhile, every Refresh shows the lines the work file holds after it; once the agent's run
// is over, those are the e-mail file's. A deleted e-mail whose message is still in the mailbox
// comes back with the agent's next run (Delete has the agent look through the mailbox again), a new
// e-mail of the same subject: its line is the new one.
TEST_F(ListAsItIs, RefreshShowsWhatTheWorkFileHoldsWhileTheAgentImportsAndAnotherScreenDeletes)
{
    clickEntry(m_screen->ListView2(), 0); // Not Allocated
    const QString deletedSubject = kNotAllocated.at(0);
    const qint64 deleted = idOf(deletedSubject);
    ASSERT_NE(deleted, 0);
    deletedByAnotherScreen(deleted);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        for (int i = 1; i <= 15; ++i)
            deliver(QStringLiteral("Round %1 mail %2").arg(round).arg(i));
        QProcess agent;
        agent.setProcessEnvironment(unattendedEnvironment(m_tmp.path() + QStringLiteral("/config")));
        agent.setWorkingDirectory(m_demo.agentFolder);
        agent.start(m_demo.agentFolder + QStringLiteral("ZymAgent"), {QStringLiteral("AUTO_IMPORT_MAILBOXID=1")});
        ASSERT_TRUE(agent.waitForStarted());
        int refreshes = 0;
        do {
            // One more, while the agent is at work.
            if (round == 2 && refreshes == 0)
                deletedByAnotherScreen(idOf(kNotAllocated.at(1)));
            refresh();
            ++refreshes;
            EXPECT_EQ(listed(), inWorkFile(3)) << "refresh " << refreshes;
        } while (!agent.waitForFinished(20));
        ASSERT_EQ(agent.exitCode(), 0) << agent.readAllStandardError().toStdString();
        refresh();
        EXPECT_EQ(listed(), inWorkFile(3));
        EXPECT_EQ(listed(), inEmailFile(3));
        EXPECT_TRUE(subjects().contains(QStringLiteral("Round %1 mail 15").arg(round)));
    }
    const qint64 again = idOf(deletedSubject);
    EXPECT_NE(again, 0);
    EXPECT_NE(again, deleted);
    EXPECT_TRUE(listed().contains(again));
    EXPECT_FALSE(listed().contains(deleted));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// A load met by another program's write of the e-mail file (the agent's import, which holds the file
// once its changes outgrow its cache, or any commit) waits for it and is made again: the list shows
// the write whole, an e-mail another screen deleted gone and the one imported there. A write that
// lasts past every try leaves the list as the last load made it, said once, and the load pending:
// the next change of status loads it as it is then.
TEST_F(ListAsItIs, ALoadHeldUpByAnotherProgramsWriteIsMadeAgainAndNeverShownHalfway)
{
    for (const bool pastEveryTry : {false, true}) {
        SCOPED_TRACE(pastEveryTry ? "held past every try" : "let go while the screen tries again");
        clickEntry(m_screen->ListView2(), 0);
        refresh();
        const QList<qint64> before = listed();
        ASSERT_EQ(before, inEmailFile(3));
        const qint64 gone = before.first();
        const QString imported = QStringLiteral("Imported while %1").arg(pastEveryTry ? 1 : 2);
        m_ui.reset();
        // The screen waits a moment for the file where it would wait five seconds.
        EmailDB()->setBusyTimeout(200);
        std::optional<WriteLockHolder> agent;
        bool triedAgain = false;
        m_ui.setStatusShown([&](const QString &text) {
            if (text == QLatin1String("Loading List..") && !agent) {
                agent.emplace(m_demo.emailFile(), WriteLockHolder::Hold::Exclusive);
                ASSERT_TRUE(agent->holding());
                ASSERT_TRUE(agent->write(QStringLiteral("DELETE FROM Email WHERE EmailID = %1;\n").arg(gone).toUtf8() +
                                         importOf(imported)));
            } else if (text.startsWith(QLatin1String("Loading List.. (")) && agent && agent->holding()) {
                triedAgain = true;
                if (!pastEveryTry) {
                    ASSERT_TRUE(agent->commit());
                }
            }
        });
        refresh();
        m_ui.setStatusShown({});
        EXPECT_TRUE(triedAgain);
        EXPECT_EQ(listed(), inWorkFile(3));
        if (pastEveryTry) {
            EXPECT_EQ(listed(), before);
            // Said once (other steps of the Refresh that read the held file say so for themselves).
            const QStringList told = errors().filter(QStringLiteral("e-mail list"));
            ASSERT_EQ(told.size(), 1) << errors().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(told.first(), QStringLiteral("The e-mail list could not be loaded just now: another user or program "
                                                   "(a filer, the agent) kept %1 in use for longer than the filer waits "
                                                   "for it. Refresh loads it again once that is over.")
                                        .arg(m_demo.emailFile()));
            ASSERT_TRUE(agent->commit());
            clickEntry(m_screen->ListView2(), 1);
            clickEntry(m_screen->ListView2(), 0);
        } else {
            EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
        }
        EmailDB()->setBusyTimeout(5000);
        EXPECT_EQ(listed(), inEmailFile(3));
        EXPECT_FALSE(listed().contains(gone));
        EXPECT_TRUE(subjects().contains(imported));
    }
}

// While the agent files an e-mail whose allocation this screen changed, the change waits to be
// saved, said once at each Refresh; the rest of the list is loaded all the same, as the e-mails are
// now, and the waiting line keeps what the user made of it until it is saved.
TEST_F(ListAsItIs, RefreshWhileTheAgentFilesAnEmailTheUserChangedLoadsTheRestOfTheList)
{
    clickEntry(m_screen->ListView2(), 1); // Allocated Not Filed
    const QString filing = subjects().first();
    const qint64 filingId = idOf(filing);
    clickLine(lineOf(filing));
    for (QAction *item : MDIForm1::existing()->mnuQuickFile()->actions())
        if (item->objectName() == QLatin1String("mnuoptQuickFile_Personal"))
            item->trigger();
    ASSERT_GT(gnPendingAllocations, 0);
    // The agent's run holds the mailbox and has written the e-mail's filing plan.
    const QString plans = filingPlanFolder();
    ASSERT_TRUE(QDir().mkpath(plans));
    QFile plan(plans + filingPlanFileName(filingId));
    ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    plan.close();
    QFile run(emGetf_DocPathHoldingArea() + agentRunLockName(gnMailboxID));
    ASSERT_TRUE(run.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(run.handle(), LOCK_EX | LOCK_NB), 0);
    // Meanwhile another screen deletes an e-mail, and an earlier run imported one.
    const qint64 gone = idOf(kNotAllocated.at(1));
    deletedByAnotherScreen(gone);
    runOnEmails(QString::fromUtf8(importOf(QStringLiteral("Imported before the filing"))));
    m_ui.reset();

    refresh();

    EXPECT_EQ(errors(), QStringList{QStringLiteral("The agent is filing \"%1\" just now, with the allocation it had, so your "
                                                   "change to it was not saved. Once the filing is done the list shows where "
                                                   "it went; change it then if need be.")
                                        .arg(filing)});
    EXPECT_EQ(listed(), inWorkFile(1));
    clickEntry(m_screen->ListView2(), 0);
    EXPECT_EQ(listed(), inEmailFile(3));
    EXPECT_FALSE(listed().contains(gone));
    EXPECT_TRUE(subjects().contains(QStringLiteral("Imported before the filing")));
    // The waiting change is there, and is saved once the filing is over.
    EXPECT_EQ(TempDB()->queryValue(QStringLiteral("SELECT PersonalYN * fUpdatedYN FROM yyEmail_List WHERE EmailID = ?"),
                                   {filingId})
                  .value()
                  .toInt(),
              1);
    ::flock(run.handle(), LOCK_UN);
    ASSERT_TRUE(plan.remove());
    m_ui.reset();
    refresh();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(emailValue(QStringLiteral("SELECT PersonalYN FROM Email WHERE EmailID = ?"), {filingId}).toInt(), 1);
}

// A message whose sender's name and subject are markup, imported by the agent and shown by the
// screen: every place that shows them shows the text as it stands and loads nothing it names.
TEST_F(FilingScreenActions, AHostileSendersNameAndSubjectAreShownAsTheyStandAndLoadNothing)
{
    // A picture far taller than a few lines of text: a label or tool tip that read the markup
    // would grow to its height.
    constexpr int kPictureHeight = 900;
    const QString picture = m_tmp.path() + QStringLiteral("/tall.png");
    QImage tall(20, kPictureHeight, QImage::Format_RGB32);
    tall.fill(Qt::red);
    ASSERT_TRUE(tall.save(picture));
    const QString name = QStringLiteral("<img src=/dev/zero>");
    const QString subject = QStringLiteral("Invoice <img src=\"%1\"> <b>due</b>").arg(picture);
    int row = -1;
    showNewMessage(name, subject, QStringLiteral("<img src=/dev/zero>"), row);
    if (HasFatalFailure())
        return;

    for (const char *heading : {"lblContactEmail", "lblEmailDate"}) {
        auto *label = control<QLabel>(heading);
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << heading;
        EXPECT_LT(label->sizeHint().height(), kPictureHeight / 3) << heading;
    }
    EXPECT_EQ(text("lblContactEmail"), column(2).at(row));
    EXPECT_TRUE(text("lblContactEmail").contains(name)) << text("lblContactEmail").toStdString();

    // The tool tip of the subject: its text as it stands, the picture not loaded.
    const QRect cell = m_list->visualRect(m_list->model()->index(row, 3));
    QHelpEvent hover(QEvent::ToolTip, cell.center(), m_list->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(m_list->viewport(), &hover);
    QLabel *tip = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = qobject_cast<QLabel *>(widget);
    }
    ASSERT_NE(tip, nullptr);
    QTextDocument shown;
    if (tip->textFormat() == Qt::PlainText || !Qt::mightBeRichText(tip->text()))
        shown.setPlainText(tip->text());
    else
        shown.setHtml(tip->text());
    EXPECT_EQ(shown.toPlainText(), subject);
    EXPECT_LT(tip->sizeHint().height(), kPictureHeight / 3);
    QToolTip::hideText();
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// Bidirectional controls in a sender's name or a subject would turn the rest of the line around
// ("exe.pdf" read as "fdp.exe"): the list and the preview heading show them as "_".
TEST_F(FilingScreenActions, BidirectionalControlsInANameOrSubjectAreShownInert)
{
    const QString name = QString::fromUtf8("Mallory \u202Egnp.exe");
    const QString subject = QString::fromUtf8("Report \u2067x\u2069 \u202Afdp.exe\u202C");
    int row = -1;
    showNewMessage(name, subject, QStringLiteral("See the file."), row);
    if (HasFatalFailure())
        return;

    const auto drawn = [this, row](int column) {
        const QModelIndex index = m_list->model()->index(row, column);
        auto *delegate = qobject_cast<QStyledItemDelegate *>(m_list->itemDelegateForIndex(index));
        return delegate ? delegate->displayText(index.data(), QLocale()) : QString();
    };
    EXPECT_EQ(drawn(3), QStringLiteral("Report _x_ _fdp.exe_"));
    EXPECT_TRUE(drawn(2).contains(QStringLiteral("Mallory _gnp.exe"))) << drawn(2).toStdString();
    EXPECT_EQ(text("lblContactEmail"), drawn(2));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// A line break in a subject or a sender's name (an encoded word may hold one) is drawn as "_" like
// any other control character: the line keeps one text line and the whole subject stays in view.
TEST_F(FilingScreenActions, ALineBreakInANameOrSubjectKeepsTheLineOnOneTextLine)
{
    const QString name = QString::fromUtf8("Strang\u00e9\nTwo");
    const QString subject = QStringLiteral("Tab\there\r\nnext line\u2028last\u2029end");
    int row = -1;
    showNewMessage(name, subject, QStringLiteral("See below."), row);
    if (HasFatalFailure())
        return;

    const QModelIndex index = m_list->model()->index(row, 3);
    auto *delegate = qobject_cast<QStyledItemDelegate *>(m_list->itemDelegateForIndex(index));
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->displayText(index.data(), QLocale()), QStringLiteral("Tab_here__next line_last_end"));
    const QModelIndex nameIndex = m_list->model()->index(row, 2);
    EXPECT_TRUE(delegate->displayText(nameIndex.data(), QLocale()).contains(QString::fromUtf8("Strang\u00e9_Two")))
        << delegate->displayText(nameIndex.data(), QLocale()).toStdString();
    // The line is as tall as a line of plain text.
    EXPECT_EQ(m_list->sizeHintForRow(row), m_list->sizeHintForRow(row == 0 ? 1 : 0));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace zym::test

namespace zym::test {
namespace {

// An allocation made on the screen waits in the work list until it is saved to Email. Every way
// the list is loaded again from Email first saves it: otherwise the e-mail would be back to Not
// Allocated in Email and in the list, while the trees still show it in its folder.
class PendingAllocations : public FilingScreenActions {
protected:
    // Every e-mail of the demo's Not Allocated list back there, with nothing waiting.
    void startOver()
    {
        runOnEmails(QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, DiscardYN = 0, PersonalYN = 0 "
                                   "WHERE FiledStatusID = 1 AND EmailSubject IN (?, ?, ?, ?)"),
                    {kNotAllocated.at(0), kNotAllocated.at(1), kNotAllocated.at(2), kNotAllocated.at(3)});
        gnPendingAllocations = 0;
        emList_Filters_Clear();
        clickEntry(m_screen->ListView2(), 0);
        control<QAbstractButton>("cmdRefresh")->click();
        ASSERT_EQ(sorted(subjects()), sorted(kNotAllocated));
    }
    qint32 idOf(const QString &subject) const
    {
        return emailValue(QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = ?"), {subject}).toInt();
    }
    // The e-mail's line selected alone, then sent to Junk from the Quick-File menu: written to the
    // work list only.
    void junk(const QString &subject)
    {
        clickLine(lineOf(subject));
        quickFile("mnuoptQuickFile_Junk");
        ASSERT_FALSE(subjects().contains(subject));
        ASSERT_GT(gnPendingAllocations, 0);
        ASSERT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = ?"), {subject}).toInt(), 3);
    }
    void quickFile(const char *entry)
    {
        for (QAction *item : MDIForm1::existing()->mnuQuickFile()->actions())
            if (item->objectName() == QLatin1String(entry))
                return item->trigger();
        ADD_FAILURE() << "no entry " << entry;
    }
    // The e-mail is Junk and Ready To File in Email, and so in the work list once the Not Allocated
    // list is shown again, whose lines it is not among.
    void expectStillJunk(const QString &subject)
    {
        EXPECT_EQ(allocation(QStringLiteral("email.Email"), subject), QStringLiteral("status 1, junk")) << "Email";
        // The shortcuts of the record dialogs leave their filters on.
        emList_Filters_Clear();
        clickEntry(m_screen->ListView2(), 0);
        EXPECT_FALSE(subjects().contains(subject));
        EXPECT_EQ(allocation(QStringLiteral("yyEmail_List"), subject), QStringLiteral("status 1, junk")) << "work list";
    }
    QString allocation(const QString &table, const QString &subject) const
    {
        const QVariantMap row = TempDB()
                                    ->query(QStringLiteral("SELECT FiledStatusID, DiscardYN FROM ") + table +
                                                QStringLiteral(" WHERE EmailSubject = ?"),
                                            {subject})
                                    .valueOr({})
                                    .value(0);
        if (row.isEmpty())
            return QStringLiteral("no row");
        return QStringLiteral("status %1, %2")
            .arg(row.value(QStringLiteral("FiledStatusID")).toInt())
            .arg(row.value(QStringLiteral("DiscardYN")).toInt() != 0 ? QStringLiteral("junk") : QStringLiteral("not junk"));
    }
};

TEST_F(PendingAllocations, EveryReloadOfTheListKeepsAnAllocationMadeJustBefore)
{
    const QString subject = kNotAllocated.at(2);
    const auto companyOf = [this](const char *name) {
        return valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = ?"),
                       {QString::fromLatin1(name)})
            .toInt();
    };
    struct Case {
        const char *path;
        std::function<void()> take;
    };
    const Case cases[] = {
        {"the list search's X", [this] { control<QAbstractButton>("cmdSearch_Cancel")->click(); }},
        {"View, Email List", [this] { choose("mnuOptEmailList"); }},
        {"the company dialog's Email List",
         [&] {
             gnCurCompanyID = companyOf("Northgate Developments Ltd");
             frmCompany_Edit dialog;
             dialog.show();
             dialog.findChild<QPushButton *>(QStringLiteral("cmdEmailList"))->click();
         }},
        {"the job dialog's Email List",
         [this] {
             gnCurCompanyID = 0;
             gnCurJobID = valueIn(m_demo.mainFile(), QStringLiteral("SELECT JobID FROM Job WHERE JobNo = 'J1002'")).toInt();
             frmJob_Edit dialog;
             dialog.show();
             dialog.findChild<QPushButton *>(QStringLiteral("cmdEmailList"))->click();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        startOver();
        junk(subject);
        c.take();
        expectStillJunk(subject);
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// The e-mail dialog saves its own e-mail's row and reloads it: an allocation made on the screen
// while the dialog was open stays on it.
TEST_F(PendingAllocations, TheEmailDialogsSaveKeepsTheAllocationOfItsOwnRow)
{
    const QString subject = kNotAllocated.at(1);
    startOver();
    gnCurEmailID = idOf(subject);
    frmEmail_Edit dialog;
    dialog.show();
    junk(subject);
    dialog.cmdSave_Click();
    expectStillJunk(subject);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// Unallocating an e-mail from its node in a folder tree reloads the list; the allocation of another
// e-mail, made before it, stays.
TEST_F(PendingAllocations, UnallocatingFromATreeNodeKeepsTheOtherAllocations)
{
    const QString first = kNotAllocated.at(0);
    const QString second = kNotAllocated.at(3);
    startOver();
    junk(first);
    junk(second);
    TreeWidgetTree &favourites = m_screen->favouritesTree();
    QTreeWidgetItem *node = favourites.item(favourites.indexOfKey(QStringLiteral("Ema%1").arg(idOf(second))));
    ASSERT_NE(node, nullptr);
    m_screen->TreeView3()->scrollToItem(node);
    m_ui.queueConfirm(true);
    QTest::mouseClick(m_screen->TreeView3()->viewport(), Qt::LeftButton, {},
                      m_screen->TreeView3()->visualItemRect(node).center());
    EXPECT_EQ(confirmed(), QStringLiteral("Unallocate this email"));
    EXPECT_TRUE(subjects().contains(second));
    expectStillJunk(first);
}


// After an allocation the list's focus moves to the next line, which is not selected. A click on a
// folder acts on the selected e-mails only: with none selected it creates no contact and stamps no
// e-mail; with one selected it is that one's sender that becomes the folder's contact.
class ClickOnAFolder : public PendingAllocations {
protected:
    void SetUp() override
    {
        PendingAllocations::SetUp();
        if (HasFatalFailure())
            return;
        clickArrow(m_screen->TreeView2(), root(QStringLiteral("By Company/Contact")));
    }
    void clickNode(const QString &key)
    {
        TreeWidgetTree &tree = m_screen->destinationTree();
        QTreeWidgetItem *node = tree.item(tree.indexOfKey(key));
        ASSERT_NE(node, nullptr) << key.toStdString();
        tree.widget()->scrollToItem(node);
        QTest::mouseClick(tree.widget()->viewport(), Qt::LeftButton, {}, tree.widget()->visualItemRect(node).center());
    }
    // The contacts of the CRM and of every e-mail in the work list.
    QString contacts() const
    {
        QStringList lines;
        lines << valueIn(m_demo.mainFile(), QStringLiteral("SELECT group_concat(Email, ',') FROM "
                                                           "(SELECT Email FROM CompanyContact ORDER BY CompanyContactID)"))
                     .toString();
        const QList<QVariantMap> rows =
            TempDB()->query(QStringLiteral("SELECT EmailSubject, CompanyContactID FROM yyEmail_List ORDER BY EmailID")).valueOr({});
        for (const QVariantMap &row : rows)
            lines << row.value(QStringLiteral("EmailSubject")).toString() + QStringLiteral(": ") +
                         row.value(QStringLiteral("CompanyContactID")).toString();
        return lines.join(QLatin1Char('\n'));
    }
    QString senderOf(const QString &subject) const
    {
        return emailValue(QStringLiteral("SELECT ContactEmailAddress FROM Email WHERE EmailSubject = ?"), {subject}).toString();
    }
    // The e-mail's line clicked, then the node of that key, the dialogs the click opens being these.
    void clickWithDialogs(RecordDialogs &dialogs, const QString &subject, const QString &nodeKey)
    {
        RecordDialogs *before = RecordDialogs::setCurrent(&dialogs);
        clickLine(lineOf(subject));
        clickNode(nodeKey);
        RecordDialogs::setCurrent(before);
    }
};

TEST_F(ClickOnAFolder, WithTheFocusOnALineThatIsNotSelectedNothingIsCreatedOrStamped)
{
    startOver();
    junk(kNotAllocated.at(0));
    ASSERT_TRUE(m_list->selectionModel()->currentIndex().isValid());
    ASSERT_TRUE(m_list->selectionModel()->selectedRows().isEmpty());
    const QString before = contacts();
    const qint32 pending = gnPendingAllocations;

    for (const char *key : {"CoCoCo3@7", "CoCoCo4:3@7"}) {
        SCOPED_TRACE(key);
        clickNode(QLatin1String(key));
        EXPECT_EQ(contacts(), before);
        EXPECT_EQ(gnPendingAllocations, pending);
        EXPECT_EQ(gnCurEmailID, 0);
    }
    EXPECT_EQ(sorted(subjects()), sorted(kNotAllocated.mid(1)));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ClickOnAFolder, TheSelectedEmailNotTheFocusedLineGetsTheFoldersContact)
{
    startOver();
    const QString selected = kNotAllocated.at(1);
    const QString focused = kNotAllocated.at(2);
    ASSERT_NE(senderOf(selected), senderOf(focused));
    clickLine(lineOf(selected));
    // Ctrl with an arrow key moves the focus alone.
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(m_list->selectionModel()->currentIndex().row(), lineOf(focused));
    ASSERT_EQ(m_screen->listView1().selectedKeysFromLast().size(), 1);

    clickNode(QStringLiteral("CoCoCo3@7")); // Kestrel Structural Engineers
    const qint32 contact = valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyContactID FROM CompanyContact WHERE Email = ?"),
                                   {senderOf(selected)})
                               .toInt();
    EXPECT_NE(contact, 0);
    EXPECT_EQ(valueIn(m_demo.mainFile(), QStringLiteral("SELECT COUNT(*) FROM CompanyContact WHERE Email = ?"), {senderOf(focused)})
                  .toInt(),
              0);
    const QString listed = QStringLiteral("SELECT CompanyContactID FROM yyEmail_List WHERE EmailSubject = ?");
    EXPECT_EQ(TempDB()->queryValue(listed, {selected}).value().toInt(), contact);
    EXPECT_TRUE(TempDB()->queryValue(listed, {focused}).value().isNull());
    EXPECT_FALSE(subjects().contains(selected));
    EXPECT_TRUE(subjects().contains(focused));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// A sender who is no contact yet: allocating the first e-mail makes it one, and the contact step
// then gives that contact to the sender's other e-mails. That is this screen's own change: the
// second e-mail, allocated after a Refresh, is saved like the first, and nobody is told of a
// change "by another user".
TEST_F(ClickOnAFolder, TwoEmailsOfANewSenderAllocatedOneAfterTheOtherAreBothSaved)
{
    const QString first = kNotAllocated.at(1);
    const QString second = kNotAllocated.at(2);
    runOnEmails(QStringLiteral("UPDATE Email SET ContactEmailAddress = ?, CompanyContactID = NULL, CompanyID_TEMP = NULL "
                               "WHERE EmailSubject IN (?, ?)"),
                {senderOf(first), first, second});
    const QString sender = senderOf(first);
    ASSERT_EQ(valueIn(m_demo.mainFile(), QStringLiteral("SELECT COUNT(*) FROM CompanyContact WHERE Email = ?"), {sender}).toInt(), 0);
    startOver();

    for (const QString &subject : {first, second}) {
        SCOPED_TRACE(subject.toStdString());
        clickLine(lineOf(subject));
        clickNode(QStringLiteral("CoCoCo3@7")); // Kestrel Structural Engineers
        ASSERT_FALSE(subjects().contains(subject));
        control<QAbstractButton>("cmdRefresh")->click();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    }
    const qint32 contact =
        valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyContactID FROM CompanyContact WHERE Email = ?"), {sender}).toInt();
    ASSERT_NE(contact, 0);
    for (const QString &subject : {first, second}) {
        SCOPED_TRACE(subject.toStdString());
        EXPECT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = ?"), {subject}).toInt(), 1);
        EXPECT_EQ(emailValue(QStringLiteral("SELECT CompanyContactID FROM Email WHERE EmailSubject = ?"), {subject}).toInt(), contact);
        EXPECT_FALSE(subjects().contains(subject));
    }
}

// The e-mail's record open while the same e-mail is allocated from the list, and then saved with a
// change of its own: both are this screen's, so both are kept and nothing is told of another user.
TEST_F(ClickOnAFolder, AnEmailAllocatedWhileItsRecordIsOpenKeepsTheRecordsChangeTooWithoutAReport)
{
    startOver();
    const QString subject = kNotAllocated.at(1);
    const qint32 id = idOf(subject);
    ASSERT_NE(id, 0);
    clickLine(lineOf(subject));
    gnCurEmailID = id;
    QPointer<frmEmail_Edit> record = frmEmail_Edit::showOpen(MDIForm1::existing());
    clickNode(QStringLiteral("CoCoCo3@7"));
    ASSERT_FALSE(subjects().contains(subject));
    ASSERT_GT(gnPendingAllocations, 0);

    auto *fileToJob = record->findChild<QCheckBox *>(QStringLiteral("chkFileToJobYN"));
    ASSERT_NE(fileToJob, nullptr);
    ASSERT_FALSE(fileToJob->isChecked());
    fileToJob->setChecked(true);
    record->cmdSave_Click();
    control<QAbstractButton>("cmdRefresh")->click();

    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    const QVariantMap row = TempDB()
                                ->query(QStringLiteral("SELECT FiledStatusID, FileToJobYN, CompanyContactID FROM email.Email "
                                                       "WHERE EmailID = ?"),
                                        {id})
                                .valueOr({})
                                .value(0);
    EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("FileToJobYN")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("CompanyContactID")).toInt(),
              valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyContactID FROM CompanyContact WHERE Email = ?"),
                      {senderOf(subject)})
                  .toInt());
    EXPECT_FALSE(subjects().contains(subject));
}

// The company dialog opened by a "New" node of the destination tree, really shown: its group box
// set to the group asked for, then saved.
// An allocation click while another program holds the e-mail file past the wait: the click
// writes the allocation into the work list only, so no box says that a step was not done; the
// allocation is kept and saved once the file is free. Where the sender's other e-mails had a
// contact to be given, the box says just that, and the next allocation of the sender gives it.
TEST_F(ClickOnAFolder, AnAllocationClickWhileTheEmailFileIsHeldKeepsTheAllocationAndSaysOnlyWhatIsSo)
{
    const QString subject = kNotAllocated.at(1);
    const QString other = kNotAllocated.at(2);
    const QString filed = QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = ?");
    for (const bool otherToBeGiven : {false, true}) {
        SCOPED_TRACE(otherToBeGiven ? "another e-mail of the sender to be given its contact" : "nothing else to give");
        startOver();
        m_ui.reset();
        QString sender = senderOf(subject);
        if (otherToBeGiven) {
            // The sender's other e-mail without a contact, beside a third e-mail of the sender's
            // stored with one.
            const qint32 contact = valueIn(m_demo.mainFile(), QStringLiteral("SELECT MIN(CompanyContactID) FROM CompanyContact")).toInt();
            runOnEmails(QStringLiteral("UPDATE Email SET ContactEmailAddress = ?, CompanyContactID = NULL, CompanyID_TEMP = NULL "
                                       "WHERE EmailSubject IN (?, ?)"),
                        {sender, subject, other});
            runOnEmails(QStringLiteral("UPDATE Email SET ContactEmailAddress = ?, CompanyContactID = ? WHERE EmailID = "
                                       "(SELECT MIN(EmailID) FROM Email WHERE FiledStatusID = 2)"),
                        {sender, contact});
            startOver();
            m_ui.reset();
        }
        {
            WriteLockHolder holder(m_demo.emailFile());
            ASSERT_TRUE(holder.holding());
            const int wait = EmailDB()->busyTimeout();
            EmailDB()->setBusyTimeout(200);
            clickLine(lineOf(subject));
            clickNode(QStringLiteral("CoCoCo3@7")); // Kestrel Structural Engineers
            EmailDB()->setBusyTimeout(wait);
        }
        EXPECT_FALSE(subjects().contains(subject));
        EXPECT_EQ(TempDB()->queryValue(QStringLiteral("SELECT fUpdatedYN FROM yyEmail_List WHERE EmailSubject = ?"), {subject}).value().toInt(), 1);
        for (const QString &box : errors())
            EXPECT_FALSE(box.contains(QStringLiteral("this step was not done"))) << box.toStdString();
        if (otherToBeGiven) {
            ASSERT_EQ(errors().size(), 1) << errors().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(errors().first(), QStringLiteral("The other e-mails from %1 were not given their contact just now: another "
                                                       "user or program (a filer, the agent) kept %2 in use for longer than the "
                                                       "filer waits for it. The next allocation of an e-mail from %1 gives it to "
                                                       "them.")
                                            .arg(sender, m_demo.emailFile()));
            EXPECT_TRUE(emailValue(QStringLiteral("SELECT CompanyContactID FROM Email WHERE EmailSubject = ?"), {other}).isNull());
        } else {
            EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(emailValue(filed, {subject}).toInt(), 3);

        EXPECT_TRUE(emChanges_Save());
        EXPECT_EQ(emailValue(filed, {subject}).toInt(), 1);
        if (otherToBeGiven) {
            // The sender's next allocation gives the contact to the sender's other e-mails.
            clickLine(lineOf(other));
            clickNode(QStringLiteral("CoCoCo3@7"));
            EXPECT_FALSE(emailValue(QStringLiteral("SELECT CompanyContactID FROM Email WHERE EmailSubject = ?"), {other}).isNull());
        }
    }
}

// The company dialog really shown, given the name (after what first does in it), and saved.
void saveCompanyRecordNamed(const QString &name, const std::function<void(frmCompany_Edit &)> &first = {})
{
    frmCompany_Edit company;
    company.show();
    if (first)
        first(company);
    company.findChild<QLineEdit *>(QStringLiteral("txtCompanyName"))->setText(name);
    company.cmdSave_Click();
}

class CompanyDialogChoosingAGroup : public RecordDialogs {
public:
    explicit CompanyDialogChoosingAGroup(qint32 group) : m_group(group) {}
    void show(RecordDialog dialog, bool /*modal*/) override
    {
        if (dialog != RecordDialog::Company)
            return;
        saveCompanyRecordNamed(QStringLiteral("Harbour View Estates"), [this](frmCompany_Edit &company) {
            auto *groups = company.findChild<QComboBox *>(QStringLiteral("cboGroupID_Primary"));
            groups->setCurrentIndex(groups->findData(m_group));
            chosen = groups->currentIndex() >= 0;
        });
    }
    bool chosen = false;

private:
    qint32 m_group;
};

TEST_F(ClickOnAFolder, ANewCompanyFromASuppliersNewNodeKeepsTheGroupChosenInItsDialog)
{
    const QString main = m_demo.mainFile();
    const auto groupNamed = [this, &main](const char *name) {
        return valueIn(main, QStringLiteral("SELECT GroupID FROM zmtGroup WHERE GroupName = ?"), {QString::fromLatin1(name)}).toInt();
    };
    const qint32 client = groupNamed("Client");
    ASSERT_NE(client, 0);
    ASSERT_NE(client, groupNamed("Supplier"));
    clickArrow(m_screen->TreeView2(), root(QStringLiteral("By Supplier")));
    clickArrow(m_screen->TreeView2(), root(QStringLiteral("By Client/Job")));

    CompanyDialogChoosingAGroup dialogs(client);
    const QString subject = kNotAllocated.at(3);
    clickWithDialogs(dialogs, subject, QStringLiteral("NewSupplier"));
    ASSERT_TRUE(dialogs.chosen);

    const qint32 company =
        valueIn(main, QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = 'Harbour View Estates'")).toInt();
    ASSERT_NE(company, 0);
    EXPECT_EQ(valueIn(main, QStringLiteral("SELECT GroupID_Primary FROM Company WHERE CompanyID = ?"), {company}).toInt(), client);
    EXPECT_EQ(valueIn(main, QStringLiteral("SELECT group_concat(GroupID) FROM CompanyGroup WHERE CompanyID = ?"), {company})
                  .toString(),
              QString::number(client));
    // Its node stands where its group's companies stand, and the e-mail went to it.
    TreeWidgetTree &tree = m_screen->destinationTree();
    const int node = tree.indexOfKey(QStringLiteral("Com%1@1").arg(company));
    ASSERT_NE(node, 0) << dumpTree(tree).toStdString();
    EXPECT_EQ(tree.nodeKey(tree.parentIndex(node)), QStringLiteral("By Client/Job"));
    EXPECT_EQ(tree.indexOfKey(QStringLiteral("Com%1@3").arg(company)), 0);
    EXPECT_FALSE(subjects().contains(subject));
    EXPECT_EQ(TempDB()->queryValue(QStringLiteral("SELECT CompanyID FROM yyEmail_List WHERE EmailSubject = ?"), {subject}).value().toInt(),
              company);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// The company dialog opened by a "New" node of the destination tree, really shown, and cancelled
// while another program (the sqlite3 shell) holds the main file past the wait; then cancelled
// again once the file is free.
class CompanyDialogCancelledUnderALock : public RecordDialogs {
public:
    CompanyDialogCancelledUnderALock(QString mainFile, const ScriptedUiServices &ui) : m_mainFile(std::move(mainFile)), m_ui(ui) {}
    void show(RecordDialog dialog, bool /*modal*/) override
    {
        if (dialog != RecordDialog::Company)
            return;
        company = gnCurCompanyID;
        frmCompany_Edit record;
        record.show();
        {
            WriteLockHolder other(m_mainFile);
            holding = other.holding();
            const int wait = CurrentDB()->busyTimeout();
            CurrentDB()->setBusyTimeout(200);
            record.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
            CurrentDB()->setBusyTimeout(wait);
        }
        boxesAtTheFirstCancel = static_cast<qsizetype>(m_ui.callsOf(UiCallKind::Error).size());
        openAfterTheFirstCancel = record.isVisible();
        companiesAfterTheFirstCancel = rowsOfTheCompany();
        // A record still open is cancelled again, as the user can.
        if (record.isVisible())
            record.findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        openAfterTheSecondCancel = record.isVisible();
    }
    // The company's row and its group rows.
    qint64 rowsOfTheCompany() const
    {
        Result<Database> main = Database::open(m_mainFile);
        return main.value().queryValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM Company WHERE CompanyID = ?) + "
                                                      "(SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ?)"),
                                       {company, company})
            .value()
            .toLongLong();
    }
    qint32 company = 0;
    bool holding = false;
    qsizetype boxesAtTheFirstCancel = -1;
    bool openAfterTheFirstCancel = false;
    qint64 companiesAfterTheFirstCancel = -1;
    bool openAfterTheSecondCancel = true;

private:
    QString m_mainFile;
    const ScriptedUiServices &m_ui;
};

// <New Client> for an e-mail writes the company and its group row at once and opens its record.
// Cancelled while another program holds the main file past the wait, the company cannot be taken
// away: the record stays open, the reason told once, the company still there. Cancelled again
// once the file is free, it goes with its group row, and the e-mail stays where it was.
TEST_F(ClickOnAFolder, CancelOnANewClientUnderALockStaysOpenUntilTheCompanyIsTakenAway)
{
    const QString main = m_demo.mainFile();
    const qint64 companiesBefore = valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong();
    clickArrow(m_screen->TreeView2(), root(QStringLiteral("By Client/Job")));
    CompanyDialogCancelledUnderALock dialogs(main, m_ui);
    const QString subject = kNotAllocated.at(3);
    clickWithDialogs(dialogs, subject, QStringLiteral("NewClient"));

    ASSERT_NE(dialogs.company, 0);
    EXPECT_TRUE(dialogs.holding);
    EXPECT_EQ(dialogs.boxesAtTheFirstCancel, 1) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors().value(0).contains(QStringLiteral(" kept %1 in use ").arg(main))) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dialogs.openAfterTheFirstCancel);
    EXPECT_EQ(dialogs.companiesAfterTheFirstCancel, 2);
    EXPECT_FALSE(dialogs.openAfterTheSecondCancel);
    EXPECT_EQ(dialogs.rowsOfTheCompany(), 0);
    EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong(), companiesBefore);
    EXPECT_EQ(errors().size(), 1) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(subjects().contains(subject));
    EXPECT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = ?"), {subject}).toInt(), 3);
    EXPECT_EQ(m_screen->destinationTree().indexOfKey(QStringLiteral("Com%1@1").arg(dialogs.company)), 0);
}

// The company dialog of a "<New Client>", really shown and saved; then, while the click it came from
// has still to allocate the e-mail to the company, the system asks the filer to end (SIGTERM), and
// the signal's handler tries the quit, as it does again and again until the quit is done.
class CompanyDialogSavedAsTheEndIsAsked : public RecordDialogs {
public:
    void show(RecordDialog dialog, bool /*modal*/) override
    {
        if (dialog != RecordDialog::Company)
            return;
        saveCompanyRecordNamed(QStringLiteral("Quayside Lettings"));
        zEndAtSystemRequest(QStringLiteral("SIGTERM"));
        quitDuringTheClick = zQUIT_AtSystemRequest();
    }
    bool quitDuringTheClick = true;
};

// A quit at the system's request waits for the click of a new client whose record has closed: the
// click allocates the e-mail to the company first, and the quit that follows saves the allocation.
TEST_F(ClickOnAFolder, AnEndAskedForAsANewClientsRecordClosesWaitsForItsAllocation)
{
    clickArrow(m_screen->TreeView2(), root(QStringLiteral("By Client/Job")));
    CompanyDialogSavedAsTheEndIsAsked dialogs;
    const QString subject = kNotAllocated.at(3);
    clickWithDialogs(dialogs, subject, QStringLiteral("NewClient"));

    EXPECT_FALSE(dialogs.quitDuringTheClick);
    EXPECT_FALSE(filerProgramEnded());
    const qint32 company =
        valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = 'Quayside Lettings'")).toInt();
    ASSERT_NE(company, 0);
    EXPECT_EQ(TempDB()->queryValue(QStringLiteral("SELECT CompanyID FROM yyEmail_List WHERE EmailSubject = ?"), {subject}).value().toInt(),
              company);
    EXPECT_TRUE(zQUIT_AtSystemRequest());
    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(emailValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = ?"), {subject}).toInt(), 1);
    EXPECT_EQ(emailValue(QStringLiteral("SELECT CompanyID_TEMP FROM Email WHERE EmailSubject = ?"), {subject}).toInt(), company);
}

// An e-mail unallocated from its folder node while the list shows a record list comes back in the
// list of e-mails, which the list then is: a click on a line previews the e-mail and opens no record.
TEST_F(PendingAllocations, UnallocatingFromATreeNodeOverARecordListShowsAndActsOnEmails)
{
    const QString subject = kNotAllocated.at(0);
    startOver();
    junk(subject);
    choose("mnuOptCompanyList");
    ASSERT_EQ(gnListMode, 4);

    TreeWidgetTree &favourites = m_screen->favouritesTree();
    QTreeWidgetItem *node = favourites.item(favourites.indexOfKey(QStringLiteral("Ema%1").arg(idOf(subject))));
    ASSERT_NE(node, nullptr);
    m_ui.queueConfirm(true);
    QTest::mouseClick(m_screen->TreeView3()->viewport(), Qt::LeftButton, {},
                      m_screen->TreeView3()->visualItemRect(node).center());
    EXPECT_EQ(gnListMode, 1);
    ASSERT_TRUE(subjects().contains(subject));

    m_dialogs.shown.clear();
    clickLine(lineOf(subject));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_EQ(text("lblContactEmail"), column(2).at(lineOf(subject)));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// File-It waits for the agent's run: an e-mail the agent leaves unfiled, here because it is still
// unread, stays in the Allocated Not Filed list with the agent's reason in its own column and in the
// preview's heading; read, it is filed and leaves the list.
TEST_F(FilingRoad, AnUnreadEmailStaysListedWithItsReasonAfterFileIt)
{
    clickEntry(m_screen->ListView2(), 1); // Allocated Not Filed
    ASSERT_FALSE(subjects().isEmpty());
    const QString subject = subjects().first();
    const qint32 email = valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = ?"), {subject}).toInt();
    ASSERT_NE(email, 0);
    const int noteColumn = 10;
    ASSERT_EQ(m_list->model()->headerData(noteColumn, Qt::Horizontal).toString(), QStringLiteral("Not Filed Because"));

    const auto fileIt = [&] {
        clickLine(lineOf(subject));
        m_ui.queueConfirm(true);
        quickFile("mnuoptQuickFile_File");
    };
    fileIt();
    const QVariantMap unfiled = emailOf(email);
    EXPECT_EQ(unfiled.value(QStringLiteral("FiledStatusID")).toInt(), 1);
    const QString note = unfiled.value(QStringLiteral("FilingNote")).toString();
    EXPECT_TRUE(note.contains(QStringLiteral("unread"))) << note.toStdString() << agentLog().toStdString();
    ASSERT_TRUE(subjects().contains(subject));
    EXPECT_EQ(column(noteColumn).at(lineOf(subject)), note);
    clickLine(lineOf(subject));
    EXPECT_TRUE(shownOnScreen("lblFilingNote"));
    EXPECT_EQ(text("lblFilingNote"), QStringLiteral("Not filed: ") + note);

    readInMailProgram(emailOf(email).value(QStringLiteral("OutlookMsgUniqueID")).toString());
    fileIt();
    EXPECT_EQ(emailOf(email).value(QStringLiteral("FiledStatusID")).toInt(), 2) << agentLog().toStdString();
    EXPECT_TRUE(emailOf(email).value(QStringLiteral("FilingNote")).isNull());
    EXPECT_FALSE(subjects().contains(subject));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
}

// An agent that hangs over File-It is not waited for without end: once the limit has passed the
// filer stops it and the programs it started, and says what was not done. The e-mail keeps its
// allocation and its line, and its request is withdrawn, so the next File-It, with the agent working
// again, files it at once.
TEST_F(FilingRoad, FileItStopsAnAgentThatHangsAndTheEmailStaysReadyToFile)
{
    clickEntry(m_screen->ListView2(), 1); // Allocated Not Filed
    ASSERT_FALSE(subjects().isEmpty());
    const QString subject = subjects().first();
    const qint32 email = valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = ?"), {subject}).toInt();
    ASSERT_NE(email, 0);
    readInMailProgram(emailOf(email).value(QStringLiteral("OutlookMsgUniqueID")).toString());

    // The agent, as the launcher starts it, hangs and leaves a program of its own hanging too.
    const QString agent = m_demo.agentFolder + QStringLiteral("ZymAgent");
    ASSERT_TRUE(QFile::rename(agent, agent + QStringLiteral(".working")));
    const QString sleeperFile = m_tmp.path() + QStringLiteral("/sleeper.pid");
    {
        QFile hanging(agent);
        ASSERT_TRUE(hanging.open(QIODevice::WriteOnly));
        hanging.write(QStringLiteral("#!/bin/sh\nsleep 30 &\necho $! > '%1'\nwait\n").arg(sleeperFile).toUtf8());
    }
    ASSERT_TRUE(QFile::setPermissions(agent, QFile::permissions(agent) | QFile::ExeOwner));
    const AgentRunRules previous = agentRunRules();
    AgentRunRules rules = previous;
    rules.runWaitLimit = std::chrono::seconds(2);
    setAgentRunRules(rules);
    const auto restoreRules = qScopeGuard([&] { setAgentRunRules(previous); });

    clickLine(lineOf(subject));
    m_ui.queueConfirm(true);
    quickFile("mnuoptQuickFile_File");

    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("The agent's run for FILEONE_MAILBOXID=1 did not end within 2 seconds "
                                                   "and was stopped: the e-mail handed to it was not filed and stays "
                                                   "allocated, ready to file again. Its log tells more.")});
    EXPECT_EQ(emailOf(email).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_TRUE(subjects().contains(subject));
    EXPECT_FALSE(QFile::exists(m_demo.agentFolder + vars::kPendingFileName));
    QFile sleeper(sleeperFile);
    ASSERT_TRUE(sleeper.open(QIODevice::ReadOnly));
    const qint64 sleeperPid = sleeper.readAll().trimmed().toLongLong();
    ASSERT_GT(sleeperPid, 0);
    // Gone, or ended and not reaped yet.
    const auto running = [sleeperPid] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(sleeperPid));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
    };
    QDeadlineTimer gone(5000);
    while (running() && !gone.hasExpired())
        QThread::msleep(10);
    EXPECT_FALSE(running());

    ASSERT_TRUE(QFile::remove(agent));
    ASSERT_TRUE(QFile::rename(agent + QStringLiteral(".working"), agent));
    setAgentRunRules(previous);
    clickLine(lineOf(subject));
    m_ui.queueConfirm(true);
    quickFile("mnuoptQuickFile_File");
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1) << shown(UiCallKind::Error).join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(emailOf(email).value(QStringLiteral("FiledStatusID")).toInt(), 2) << agentLog().toStdString();
    EXPECT_FALSE(subjects().contains(subject));
}

// File-It fills the list anew once the agent's run has ended: the first line is then the selected
// one, the one previewed (with the reason it waits, when it has one) and the one the next action takes.
TEST_F(FilingRoad, AfterFileItsReloadTheSelectedLineIsThePreviewedOne)
{
    clickEntry(m_screen->ListView2(), 1); // Allocated Not Filed
    ASSERT_GE(m_list->model()->rowCount(), 2);
    clickLine(1);
    m_ui.queueConfirm(true);
    quickFile("mnuoptQuickFile_File");
    ASSERT_GT(m_list->model()->rowCount(), 0);

    QList<qint32> selected;
    for (const QModelIndex &line : m_list->selectionModel()->selectedRows())
        selected << m_list->model()->index(line.row(), 0).data().toInt();
    const qint32 first = m_list->model()->index(0, 0).data().toInt();
    ASSERT_EQ(selected, QList<qint32>{first});
    EXPECT_EQ(m_screen->listView1().selectedKeysFromLast(), QStringList{QStringLiteral("Ema%1").arg(first)});
    EXPECT_EQ(text("lblEmailDate"), column(4).at(0));
    EXPECT_EQ(text("lblContactEmail"), column(2).at(0));
    EXPECT_EQ(m_screen->txtPreviewPane()->toPlainText(),
              QString(previewBodyText(first)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const QString note = column(10).at(0);
    EXPECT_EQ(shownOnScreen("lblFilingNote"), !note.isEmpty());
    EXPECT_EQ(text("lblFilingNote"), note.isEmpty() ? QString() : QStringLiteral("Not filed: ") + note);
}

// Import waits for the agent's run, showing meanwhile that the agent is at work: the list then
// holds every e-mail imported, without a Refresh. A run that cannot do its work is reported.
TEST_F(FilingScreenWithTheAgent, AfterImportTheListHoldsEveryImportedEmail)
{
    demo::OfficeBuilder office(m_tmp.path() + QStringLiteral("/demo"));
    QStringList delivered;
    for (int i = 1; i <= 40; ++i) {
        demo::MailMessage message;
        const QString subject = QStringLiteral("Site visit request %1").arg(i);
        message.from(QStringLiteral("Sam Reid"), QStringLiteral("sam.reid@example.org"))
            .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex.morgan@example.com"))
            .subject(subject)
            .date(QDateTime::currentDateTime().addSecs(-60 * i))
            .body(QStringLiteral("Could you visit the site?"));
        ASSERT_TRUE(office.deliver(QStringLiteral("alex.morgan"), QStringLiteral("Inbox"), message, false));
        delivered << subject;
    }

    QStringList busy;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (m_ui.statusVisible())
            busy << m_ui.statusText();
    });
    watch.start(20);
    m_ui.queueConfirm(true);
    control<QAbstractButton>("cmdRefreshSource")->click();
    watch.stop();
    EXPECT_TRUE(busy.contains(QStringLiteral("Importing..."))) << busy.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(m_ui.statusVisible());
    for (const QString &subject : delivered)
        EXPECT_TRUE(subjects().contains(subject)) << subject.toStdString();
    EXPECT_EQ(text("lblRecordCount"), QString::number(subjects().size()));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();

    // Another run holds the mailbox: the agent leaves it, and the screen says so.
    QFile lock(QDir(emGetf_DocPathHoldingArea()).filePath(QStringLiteral("ZymAgent_MB01.lock")));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
    m_ui.queueConfirm(true);
    control<QAbstractButton>("cmdRefreshSource")->click();
    EXPECT_EQ(errors(), QStringList{QStringLiteral("The agent's run for IMPORT_MAILBOXID=1 ended with exit status 4: another "
                                                   "run of the agent is working on the mailbox, or importing from the same "
                                                   "program folder; try again when it has ended. Its log tells more.")});
    ::flock(lock.handle(), LOCK_UN);
}

// With a display, the agent that finds its mailbox busy says so in a box of its own, naming the run
// that holds it; the screen that waited for it adds no second box for the same event. (Without a
// display the agent shows nothing, and the screen's box is the one: see above.) The agent runs on a
// display of the test's own (Xvfb), where the test reads the box's title and answers it.
TEST_F(FilingScreenWithTheAgent, ABusyMailboxIsToldOnceInTheAgentsOwnBox)
{
    const zym::test::XvfbDisplay display;
    QString displayError;
    ASSERT_TRUE(display.running(&displayError)) << displayError.toStdString();
    // The launcher and the agent take the screen's environment.
    qputenv("DISPLAY", display.name().toLocal8Bit());
    const auto xdotool = [](const QStringList &arguments) {
        QProcess run;
        run.start(QStringLiteral("xdotool"), arguments);
        run.waitForFinished(30000);
        return QString::fromLocal8Bit(run.readAllStandardOutput()).trimmed();
    };

    QStringList agentBoxes;
    whileImporting([&] {
        // The agent's box, once it is on the display: its title is kept and OK pressed.
        const QDeadlineTimer deadline(90000);
        QString window;
        while (window.isEmpty() && !deadline.hasExpired()) {
            window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral(".")})
                         .section(QLatin1Char('\n'), 0, 0);
            if (window.isEmpty())
                QThread::msleep(100);
        }
        if (window.isEmpty())
            return;
        agentBoxes << xdotool({QStringLiteral("getwindowname"), window});
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    });
    QFile lock(QDir(emGetf_DocPathHoldingArea()).filePath(QStringLiteral("ZymAgent_MB01.lock")));
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_EQ(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
    m_ui.queueConfirm(true);
    control<QAbstractButton>("cmdRefreshSource")->click();
    ::flock(lock.handle(), LOCK_UN);

    ASSERT_EQ(agentBoxes.size(), 1);
    EXPECT_FALSE(agentBoxes.first().isEmpty());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    QFile agentLog(m_demo.logFolder + QStringLiteral("agent/Log2.txt"));
    ASSERT_TRUE(agentLog.open(QIODevice::ReadOnly));
    EXPECT_TRUE(agentLog.readAll().contains("Another run of the agent is working on mailbox 1"));
}

// The preview shows the selected e-mail whether the mouse or the arrow keys selected it; it drops
// its e-mail once the list shows another status, and is empty once it shows records or nothing.
TEST_F(PendingAllocations, ThePreviewFollowsTheSelectionAndIsClearedWhenTheListChanges)
{
    const auto previewed = [this] {
        return QStringList{text("lblEmailDate"), text("lblContactEmail"), m_screen->txtPreviewPane()->toPlainText()};
    };
    const auto lineShown = [this](int row) {
        return QStringList{column(4).at(row), column(2).at(row),
                           QString(previewBodyText(emailIdOf(row))).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))};
    };
    const QStringList empty{QString(), QString(), QString()};
    ASSERT_GE(m_list->model()->rowCount(), 3);

    clickLine(0);
    EXPECT_EQ(previewed(), lineShown(0));
    m_list->setFocus();
    QTest::keyClick(m_list, Qt::Key_Down);
    EXPECT_EQ(previewed(), lineShown(1));
    QTest::keyClick(m_list, Qt::Key_Down);
    EXPECT_EQ(previewed(), lineShown(2));
    QTest::keyClick(m_list, Qt::Key_Up);
    EXPECT_EQ(previewed(), lineShown(1));

    // Another status drops the e-mail shown before; the preview then follows the line the fill
    // selects, the new list's first.
    struct Case {
        const char *change;
        std::function<void()> make;
        bool firstLineShown;
    };
    const Case cases[] = {
        {"another status", [this] { clickEntry(m_screen->ListView2(), 2); }, true},
        {"a record list", [this] { choose("mnuOptCompanyList"); }, false},
        {"an empty list",
         [this] {
             control<QLineEdit>("txtSearchText")->setText(QStringLiteral("no e-mail says this"));
             control<QAbstractButton>("cmdSearch_Apply")->click();
             ASSERT_EQ(m_list->model()->rowCount(), 0);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        choose("mnuOptEmailList");
        clickLine(1);
        ASSERT_EQ(previewed(), lineShown(1));
        const QStringList before = previewed();
        c.make();
        if (c.firstLineShown) {
            ASSERT_GT(m_list->model()->rowCount(), 0);
            EXPECT_NE(previewed(), before);
            EXPECT_EQ(previewed(), lineShown(0));
        } else {
            EXPECT_EQ(previewed(), empty);
        }
        EXPECT_FALSE(shownOnScreen("lblFilingNote"));
    }
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// After every fill of the e-mail list (the screen's start, another status, Refresh) the line shown
// selected, the e-mail previewed and the e-mails Delete takes are one and the same: the first line.
// Delete takes its lines out without a fill, leaving none selected, none previewed and none to take.
TEST_F(PendingAllocations, AfterEveryFillTheSelectedLineIsThePreviewedOneAndTheOneDeleteTakes)
{
    const auto selectedIds = [this] {
        QList<qint32> ids;
        for (const QModelIndex &line : m_list->selectionModel()->selectedRows())
            ids << emailIdOf(line.row());
        return ids;
    };
    const auto actedOn = [this] {
        QList<qint32> ids;
        for (const QString &key : m_screen->listView1().selectedKeysFromLast())
            ids << Getx_KeyID(key, QStringLiteral("Ema"));
        return ids;
    };
    const auto previewed = [this] {
        return QStringList{text("lblEmailDate"), text("lblContactEmail"), m_screen->txtPreviewPane()->toPlainText()};
    };
    const auto expectAgreement = [&](const char *after, bool firstLineSelected) {
        SCOPED_TRACE(after);
        const QList<qint32> selected = selectedIds();
        EXPECT_EQ(actedOn(), selected);
        if (!firstLineSelected || m_list->model()->rowCount() == 0) {
            EXPECT_TRUE(selected.isEmpty());
            EXPECT_EQ(previewed(), (QStringList{QString(), QString(), QString()}));
            return;
        }
        ASSERT_EQ(selected, QList<qint32>{emailIdOf(0)});
        EXPECT_EQ(previewed(), (QStringList{column(4).at(0), column(2).at(0),
                                            QString(previewBodyText(selected.at(0)))
                                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))}));
    };
    const auto emailCount = [this] { return emailValue(QStringLiteral("SELECT COUNT(*) FROM Email")).toInt(); };
    const auto deleteSelected = [&] {
        const QList<qint32> taken = selectedIds();
        const int before = emailCount();
        m_ui.queueConfirm(true);
        control<QAbstractButton>("cmdDelete")->click();
        EXPECT_EQ(emailCount(), before - static_cast<int>(taken.size()));
        for (qint32 id : taken)
            EXPECT_EQ(emailValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailID = ?"), {id}).toInt(), 0);
    };

    expectAgreement("the screen's start", true);
    for (int status = 0; status < m_screen->ListView2()->topLevelItemCount(); ++status) {
        clickEntry(m_screen->ListView2(), status);
        expectAgreement("another status", true);
    }
    clickEntry(m_screen->ListView2(), 0);
    clickLine(2);
    control<QAbstractButton>("cmdRefresh")->click();
    expectAgreement("Refresh", true);
    const int lines = m_list->model()->rowCount();
    deleteSelected();
    EXPECT_EQ(m_list->model()->rowCount(), lines - 1);
    expectAgreement("Delete", false);
    deleteSelected();
    EXPECT_EQ(m_list->model()->rowCount(), lines - 1);
    control<QAbstractButton>("cmdRefresh")->click();
    expectAgreement("Refresh after Delete", true);
    deleteSelected();
    EXPECT_EQ(m_list->model()->rowCount(), lines - 2);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// While the screen waits for the agent the windows run, so a second Import can be asked for: it is
// refused, and the first run's end is taken as it came.
TEST_F(FilingScreenWithTheAgent, ASecondRunAskedForWhileTheAgentWorksIsRefused)
{
    bool askedDuringTheRun = false;
    whileImporting([&] {
        askedDuringTheRun = true;
        m_screen->zImport(false);
    });
    m_ui.queueConfirm(true);
    control<QAbstractButton>("cmdRefreshSource")->click();
    ASSERT_TRUE(askedDuringTheRun);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("The agent is still at work on the last request; ask again when it has ended.")});
}

// A quit asked for while the agent's run goes on, by the QUIT button or by closing the window, is
// refused: the run's end reloads the list on the screen and the databases a quit would close. The
// screen stays, and the list shows what the run imported.
TEST_F(FilingScreenWithTheAgent, QuittingWhileTheAgentWorksIsRefusedAndTheScreenStays)
{
    demo::OfficeBuilder office(m_tmp.path() + QStringLiteral("/demo"));
    demo::MailMessage message;
    const QString subject = QStringLiteral("Arrived while quitting");
    message.from(QStringLiteral("Sam Reid"), QStringLiteral("sam.reid@example.org"))
        .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex.morgan@example.com"))
        .subject(subject)
        .date(QDateTime::currentDateTime())
        .body(QStringLiteral("Hello"));
    ASSERT_TRUE(office.deliver(QStringLiteral("alex.morgan"), QStringLiteral("Inbox"), message, false));

    bool askedDuringTheRun = false;
    whileImporting([&] {
        askedDuringTheRun = true;
        control<QAbstractButton>("cmdQuit")->click();
        MDIForm1::existing()->close();
    });
    m_ui.queueConfirm(true);
    control<QAbstractButton>("cmdRefreshSource")->click();
    ASSERT_TRUE(askedDuringTheRun);
    const QString refused = QStringLiteral("The filer is still at work on the last request; quit when it has ended.");
    EXPECT_EQ(errors(), (QStringList{refused, refused}));
    EXPECT_FALSE(filerProgramEnded());
    QApplication::processEvents();
    ASSERT_EQ(frmFiler::existing(), m_screen);
    EXPECT_TRUE(m_screen->isVisible());
    EXPECT_TRUE(subjects().contains(subject));
}
} // namespace
} // namespace zym::test

namespace zym::test {
namespace {

// The filing screen's program, started for real from the demo office's program folder, before the
// screen of this process starts from the same folder.
class SecondScreen : public FilingScreen {
protected:
    void SetUp() override { buildDemoOffice(); }

    QString workFile() const { return m_demo.filerFolder + defaultFileName(DatabaseKind::Work); }

    // Whether the process holds a lock of the file (the system's table of locks, which the test
    // reads without taking one itself).
    static bool lockedBy(qint64 pid, const QString &path)
    {
        struct stat file {};
        if (::stat(QFile::encodeName(path).constData(), &file) != 0)
            return false;
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly))
            return false;
        const QString inode = QStringLiteral(":%1").arg(file.st_ino);
        for (const QByteArray &line : locks.readAll().split('\n')) {
            const QStringList parts = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
            if (parts.size() > 5 && parts.at(1) == QLatin1String("FLOCK") && parts.at(4) == QString::number(pid) &&
                parts.at(5).endsWith(inode))
                return true;
        }
        return false;
    }
};

// Two screens from one program folder would share its work file: the second one's start would
// empty the first one's list and its pending allocations. The second one says why and ends, and
// the first one's list is as it was.
TEST_F(SecondScreen, ASecondScreenFromTheSameProgramFolderEndsAndLeavesTheFirstOnesListAlone)
{
    const QString program = m_demo.filerFolder + QStringLiteral("ZymFiler");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FILER), program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(QStringLiteral(ZYM_TEST_FILER))));
    QProcessEnvironment environment = unattendedEnvironment(m_tmp.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setWorkingDirectory(m_demo.filerFolder);
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    const auto stopped = qScopeGuard([&first] {
        first.kill();
        first.waitForFinished();
    });

    // The first screen holds its work file and has loaded its list.
    const QString lockFile = workFile() + QStringLiteral(".lock");
    // The lines of the work file's list; 0 while the file or its table is not there yet.
    const auto listed = [this] {
        if (!QFile::exists(workFile()))
            return 0;
        Result<Database> work = Database::open(workFile());
        const Result<QVariant> count =
            work ? work.value().queryValue(QStringLiteral("SELECT COUNT(*) FROM yyEmail_List")) : Result<QVariant>(work.error());
        return count ? count.value().toInt() : 0;
    };
    QDeadlineTimer deadline(120000);
    while (!(lockedBy(first.processId(), lockFile) && listed() > 0) &&
           first.state() == QProcess::Running && !deadline.hasExpired())
        QThread::msleep(100);
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    ASSERT_TRUE(lockedBy(first.processId(), lockFile));
    const int lines = listed();
    ASSERT_GT(lines, 0);
    // An allocation waiting in the first screen's list.
    runIn(workFile(), QStringLiteral("UPDATE yyEmail_List SET DiscardYN = 1, FiledStatusID = 1, fUpdatedYN = 1 "
                                     "WHERE EmailID = (SELECT min(EmailID) FROM yyEmail_List)"));

    Main();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(frmFiler::existing(), nullptr);
    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.front().contains(QStringLiteral("Another filing screen is running from this program folder")))
        << errors.front().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(listed(), lines);
    EXPECT_EQ(valueIn(workFile(), QStringLiteral("SELECT COUNT(*) FROM yyEmail_List WHERE fUpdatedYN = 1 AND DiscardYN = 1"))
                  .toInt(),
              1);
}

// The screen's writes to e-mail rows when another user, another workstation's save or the agent
// got there first, and what they may touch.
class ScreenWrites : public FilingRoad {
protected:
    qint32 idOf(const QString &subject) const
    {
        return valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE EmailSubject = ?"), {subject}).toInt();
    }
    QString emailKey(qint32 emailId) const { return QStringLiteral("Ema%1").arg(emailId); }
    // The e-mail's line dragged onto the first client of "By Client/Job" (company 1), as screen B
    // allocates it; the allocation waits in the work list.
    void allocateToFirstClient(const QString &subject)
    {
        if (root(QStringLiteral("By Client/Job"))->childCount() == 0 || !root(QStringLiteral("By Client/Job"))->isExpanded())
            clickArrow(m_screen->TreeView2(), root(QStringLiteral("By Client/Job")));
        clickLine(lineOf(subject));
        dragSelectionOnto(shownNode(QStringLiteral("Com1@1")));
        ASSERT_NE(m_screen->destinationTree().indexOfKey(emailKey(idOf(subject))), 0);
    }
    // What screen A's save writes when its user allocates the e-mail to the second client.
    void allocatedElsewhereByScreenA(qint32 emailId) const
    {
        const QVariant contact = valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyContactID FROM CompanyContact "
                                                                           "WHERE CompanyID = 2 ORDER BY CompanyContactID LIMIT 1"));
        ASSERT_FALSE(contact.isNull());
        runIn(m_demo.emailFile(),
              QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = 2, CompanyContactID = ?, "
                             "LastUpdatedBYUserID = 99 WHERE EmailID = ?"),
              {contact, emailId});
    }
    // A click on the e-mail's node of the destination tree, answered Yes to "Unallocate this email".
    void unallocateByItsNode(qint32 emailId)
    {
        QTreeWidgetItem *node = shownNode(emailKey(emailId));
        ASSERT_NE(node, nullptr);
        m_ui.queueConfirm(true);
        QTest::mouseClick(m_screen->TreeView2()->viewport(), Qt::LeftButton, {},
                          m_screen->TreeView2()->visualItemRect(node).center());
        ASSERT_EQ(m_ui.callsOf(UiCallKind::Confirm).back().text, QStringLiteral("Unallocate this email"));
    }
    QString allocationOf(qint32 emailId) const
    {
        const QVariantMap row = emailOf(emailId);
        return QStringLiteral("status %1, company %2")
            .arg(row.value(QStringLiteral("FiledStatusID")).toInt())
            .arg(row.value(QStringLiteral("CompanyID_TEMP")).toInt());
    }
    QString errorsShown() const { return shown(UiCallKind::Error).join(QLatin1Char('\n')); }
};

// Screen A allocates and saves an e-mail that screen B had allocated elsewhere: B's save is refused
// and its node of that allocation leaves its tree, so B has nothing left to click that would undo
// A's; the e-mail keeps A's allocation.
TEST_F(ScreenWrites, ARefusedSaveTakesItsStaleNodeOutOfTheTree)
{
    const QString subject = kNotAllocated.at(3);
    const qint32 email = idOf(subject);
    allocateToFirstClient(subject);
    allocatedElsewhereByScreenA(email);

    control<QAbstractButton>("cmdRefresh")->click();

    EXPECT_EQ(errorsShown(), QStringLiteral("\"%1\" was allocated to the contact \"Priya Nair\" of \"Brightwater Housing "
                                            "Association\" by another user or by the agent after your list was loaded, so "
                                            "your allocation of it was not saved. Refresh shows it as it is now; allocate "
                                            "it again if need be.")
                                 .arg(subject));
    EXPECT_EQ(m_screen->destinationTree().indexOfKey(emailKey(email)), 0) << dumpTree(m_screen->destinationTree()).toStdString();
    EXPECT_EQ(m_screen->favouritesTree().indexOfKey(emailKey(email)), 0);
    EXPECT_EQ(allocationOf(email), QStringLiteral("status 1, company 2"));
    // The work list no longer holds the refused allocation.
    EXPECT_EQ(TempDB()->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyEmail_List WHERE EmailID = ? AND CompanyID = 1"),
                                   {email})
                  .value()
                  .toInt(),
              0);
}

// The unallocation through an e-mail's node writes only while the e-mail holds what the screen
// last knew of it: allocated since by another screen, or filed since by the real agent, it keeps
// that, and the user is told why.
TEST_F(ScreenWrites, UnallocatingThroughANodeLeavesWhatAnotherScreenOrTheAgentDidSince)
{
    struct Case {
        const char *name;
        std::function<void(qint32)> meanwhile;
        QString expected;
        QString told;
    };
    const Case cases[] = {
        {"allocated elsewhere by screen A", [this](qint32 email) { allocatedElsewhereByScreenA(email); },
         QStringLiteral("status 1, company 2"),
         QStringLiteral("was allocated anew to the contact \"Priya Nair\" of \"Brightwater Housing Association\" by "
                        "another user or by the agent after your list was loaded, so it was not unallocated.")},
        {"filed by the agent",
         [this](qint32 email) {
             readInMailProgram(emailOf(email).value(QStringLiteral("OutlookMsgUniqueID")).toString());
             runAgent();
         },
         QStringLiteral("status 2, company 1"), QStringLiteral("is filed: unfile it before it is unallocated")},
    };
    const QString subject = kNotAllocated.at(3);
    const qint32 email = idOf(subject);
    const QVariantMap imported = emailOf(email);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, CompanyID_TEMP = ?, "
                                                 "CompanyContactID = ? WHERE EmailID = ?"),
              {imported.value(QStringLiteral("CompanyID_TEMP")), imported.value(QStringLiteral("CompanyContactID")), email});
        clickEntry(m_screen->ListView2(), 0);
        control<QAbstractButton>("cmdRefresh")->click();
        allocateToFirstClient(subject);
        control<QAbstractButton>("cmdRefresh")->click(); // saved: screen B's allocation is in Email
        ASSERT_EQ(allocationOf(email), QStringLiteral("status 1, company 1"));
        m_ui.reset();

        c.meanwhile(email);
        ASSERT_EQ(allocationOf(email), c.expected);
        const QString filed = filedPath(email);
        unallocateByItsNode(email);

        EXPECT_EQ(allocationOf(email), c.expected);
        EXPECT_EQ(filedPath(email), filed);
        EXPECT_TRUE(errorsShown().contains(c.told)) << errorsShown().toStdString();
        if (c.expected.startsWith(QLatin1String("status 2"))) {
            EXPECT_TRUE(QFile::exists(filed)) << filed.toStdString();
        }
    }
}

// File-It of several lines says what it could not do in one box after its walk, each e-mail as it
// is when the box is shown. This screen sent an e-mail to Junk; another screen allocated it to a
// client meanwhile, so this screen's save refuses the Junk; and the other screen deleted it while
// this File-It handed its first e-mail to the agent: the box says it was deleted.
TEST_F(ScreenWrites, TheBoxOfAFileItNamesWhatBecameOfAnEmailWhenItIsShown)
{
    const QString junked = kNotAllocated.at(3);
    const qint32 email = idOf(junked);
    clickEntry(m_screen->ListView2(), 0);
    clickLine(lineOf(junked));
    quickFile("mnuoptQuickFile_Junk");
    allocatedElsewhereByScreenA(email);
    clickEntry(m_screen->ListView2(), 1); // Allocated Not Filed, from the work list: the Junk waits
    ASSERT_GE(m_list->model()->rowCount(), 2);
    clickLine(lineOf(junked));
    const int other = lineOf(junked) == 0 ? 1 : 0;
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      m_list->visualRect(m_list->model()->index(other, 2)).center());
    bool deleted = false;
    m_ui.setStatusShown([&](const QString &text) {
        if (deleted || text != QLatin1String("Filing..."))
            return;
        deleted = true;
        Result<Database> otherScreen = Database::open(m_demo.emailFile());
        ASSERT_TRUE(otherScreen) << otherScreen.errorText().toStdString();
        for (const char *table : {"EmailFile", "EmailCompanyContact", "Email"})
            ASSERT_TRUE(otherScreen.value().execute(QStringLiteral("DELETE FROM %1 WHERE EmailID = ?").arg(QLatin1String(table)),
                                                    {email}));
    });
    m_ui.reset();
    m_ui.queueConfirm(true);
    quickFile("mnuoptQuickFile_File");
    m_ui.setStatusShown({});

    ASSERT_TRUE(deleted);
    const QStringList boxes = shown(UiCallKind::Error);
    ASSERT_EQ(boxes.size(), 1) << errorsShown().toStdString();
    EXPECT_TRUE(boxes.first().contains(QStringLiteral("\"%1\" was deleted by another user after your list was loaded, so "
                                                      "your allocation of it to Junk was not saved.")
                                           .arg(junked)))
        << boxes.first().toStdString();
    EXPECT_FALSE(boxes.first().contains(QStringLiteral("allocated to"))) << boxes.first().toStdString();
    EXPECT_FALSE(subjects().contains(junked));
}

// "Filed To" may name only the e-mail's own message file: the e-mail dialog refuses anything else
// when saved (keeping the user's other changes), and Unfile and Delete leave such a file where it
// is, whatever the row was made to say; the company's signed contract survives with its bytes.
TEST_F(ScreenWrites, FiledToNamesOnlyTheEmailsOwnMessageFile)
{
    clickEntry(m_screen->ListView2(), 2); // Filed
    // One filed into a client's folder, and another filed e-mail.
    qint32 email = 0;
    qint32 other = 0;
    for (int row = 0; row < m_list->model()->rowCount(); ++row) {
        const qint32 id = m_list->model()->index(row, 0).data().toInt();
        if (email == 0 && filedPath(id).startsWith(m_demo.documentsFolder + QStringLiteral("Companies/")))
            email = id;
        else if (other == 0)
            other = id;
    }
    ASSERT_NE(email, 0);
    ASSERT_NE(other, 0);
    const QString subject = emailOf(email).value(QStringLiteral("EmailSubject")).toString();
    const QString own = filedPath(email);
    ASSERT_TRUE(QFile::exists(own)) << own.toStdString();
    ASSERT_TRUE(own.startsWith(m_demo.documentsFolder + QStringLiteral("Companies/"))) << own.toStdString();
    const QString mailFolder = QFileInfo(own).path() + QLatin1Char('/');
    const QString companyFolder =
        m_demo.documentsFolder + QStringLiteral("Companies/") +
        own.mid(m_demo.documentsFolder.size() + 10).section(QLatin1Char('/'), 0, 0) + QLatin1Char('/');
    const QString contract = companyFolder + QStringLiteral("Contract-signed.pdf");
    const QByteArray signedCopy("%PDF-1.4 the only signed copy");
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(contract, signedCopy));
    const QString handSaved = companyFolder + QStringLiteral("hand-saved.eml");
    ASSERT_TRUE(QFile::copy(own, handSaved));
    const QString link = mailFolder + QStringLiteral("link.eml");
    ASSERT_TRUE(QFile::link(contract, link));
    const QString outside = m_tmp.path() + QStringLiteral("/outside.eml");
    ASSERT_TRUE(QFile::copy(own, outside));
    const QString othersMessage = filedPath(other);
    ASSERT_TRUE(QFile::exists(othersMessage));

    const QString named[] = {contract, handSaved, link, outside, othersMessage};
    for (const QString &path : named) {
        SCOPED_TRACE(path.toStdString());
        m_ui.reset();
        gnCurEmailID = email;
        QPointer<frmEmail_Edit> dialog = frmEmail_Edit::showOpen(MDIForm1::existing());
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocPath"))->setPlainText(QFileInfo(path).path() + QLatin1Char('/'));
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocFileName"))->setPlainText(QFileInfo(path).fileName());
        dialog->findChild<QLineEdit *>(QStringLiteral("txtEmailSubject"))->setText(subject + QStringLiteral(" (checked)"));
        dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(filedPath(email), own);
        EXPECT_EQ(emailOf(email).value(QStringLiteral("EmailSubject")).toString(), subject + QStringLiteral(" (checked)"));
        EXPECT_TRUE(errorsShown().contains(QStringLiteral("\"Filed To\" was not changed: \"") + path))
            << errorsShown().toStdString();
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailSubject = ? WHERE EmailID = ?"), {subject, email});
    }

    // A colleague writes the contract into the row itself: Unfile leaves it, and the e-mail filed.
    runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
          {companyFolder, QStringLiteral("Contract-signed.pdf"), email});
    m_ui.reset();
    clickEntry(m_screen->ListView2(), 2);
    clickLine(lineOf(subject));
    m_ui.queueConfirm(true);
    control<QPushButton>("cmdUnFile")->click();
    EXPECT_TRUE(errorsShown().contains(QStringLiteral("\"%1\" was not unfiled").arg(subject))) << errorsShown().toStdString();
    EXPECT_EQ(emailOf(email).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    EXPECT_EQ(filedPath(email), contract);

    // Delete takes the record and leaves the contract.
    clickLine(lineOf(subject));
    m_ui.queueConfirm(true);
    quickFile("mnuoptQuickFile_Delete");
    EXPECT_TRUE(emailOf(email).isEmpty());
    QFile kept(contract);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), signedCopy);
    EXPECT_TRUE(QFile::exists(othersMessage));
    QDirIterator holding(emGetf_DocPathHoldingArea(), QDir::Files, QDirIterator::Subdirectories);
    while (holding.hasNext())
        EXPECT_FALSE(holding.next().endsWith(QStringLiteral("Contract-signed.pdf")));
}

// The e-mail dialog's "Filed Status" never goes to or from Filed by itself: a filed e-mail set to
// Not Allocated or Ready To File, and one not filed set to Filed, keep their status with their
// files, action and message where they are, and the user is told why; the other changes are
// saved. The real agent's next run finds nothing half-filed: the filed e-mail stays as it is, and
// the ready one is filed for real.
TEST_F(ScreenWrites, TheFiledStatusGoesToAndFromFiledOnlyThroughTheFilingSteps)
{
    const qint32 filed =
        valueIn(m_demo.emailFile(), QStringLiteral("SELECT MIN(EmailID) FROM Email WHERE FiledStatusID = 2 AND ActionID IS NOT NULL "
                                                   "AND EmailDocPath LIKE ?"),
                {m_demo.documentsFolder + QStringLiteral("Companies/%")})
            .toInt();
    ASSERT_NE(filed, 0);
    const QString readySubject = kNotAllocated.at(3);
    const qint32 ready = idOf(readySubject);
    allocateToFirstClient(readySubject);
    control<QAbstractButton>("cmdRefresh")->click();
    ASSERT_EQ(allocationOf(ready), QStringLiteral("status 1, company 1"));
    readInMailProgram(emailOf(ready).value(QStringLiteral("OutlookMsgUniqueID")).toString());
    const qint32 notAllocated = idOf(kNotAllocated.at(0));

    // What filing did, or did not yet do, for the e-mail: its status, its file, its action and the
    // file that names, and where its message lies in the store.
    const auto filingOf = [this](qint32 email) {
        const QVariantMap row = emailOf(email);
        const QVariant action = row.value(QStringLiteral("ActionID"));
        const QString actionFile = valueIn(m_demo.actionFile(), QStringLiteral("SELECT EmailDocPath || EmailDocFileName "
                                                                                "FROM Action WHERE ActionID = ?"),
                                           {action})
                                       .toString();
        return QStringList{row.value(QStringLiteral("FiledStatusID")).toString(), filedPath(email),
                           QFile::exists(filedPath(email)) ? QStringLiteral("there") : QStringLiteral("missing"),
                           action.toString(), actionFile,
                           messageFile(row.value(QStringLiteral("OutlookMsgUniqueID")).toString())};
    };
    struct Case {
        const char *name;
        qint32 email;
        const char *chosen;
        const char *told;
    };
    const Case cases[] = {
        {"filed, set to Not Allocated", filed, "Not Allocated", "the e-mail is filed, and only Unfile"},
        {"filed, set to Ready To File", filed, "Ready To File", "the e-mail is filed, and only Unfile"},
        {"ready, set to Filed", ready, "Filed", "only the agent files an e-mail"},
        {"not allocated, set to Filed", notAllocated, "Filed", "only the agent files an e-mail"},
    };
    const QStringList filedBefore = filingOf(filed);
    ASSERT_EQ(filedBefore.at(2), QStringLiteral("there"));
    ASSERT_EQ(filedBefore.at(4), filedBefore.at(1));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = filingOf(c.email);
        const QString subject = emailOf(c.email).value(QStringLiteral("EmailSubject")).toString();
        m_ui.reset();
        gnCurEmailID = c.email;
        QPointer<frmEmail_Edit> dialog = frmEmail_Edit::showOpen(MDIForm1::existing());
        auto *status = dialog->findChild<QComboBox *>(QStringLiteral("cboFiledStatusID"));
        status->setCurrentIndex(status->findText(QLatin1String(c.chosen)));
        dialog->findChild<QLineEdit *>(QStringLiteral("txtEmailSubject"))->setText(subject + QStringLiteral(" (checked)"));
        dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(dialog.isNull());
        EXPECT_EQ(filingOf(c.email), before);
        EXPECT_EQ(emailOf(c.email).value(QStringLiteral("EmailSubject")).toString(), subject + QStringLiteral(" (checked)"));
        EXPECT_TRUE(errorsShown().startsWith(QStringLiteral("The filed status was not changed: ") + QLatin1String(c.told)))
            << errorsShown().toStdString();
        EXPECT_TRUE(errorsShown().endsWith(QStringLiteral(" The other changes were saved."))) << errorsShown().toStdString();
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailSubject = ? WHERE EmailID = ?"), {subject, c.email});
    }

    runAgent();
    EXPECT_EQ(filingOf(filed), filedBefore);
    const QStringList filedNow = filingOf(ready);
    EXPECT_EQ(filedNow.at(0), QStringLiteral("2"));
    EXPECT_TRUE(filedNow.at(1).startsWith(m_demo.documentsFolder + QStringLiteral("Companies/"))) << filedNow.at(1).toStdString();
    EXPECT_EQ(filedNow.at(2), QStringLiteral("there"));
    EXPECT_EQ(filedNow.at(4), filedNow.at(1));
}

// The e-mail record puts back what the e-mail may not take ("Filed To" naming another e-mail's
// message, a status only filing sets) and tells it in one box with the save's own outcome, written
// once that outcome is known: "The other changes were saved." only after they were. With the
// e-mail file held past the wait by another program, or a date that is not one, nothing is saved:
// the one box says why and speaks of no save, the record stays open with the subject typed, and
// Save again, the cause gone, writes it without a word.
TEST_F(ScreenWrites, TheEmailRecordSaysTheOtherChangesWereSavedOnlyAfterTheyWere)
{
    const qint32 email = idOf(kNotAllocated.at(0));
    const QString subject = kNotAllocated.at(0);
    const QString own = filedPath(email);
    const QString othersMessage = filedPath(idOf(kNotAllocated.at(3)));
    ASSERT_TRUE(QFile::exists(othersMessage)) << othersMessage.toStdString();
    enum class Kept { FiledTo, FiledStatus };
    enum class Outcome { AllSaved, FileHeld, NotADate };
    for (const Kept kept : {Kept::FiledTo, Kept::FiledStatus}) {
        for (const Outcome outcome : {Outcome::AllSaved, Outcome::FileHeld, Outcome::NotADate}) {
            SCOPED_TRACE(testing::Message() << (kept == Kept::FiledTo ? "Filed To" : "Filed Status") << ", "
                                            << (outcome == Outcome::AllSaved      ? "saved"
                                                : outcome == Outcome::FileHeld ? "the e-mail file held"
                                                                               : "not a date"));
            m_ui.reset();
            gnCurEmailID = email;
            QPointer<frmEmail_Edit> dialog = frmEmail_Edit::showOpen(MDIForm1::existing());
            auto *subjectBox = dialog->findChild<QLineEdit *>(QStringLiteral("txtEmailSubject"));
            auto *folderBox = dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocPath"));
            auto *status = dialog->findChild<QComboBox *>(QStringLiteral("cboFiledStatusID"));
            auto *date = dialog->findChild<QLineEdit *>(QStringLiteral("txtEmailSentDateTime"));
            const QString sent = date->text();
            subjectBox->setText(subject + QStringLiteral(" (revised)"));
            if (kept == Kept::FiledTo) {
                folderBox->setPlainText(QFileInfo(othersMessage).path() + QLatin1Char('/'));
                dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocFileName"))->setPlainText(QFileInfo(othersMessage).fileName());
            } else {
                status->setCurrentIndex(status->findText(QStringLiteral("Filed")));
            }
            if (outcome == Outcome::NotADate)
                date->setText(QStringLiteral("not a date"));
            {
                std::optional<WriteLockHolder> other;
                if (outcome == Outcome::FileHeld) {
                    other.emplace(m_demo.emailFile());
                    ASSERT_TRUE(other->holding());
                }
                const int wait = EmailDB()->busyTimeout();
                EmailDB()->setBusyTimeout(200);
                dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
                EmailDB()->setBusyTimeout(wait);
            }
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

            const QStringList boxes = shown(UiCallKind::Error);
            ASSERT_EQ(boxes.size(), 1) << errorsShown().toStdString();
            const QString box = boxes.first();
            EXPECT_TRUE(box.contains(kept == Kept::FiledTo ? QStringLiteral("\"Filed To\" was not changed: \"") + othersMessage
                                                          : QStringLiteral("The filed status was not changed: only the agent")))
                << box.toStdString();
            if (outcome == Outcome::AllSaved) {
                EXPECT_TRUE(box.endsWith(QStringLiteral(" The other changes were saved."))) << box.toStdString();
                EXPECT_TRUE(dialog.isNull());
                EXPECT_EQ(emailOf(email).value(QStringLiteral("EmailSubject")).toString(), subject + QStringLiteral(" (revised)"));
            } else {
                EXPECT_FALSE(box.contains(QStringLiteral("saved."))) << box.toStdString();
                EXPECT_TRUE(box.contains(outcome == Outcome::FileHeld ? QStringLiteral(" kept %1 in use ").arg(m_demo.emailFile())
                                                                      : QStringLiteral("Email Date: \"not a date\"")))
                    << box.toStdString();
                EXPECT_EQ(emailOf(email).value(QStringLiteral("EmailSubject")).toString(), subject);
                ASSERT_FALSE(dialog.isNull());
                EXPECT_TRUE(dialog->isVisible());
                EXPECT_EQ(subjectBox->text(), subject + QStringLiteral(" (revised)"));
                // What the e-mail may not take is back in its box already.
                EXPECT_EQ(folderBox->toPlainText() + dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocFileName"))->toPlainText(),
                          own);
                EXPECT_EQ(status->currentText(), QStringLiteral("Not Allocated"));

                m_ui.reset();
                date->setText(sent);
                dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                EXPECT_EQ(errorsShown(), QString());
                EXPECT_TRUE(dialog.isNull());
                EXPECT_EQ(emailOf(email).value(QStringLiteral("EmailSubject")).toString(), subject + QStringLiteral(" (revised)"));
            }
            EXPECT_EQ(filedPath(email), own);
            EXPECT_EQ(emailOf(email).value(QStringLiteral("FiledStatusID")).toInt(), 3);
            runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailSubject = ? WHERE EmailID = ?"), {subject, email});
        }
    }
}

// A filed e-mail's record: its company, contact and job are what its document, its action and its
// message were filed under. While it is filed they are refused, put back in their boxes and named
// with the reason, and the subject changed with them is saved; the agent's next run leaves the
// filing as it was. An e-mail the agent filed while its record stood open is refused the same
// way, as the rule goes by the row under the save's lock; one not filed takes the same change.
TEST_F(ScreenWrites, AFiledEmailsCompanyContactAndJobChangeOnlyByUnfilingItFirst)
{
    const qint32 filed =
        valueIn(m_demo.emailFile(), QStringLiteral("SELECT MIN(EmailID) FROM Email WHERE FiledStatusID = 2 AND ActionID IS NOT NULL "
                                                   "AND EmailDocPath LIKE ? AND CompanyID_TEMP IS NOT NULL"),
                {m_demo.documentsFolder + QStringLiteral("Companies/%")})
            .toInt();
    ASSERT_NE(filed, 0);
    const QString readySubject = kNotAllocated.at(3);
    const qint32 filedMeanwhile = idOf(readySubject);
    allocateToFirstClient(readySubject);
    control<QAbstractButton>("cmdRefresh")->click();
    readInMailProgram(emailOf(filedMeanwhile).value(QStringLiteral("OutlookMsgUniqueID")).toString());
    const qint32 notFiled = idOf(kNotAllocated.at(0));

    // Another client with a job, and a second contact at each e-mail's own company, for the boxes
    // to offer.
    const auto companyOf = [this](qint32 email) { return emailOf(email).value(QStringLiteral("CompanyID_TEMP")).toInt(); };
    const auto anotherClient = [this](qint32 company) {
        return valueIn(m_demo.mainFile(), QStringLiteral("SELECT MIN(j.CompanyID) FROM Job AS j WHERE j.CompanyID <> ?"), {company})
            .toInt();
    };
    for (const qint32 email : {filed, filedMeanwhile, notFiled}) {
        // Listed by the e-mail's address, whatever company the e-mail has.
        runIn(m_demo.mainFile(), QStringLiteral("INSERT INTO CompanyContact (CompanyID, FirstName, LastName, Email) "
                                                "VALUES (?, 'Second', 'Contact', ?)"),
              {companyOf(email) == 0 ? 1 : companyOf(email), emailOf(email).value(QStringLiteral("ContactEmailAddress"))});
    }
    // The focus coming into a box as the user clicks it, which fills it with every entry.
    const auto enter = [](QWidget *box) {
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(box, &in);
    };
    // What filing did and what the row says the e-mail was filed by: its status, its file and
    // whether it is there, its action and what that names, and its company, contact and job.
    const auto filingOf = [this](qint32 email) {
        const QVariantMap row = emailOf(email);
        const QVariantMap action = [&] {
            Result<Database> actions = Database::open(m_demo.actionFile());
            return actions.value()
                .query(QStringLiteral("SELECT CompanyID, CompanyContactID, JobID, EmailDocPath || EmailDocFileName AS File "
                                      "FROM Action WHERE ActionID = ?"),
                       {row.value(QStringLiteral("ActionID"))})
                .valueOr({})
                .value(0);
        }();
        return QStringList{row.value(QStringLiteral("FiledStatusID")).toString(), filedPath(email),
                           QFile::exists(filedPath(email)) ? QStringLiteral("there") : QStringLiteral("missing"),
                           action.value(QStringLiteral("File")).toString(), action.value(QStringLiteral("CompanyID")).toString(),
                           action.value(QStringLiteral("CompanyContactID")).toString(), action.value(QStringLiteral("JobID")).toString(),
                           row.value(QStringLiteral("CompanyID_TEMP")).toString(), row.value(QStringLiteral("CompanyContactID")).toString(),
                           row.value(QStringLiteral("JobID")).toString()};
    };
    struct Case {
        const char *name;
        qint32 email;
        bool fileMeanwhile; // the agent files it while the record is open
        bool refused;
    };
    // The e-mail filed meanwhile comes first: the agent's runs after the others would file it before.
    const Case cases[] = {
        {"filed while its record was open", filedMeanwhile, true, true},
        {"filed", filed, false, true},
        {"not filed", notFiled, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        const QString subject = emailOf(c.email).value(QStringLiteral("EmailSubject")).toString();
        gnCurEmailID = c.email;
        QPointer<frmEmail_Edit> dialog = frmEmail_Edit::showOpen(MDIForm1::existing());
        if (c.fileMeanwhile) {
            runAgent();
            ASSERT_EQ(emailOf(c.email).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        }
        const QStringList before = filingOf(c.email);
        const qint32 otherClient = anotherClient(companyOf(c.email));
        ASSERT_NE(otherClient, 0);
        const qint32 otherJob =
            valueIn(m_demo.mainFile(), QStringLiteral("SELECT MIN(JobID) FROM Job WHERE CompanyID = ?"), {otherClient}).toInt();

        // The user chooses another client, another contact and that client's job, and retypes the subject.
        auto *company = dialog->findChild<QComboBox *>(QStringLiteral("cboCompanyID_TEMP"));
        auto *contact = dialog->findChild<QComboBox *>(QStringLiteral("cboCompanyContactID"));
        auto *job = dialog->findChild<QComboBox *>(QStringLiteral("cboJobID"));
        enter(company);
        company->setCurrentIndex(company->findData(otherClient));
        ASSERT_GE(company->currentIndex(), 0);
        const int otherContact = contact->currentIndex() == 0 ? 1 : 0;
        ASSERT_LT(otherContact, contact->count());
        contact->setCurrentIndex(otherContact);
        enter(job);
        job->setCurrentIndex(job->findData(otherJob));
        ASSERT_GE(job->currentIndex(), 0);
        dialog->findChild<QLineEdit *>(QStringLiteral("txtEmailSubject"))->setText(subject + QStringLiteral(" (checked)"));
        const QVariantMap chosen{{QStringLiteral("CompanyID_TEMP"), otherClient},
                                 {QStringLiteral("CompanyContactID"), contact->currentData()},
                                 {QStringLiteral("JobID"), otherJob}};
        dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(dialog.isNull());
        EXPECT_EQ(emailOf(c.email).value(QStringLiteral("EmailSubject")).toString(), subject + QStringLiteral(" (checked)"));
        if (c.refused) {
            EXPECT_EQ(filingOf(c.email), before);
            const QStringList boxes = shown(UiCallKind::Error);
            ASSERT_EQ(boxes.size(), 1) << errorsShown().toStdString();
            EXPECT_EQ(boxes.first(), QStringLiteral("\"Company Name\", \"Company Contact\" and \"Job No\" were not changed: the "
                                                    "e-mail is filed, and what it was filed by changes only after Unfile in the "
                                                    "filing screen has taken its document, its action and its message back. The "
                                                    "other changes were saved."));
            runAgent();
            EXPECT_EQ(filingOf(c.email), before);
        } else {
            EXPECT_EQ(errorsShown(), QString());
            const QVariantMap row = emailOf(c.email);
            for (auto it = chosen.cbegin(); it != chosen.cend(); ++it)
                EXPECT_EQ(row.value(it.key()).toInt(), it.value().toInt()) << it.key().toStdString();
        }
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailSubject = ? WHERE EmailID = ?"), {subject, c.email});
    }
}

// The dialog open on an e-mail that the agent files meanwhile: the status chosen then is not saved,
// as another hand changed it; saved again, the choice is refused as for any filed e-mail, and the
// e-mail stays filed with its file.
TEST_F(ScreenWrites, AStatusChosenWhileTheAgentFilesTheEmailLeavesItFiled)
{
    const QString subject = kNotAllocated.at(3);
    const qint32 email = idOf(subject);
    allocateToFirstClient(subject);
    control<QAbstractButton>("cmdRefresh")->click();
    readInMailProgram(emailOf(email).value(QStringLiteral("OutlookMsgUniqueID")).toString());
    gnCurEmailID = email;
    QPointer<frmEmail_Edit> dialog = frmEmail_Edit::showOpen(MDIForm1::existing());
    ASSERT_EQ(dialog->findChild<QComboBox *>(QStringLiteral("cboFiledStatusID"))->currentText(), QStringLiteral("Ready To File"));

    runAgent();
    ASSERT_EQ(allocationOf(email), QStringLiteral("status 2, company 1"));
    const QString filed = filedPath(email);
    m_ui.reset();
    auto *status = dialog->findChild<QComboBox *>(QStringLiteral("cboFiledStatusID"));
    status->setCurrentIndex(status->findText(QStringLiteral("Not Allocated")));
    dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(dialog.isNull());
    EXPECT_TRUE(errorsShown().contains(QStringLiteral("someone else changed it"))) << errorsShown().toStdString();
    EXPECT_EQ(allocationOf(email), QStringLiteral("status 2, company 1"));

    m_ui.reset();
    dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(errorsShown().startsWith(QStringLiteral("The filed status was not changed: the e-mail is filed")))
        << errorsShown().toStdString();
    EXPECT_EQ(allocationOf(email), QStringLiteral("status 2, company 1"));
    EXPECT_EQ(filedPath(email), filed);
    EXPECT_TRUE(QFile::exists(filed)) << filed.toStdString();
}

// A filing run killed as it takes its plan away, after the e-mail's filing is saved, leaves the plan
// behind. Unfile, Unallocate and Delete then leave the e-mail filed with its files and action, and
// say why: while no run holds the mailbox (the lock of the killed run is free) the box names the plan
// and the run that clears it, never that the agent is filing it just now; while a run holds the
// mailbox it says that. The next run clears the plan and ends 0. Unfiled after that run, the e-mail
// is filed anew by the run after, which ends 0 and leaves no plan.
TEST_F(ScreenWrites, AnUnfileAfterARunKilledAsItTookItsPlanAwayWaitsForTheNextRun)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is needed to kill the agent as it takes its plan away";
    const QString subject = kNotAllocated.at(3);
    const qint32 email = idOf(subject);
    allocateToFirstClient(subject);
    control<QAbstractButton>("cmdRefresh")->click();
    readInMailProgram(emailOf(email).value(QStringLiteral("OutlookMsgUniqueID")).toString());
    const QString plan = filingPlanFolder() + QString::number(email) + QStringLiteral(".plan");
    {
        // The plan is made by a link and taken away by a rename or an unlink, each made through
        // the plans' folder: the first of those in that folder is its removal.
        const QString removal = QStringLiteral("rename,renameat,renameat2,unlink,unlinkat");
        QString plans = filingPlanFolder();
        plans.chop(1);
        QProcess killed;
        killed.setProcessEnvironment(unattendedEnvironment(m_tmp.path() + QStringLiteral("/config")));
        killed.setWorkingDirectory(m_demo.agentFolder);
        killed.start(QStringLiteral("strace"),
                     {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                      QStringLiteral("-P"), plans, QStringLiteral("-e"), QStringLiteral("trace=") + removal,
                      QStringLiteral("-e"), QStringLiteral("inject=%1:signal=KILL:when=1").arg(removal),
                      m_demo.agentFolder + QStringLiteral("ZymAgent"), QStringLiteral("AUTO_FILEALL_MAILBOXID=1")});
        ASSERT_TRUE(killed.waitForFinished(120000));
        ASSERT_TRUE(killed.exitStatus() == QProcess::CrashExit || killed.exitCode() != 0) << "the run was not killed";
    }
    ASSERT_EQ(allocationOf(email), QStringLiteral("status 2, company 1")) << agentLog().toStdString();
    ASSERT_TRUE(QFile::exists(plan));
    const QString filed = filedPath(email);
    const qint64 action = emailOf(email).value(QStringLiteral("ActionID")).toLongLong();
    ASSERT_TRUE(QFile::exists(filed)) << filed.toStdString();
    ASSERT_EQ(actionCount(action), 1);

    // A click on the button for the e-mail's line among the filed ones, answered Yes.
    const auto onTheFiledLine = [&](const char *button) {
        m_ui.reset();
        clickEntry(m_screen->ListView2(), 2); // Filed
        clickLine(lineOf(subject));
        m_ui.queueConfirm(true);
        control<QPushButton>(button)->click();
    };
    const auto unfile = [&] { onTheFiledLine("cmdUnFile"); };
    const struct {
        const char *name;
        const char *button;
        const char *notDone;
    } actions[] = {{"Unfile", "cmdUnFile", "unfiled"}, {"Unallocate", "cmdUnAllocate", "unallocated"}, {"Delete", "cmdDelete", "deleted"}};
    // The killed run's lock file, and a run that holds it.
    const QString lockFile = m_demo.serverFolder + QStringLiteral("Doc_HoldingArea/ZymAgent_MB01.lock");
    for (const bool runHolds : {false, true}) {
        std::optional<int> lock;
        if (runHolds) {
            lock = ::open(QFile::encodeName(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            ASSERT_GE(*lock, 0);
            ASSERT_EQ(::flock(*lock, LOCK_EX | LOCK_NB), 0);
        }
        const auto unlocked = qScopeGuard([&lock] {
            if (lock)
                ::close(*lock);
        });
        for (const auto &a : actions) {
            SCOPED_TRACE(std::string(a.name) + (runHolds ? ", a run holding the mailbox" : ", no run"));
            onTheFiledLine(a.button);
            const QString told = runHolds ? QStringLiteral("The agent is filing \"%1\" just now, so it was not %2.")
                                                .arg(subject, QLatin1String(a.notDone))
                                          : QStringLiteral("\"%1\" was not %2: a run of the agent that stopped part way "
                                                           "through filing it left its filing plan %3, and no run of the "
                                                           "agent is working on its mailbox now.")
                                                .arg(subject, QLatin1String(a.notDone), plan);
            EXPECT_TRUE(errorsShown().contains(told)) << errorsShown().toStdString();
            EXPECT_EQ(errorsShown().contains(QStringLiteral("just now")), runHolds) << errorsShown().toStdString();
            EXPECT_EQ(allocationOf(email), QStringLiteral("status 2, company 1"));
            EXPECT_EQ(filedPath(email), filed);
            EXPECT_TRUE(QFile::exists(filed));
            EXPECT_EQ(actionCount(action), 1);
        }
    }

    runAgent();
    EXPECT_FALSE(QFile::exists(plan));
    EXPECT_EQ(filedPath(email), filed);

    unfile();
    EXPECT_TRUE(errorsShown().isEmpty()) << errorsShown().toStdString();
    ASSERT_EQ(allocationOf(email), QStringLiteral("status 1, company 1"));
    EXPECT_FALSE(QFile::exists(filed));
    EXPECT_EQ(actionCount(action), 0);

    runAgent();
    EXPECT_EQ(allocationOf(email), QStringLiteral("status 2, company 1"));
    const QString refiled = filedPath(email);
    EXPECT_TRUE(refiled.startsWith(m_demo.documentsFolder + QStringLiteral("Companies/"))) << refiled.toStdString();
    EXPECT_TRUE(QFile::exists(refiled));
    EXPECT_EQ(actionCount(emailOf(email).value(QStringLiteral("ActionID")).toLongLong()), 1);
    EXPECT_TRUE(QDir(filingPlanFolder()).entryList({QStringLiteral("*.plan")}, QDir::Files).isEmpty());
}

// A plan the agent refuses (its source lies outside the holding area) for a filed e-mail: the next
// run refuses it once, sets it aside for the administrator under a name no run reads again (with
// its bytes, the reason in the log and on the e-mail's row), and the runs after end 0 without a
// word of it. Before that run Unfile names the plan and the run that clears it; after it, Unfile
// takes the e-mail back, and the file the plan named outside the office's folders is untouched.
TEST_F(ScreenWrites, ARefusedPlanIsSetAsideOnceAndHoldsNothingUpAfter)
{
    const QString subject = QStringLiteral("Crack monitoring results - Linden House");
    const qint32 email = valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE FiledStatusID = 2 AND EmailSubject = ?"),
                                 {subject})
                             .toInt();
    ASSERT_NE(email, 0);
    const QString filed = filedPath(email);
    ASSERT_TRUE(QFile::exists(filed)) << filed.toStdString();
    const QString outside = m_tmp.path() + QStringLiteral("/outside/private.eml");
    const QByteArray privateBytes("a private message outside the office's folders");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(outside).path()));
    {
        QFile file(outside);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(privateBytes), privateBytes.size());
    }
    const QString plan = filingPlanFolder() + QString::number(email) + QStringLiteral(".plan");
    const QByteArray planBytes =
        QJsonDocument(QJsonObject{{QStringLiteral("EmailID"), email},
                                  {QStringLiteral("Moves"),
                                   QJsonArray{QJsonObject{{QStringLiteral("Source"), outside},
                                                          {QStringLiteral("Destination"), QFileInfo(filed).path() + QStringLiteral("/private.eml")},
                                                          {QStringLiteral("EmailFileID"), 0}}}}})
            .toJson();
    ASSERT_TRUE(QDir().mkpath(filingPlanFolder()));
    {
        QFile file(plan);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(planBytes), planBytes.size());
    }
    const auto unfile = [&] {
        m_ui.reset();
        control<QLineEdit>("txtAgeDays_Filed")->setText(QStringLiteral("30"));
        clickEntry(m_screen->ListView2(), 2); // Filed
        clickLine(lineOf(subject));
        m_ui.queueConfirm(true);
        control<QPushButton>("cmdUnFile")->click();
    };
    unfile();
    EXPECT_TRUE(errorsShown().contains(plan)) << errorsShown().toStdString();
    EXPECT_FALSE(errorsShown().contains(QStringLiteral("just now"))) << errorsShown().toStdString();
    EXPECT_EQ(emailOf(email).value(QStringLiteral("FiledStatusID")).toInt(), 2);

    EXPECT_NE(agentRun(), 0);
    const QString first = agentLog();
    EXPECT_TRUE(first.contains(QStringLiteral("names a move that filing never plans"))) << first.toStdString();
    EXPECT_FALSE(QFile::exists(plan));
    const QStringList setAside = QDir(filingPlanFolder()).entryList({QString::number(email) + QStringLiteral(".plan.refused-*")}, QDir::Files);
    ASSERT_EQ(setAside.size(), 1) << QDir(filingPlanFolder()).entryList().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("set aside as ") + filingPlanFolder() + setAside.first())) << first.toStdString();
    EXPECT_EQ(contentOf(filingPlanFolder() + setAside.first()), planBytes);
    EXPECT_TRUE(emailOf(email).value(QStringLiteral("FilingNote")).toString().contains(QStringLiteral("set aside")))
        << emailOf(email).value(QStringLiteral("FilingNote")).toString().toStdString();

    for (int later = 0; later < 2; ++later) {
        SCOPED_TRACE(later);
        EXPECT_EQ(agentRun(), 0) << m_agentOutput.toStdString() << agentLog().toStdString();
        EXPECT_FALSE(agentLog().contains(QStringLiteral("filing plan"), Qt::CaseInsensitive)) << agentLog().toStdString();
    }
    EXPECT_EQ(QDir(filingPlanFolder()).entryList({QString::number(email) + QStringLiteral(".plan*")}, QDir::Files), setAside);

    unfile();
    EXPECT_EQ(errorsShown(), QString());
    EXPECT_EQ(emailOf(email).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_FALSE(QFile::exists(filed));
    EXPECT_TRUE(filedPath(email).startsWith(emGetf_DocPathHoldingArea())) << filedPath(email).toStdString();
    EXPECT_EQ(contentOf(outside), privateBytes);
}

// "Filed To", Unfile, Unallocate and Delete take only the e-mail's own files, known by what they
// hold: a letter a colleague saved by hand into a company's mail folder, named by no e-mail;
// another e-mail's filed message named through "./", "//" or "../" in the folder, even where it
// holds the very bytes of the e-mail's own (one message delivered twice); a company's document
// beside the e-mail's message under the name of one of its attachment rows. Typed into the
// e-mail's record each is refused; written into the row all the same, each survives Unfile,
// Unallocate and Delete with its bytes, and the other e-mail stays filed with its message. The
// e-mail's own message typed through "./" is taken, and kept under its folder's clean name.
TEST_F(ScreenWrites, OnlyTheEmailsOwnFilesPassFiledToAndTheActionsAfterIt)
{
    const auto filedId = [this](const QString &subject) {
        return valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE FiledStatusID = 2 AND EmailSubject = ?"),
                       {subject})
            .toInt();
    };
    const qint32 other = filedId(QStringLiteral("Phase 2 survey - access arrangements"));
    const QString othersMessage = filedPath(other);
    const QByteArray othersBytes = contentOf(othersMessage);
    ASSERT_FALSE(othersBytes.isEmpty()) << othersMessage.toStdString();
    const QString inbox = QFileInfo(othersMessage).path(); // .../Northgate Developments/Mail/Inbox
    const QString othersName = QFileInfo(othersMessage).fileName();
    const QString kestrelMail = QFileInfo(filedPath(filedId(QStringLiteral("Crack monitoring results - Linden House")))).path();
    const QString letter = kestrelMail + QStringLiteral("/Letter-from-client.eml");
    const QByteArray letterBytes = demo::MailMessage()
                                       .from(QStringLiteral("Sam Client"), QStringLiteral("sam@client.example"))
                                       .to(QStringLiteral("Kestrel"), QStringLiteral("office@kestrel.example"))
                                       .subject(QStringLiteral("Letter from a client"))
                                       .date(QDateTime::currentDateTime())
                                       .body(QStringLiteral("Saved by hand."))
                                       .toBytes();
    {
        QFile file(letter);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(letterBytes), letterBytes.size());
    }
    struct Case {
        const char *name;
        const char *victim; // the filed e-mail whose "Filed To" names the file
        QString folder;
        QString fileName;
    };
    const Case cases[] = {
        {"a letter saved by hand", "Crack monitoring results - Linden House", kestrelMail + QLatin1Char('/'),
         QStringLiteral("Letter-from-client.eml")},
        {"another e-mail's message through ./", "Fee proposal for the Mill Lane party wall award", inbox + QStringLiteral("/./"),
         othersName},
        {"another e-mail's message through //", "Re: Stock survey - block list and plans", inbox + QStringLiteral("//"), othersName},
        {"another e-mail's message through ../", "Re: Phase 2 survey - access arrangements",
         inbox + QStringLiteral("/../Inbox/"), othersName},
    };
    // Every filed e-mail listed: both directions, of the last 30 days.
    control<QLineEdit>("txtAgeDays_Filed")->setText(QStringLiteral("30"));
    clickEntry(m_screen->TreeView0(), 0);
    clickEntry(m_screen->ListView2(), 2);
    // The e-mails that name the other's message hold its very bytes as their own.
    for (const Case &c : cases) {
        if (c.fileName == othersName)
            runIn(m_demo.emailFile(),
                  QStringLiteral("UPDATE Email SET (EmailDocSHA256, EmailDocSize) = (SELECT EmailDocSHA256, EmailDocSize "
                                 "FROM Email WHERE EmailID = ?) WHERE EmailID = ?"),
                  {other, filedId(QLatin1String(c.victim))});
    }
    const auto typeFiledTo = [this](qint32 email, const QString &folder, const QString &name) {
        m_ui.reset();
        gnCurEmailID = email;
        QPointer<frmEmail_Edit> dialog = frmEmail_Edit::showOpen(MDIForm1::existing());
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocPath"))->setPlainText(folder);
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocFileName"))->setPlainText(name);
        dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 victim = filedId(QLatin1String(c.victim));
        ASSERT_NE(victim, 0);
        const QString own = filedPath(victim);
        typeFiledTo(victim, c.folder, c.fileName);
        EXPECT_EQ(filedPath(victim), own);
        EXPECT_TRUE(errorsShown().contains(QStringLiteral("\"Filed To\" was not changed: \"") + c.folder + c.fileName))
            << errorsShown().toStdString();
    }
    // Its own message named through "./" is its own, and kept clean.
    const qint32 kestrel = filedId(QStringLiteral("Crack monitoring results - Linden House"));
    const QString kestrelFile = filedPath(kestrel);
    typeFiledTo(kestrel, kestrelMail + QStringLiteral("/./"), QFileInfo(kestrelFile).fileName());
    EXPECT_EQ(errorsShown(), QString());
    EXPECT_EQ(emailOf(kestrel).value(QStringLiteral("EmailDocPath")).toString(), kestrelMail + QLatin1Char('/'));

    // Written into the rows all the same: Unfile, Unallocate and Delete leave each file.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint32 victim = filedId(QLatin1String(c.victim));
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
              {c.folder, c.fileName, victim});
        m_ui.reset();
        clickEntry(m_screen->ListView2(), 2);
        clickLine(lineOf(QLatin1String(c.victim)));
        m_ui.queueConfirm(true);
        control<QPushButton>("cmdUnFile")->click();
        EXPECT_TRUE(errorsShown().contains(QStringLiteral("\"%1\" was not unfiled").arg(QLatin1String(c.victim))))
            << errorsShown().toStdString();
        EXPECT_EQ(emailOf(victim).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        clickLine(lineOf(QLatin1String(c.victim)));
        m_ui.queueConfirm(true);
        control<QPushButton>("cmdUnAllocate")->click();
        EXPECT_EQ(emailOf(victim).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        clickLine(lineOf(QLatin1String(c.victim)));
        m_ui.queueConfirm(true);
        quickFile("mnuoptQuickFile_Delete");
        EXPECT_TRUE(emailOf(victim).isEmpty());
        EXPECT_EQ(contentOf(letter), letterBytes);
        EXPECT_EQ(contentOf(othersMessage), othersBytes);
    }
    EXPECT_EQ(filedPath(other), othersMessage);
    EXPECT_EQ(emailOf(other).value(QStringLiteral("FiledStatusID")).toInt(), 2);

    // A company's price list beside the invoice's message, under the name of an attachment row the
    // invoice has (its bytes recorded): Unfile takes the invoice's own files back and leaves it,
    // and Delete, which takes the invoice's files from the holding area, never reaches it.
    const qint32 invoice = filedId(QStringLiteral("Invoice INV-20931"));
    const QString invoiceMail = QFileInfo(filedPath(invoice)).path() + QLatin1Char('/');
    const QByteArray sent("%PDF the price list as sent");
    runIn(m_demo.emailFile(), QStringLiteral("INSERT INTO EmailFile (EmailID, FileName, FileSHA256, FileSize) VALUES (?, ?, ?, ?)"),
          {invoice, QStringLiteral("Price list.pdf"),
           QString::fromLatin1(QCryptographicHash::hash(sent, QCryptographicHash::Sha256).toHex()), sent.size()});
    const QString priceList = invoiceMail + QStringLiteral("Price list.pdf");
    const QByteArray companys("%PDF the company's own price list");
    {
        QFile file(priceList);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(companys), companys.size());
    }
    m_ui.reset();
    clickEntry(m_screen->ListView2(), 2);
    clickLine(lineOf(QStringLiteral("Invoice INV-20931")));
    m_ui.queueConfirm(true);
    control<QPushButton>("cmdUnFile")->click();
    EXPECT_EQ(emailOf(invoice).value(QStringLiteral("FiledStatusID")).toInt(), 1) << errorsShown().toStdString();
    EXPECT_TRUE(errorsShown().contains(QStringLiteral("\"%1\" stays where it is").arg(priceList))) << errorsShown().toStdString();
    EXPECT_EQ(contentOf(priceList), companys);
    const QString held = filedPath(invoice);
    EXPECT_TRUE(held.startsWith(emGetf_DocPathHoldingArea())) << held.toStdString();
    clickEntry(m_screen->ListView2(), 1);
    clickLine(lineOf(QStringLiteral("Invoice INV-20931")));
    m_ui.queueConfirm(true);
    quickFile("mnuoptQuickFile_Delete");
    EXPECT_TRUE(emailOf(invoice).isEmpty());
    EXPECT_FALSE(QFile::exists(held));
    EXPECT_EQ(contentOf(priceList), companys);
    QDirIterator holding(emGetf_DocPathHoldingArea(), QDir::Files, QDirIterator::Subdirectories);
    while (holding.hasNext()) {
        const QByteArray bytes = contentOf(holding.next());
        EXPECT_NE(bytes, companys);
        EXPECT_NE(bytes, letterBytes);
        EXPECT_NE(bytes, othersBytes);
    }
}

// Another e-mail's filed message, holding the very bytes of this e-mail's (one message delivered
// twice), whose own row spells its folder through "./", "//", "../" or a link to it: typed plainly
// into this e-mail's "Filed To" it is refused all the same, and "Filed To" stays as it was.
TEST_F(ScreenWrites, FiledToRefusesAnotherEmailsMessageHoweverThatEmailsRowSpellsItsFolder)
{
    const qint32 other = idOf(QStringLiteral("Phase 2 survey - access arrangements"));
    const qint32 victim = idOf(QStringLiteral("Fee proposal for the Mill Lane party wall award"));
    for (const qint32 filed : {other, victim})
        ASSERT_EQ(emailOf(filed).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    const QString othersMessage = filedPath(other);
    const QByteArray othersBytes = contentOf(othersMessage);
    ASSERT_FALSE(othersBytes.isEmpty()) << othersMessage.toStdString();
    const QString inbox = QFileInfo(othersMessage).path(); // .../Northgate Developments/Mail/Inbox
    const QString mail = QFileInfo(inbox).path();          // .../Northgate Developments/Mail
    const QString othersName = QFileInfo(othersMessage).fileName();
    ASSERT_TRUE(QFile::link(inbox, mail + QStringLiteral("/Inbox link")));
    runIn(m_demo.emailFile(),
          QStringLiteral("UPDATE Email SET (EmailDocSHA256, EmailDocSize) = (SELECT EmailDocSHA256, EmailDocSize "
                         "FROM Email WHERE EmailID = ?) WHERE EmailID = ?"),
          {other, victim});
    const QString victimsFiledTo = filedPath(victim);
    struct Case {
        const char *name;
        QString othersFolder; // as the other e-mail's row stores it
    };
    const Case cases[] = {
        {"its row through ./", inbox + QStringLiteral("/./")},
        {"its row through //", mail + QStringLiteral("//Inbox/")},
        {"its row through ../", inbox + QStringLiteral("/../Inbox/")},
        {"its row through a link", mail + QStringLiteral("/Inbox link/")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ? WHERE EmailID = ?"), {c.othersFolder, other});
        m_ui.reset();
        gnCurEmailID = victim;
        QPointer<frmEmail_Edit> dialog = frmEmail_Edit::showOpen(MDIForm1::existing());
        ASSERT_FALSE(dialog.isNull());
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocPath"))->setPlainText(inbox + QLatin1Char('/'));
        dialog->findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocFileName"))->setPlainText(othersName);
        dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(filedPath(victim), victimsFiledTo);
        EXPECT_TRUE(errorsShown().contains(QStringLiteral("\"Filed To\" was not changed: \"") + othersMessage +
                                           QStringLiteral("\" is the message file of another e-mail")))
            << errorsShown().toStdString();
    }
    EXPECT_EQ(contentOf(othersMessage), othersBytes);
}

// The demo office with its document folders on another file system (a memory one), so that filing
// and unfiling move files between the holding area and them by copying; every test of it is
// skipped where /dev/shm is no other file system.
class ScreenWritesAcrossFileSystems : public ScreenWrites {
protected:
    void beforeTheFirstRun() override
    {
        m_otherFileSystem = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/zymtest-XXXXXX"));
        struct stat here {};
        struct stat there {};
        if (!m_otherFileSystem->isValid() || ::stat(QFile::encodeName(m_demo.documentsFolder).constData(), &here) != 0 ||
            ::stat(QFile::encodeName(m_otherFileSystem->path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
            GTEST_SKIP() << "no second file system at hand";
        const QString moved = m_otherFileSystem->path() + QStringLiteral("/documents/");
        std::error_code failed;
        std::filesystem::copy(QFile::encodeName(m_demo.documentsFolder).toStdString(), QFile::encodeName(moved).toStdString(),
                              std::filesystem::copy_options::recursive, failed);
        ASSERT_FALSE(failed) << failed.message();
        std::filesystem::remove_all(QFile::encodeName(m_demo.documentsFolder).toStdString(), failed);
        ASSERT_FALSE(failed) << failed.message();
        runIn(m_demo.mainFile(),
              QStringLiteral("UPDATE Param SET ParamValue = ? || substr(ParamValue, ?) WHERE substr(ParamValue, 1, ?) = ?"),
              {moved, m_demo.documentsFolder.size() + 1, m_demo.documentsFolder.size(), m_demo.documentsFolder});
        m_demo.documentsFolder = moved;
    }
    std::unique_ptr<QTemporaryDir> m_otherFileSystem;
};

// The filer ended by the system between an unfile's copies into the holding area and the removal
// of the filed files, with the document folders on another file system: the e-mail is unfiled from
// its copy (the row names it) while the filed message is still in the company's folder, and the
// unfile's plan is left. The agent's next run finishes the unfile before it files the e-mail again:
// the message ends filed once in the document folders, and nowhere in the holding area.
TEST_F(ScreenWritesAcrossFileSystems, AnUnfileEndedBetweenItsCopyAndTheRemovalIsFinishedSoTheMessageIsFiledOnce)
{
    const QString subject = kNotAllocated.at(3);
    const qint32 email = idOf(subject);
    allocateToFirstClient(subject);
    control<QAbstractButton>("cmdRefresh")->click();
    readInMailProgram(emailOf(email).value(QStringLiteral("OutlookMsgUniqueID")).toString());
    runAgent();
    ASSERT_EQ(allocationOf(email), QStringLiteral("status 2, company 1")) << agentLog().toStdString();
    const QString filed = filedPath(email);
    ASSERT_TRUE(filed.startsWith(m_demo.documentsFolder)) << filed.toStdString();
    const QByteArray message = contentOf(filed);
    ASSERT_FALSE(message.isEmpty());
    const QString holding = m_demo.serverFolder + QStringLiteral("Doc_HoldingArea/");
    const QString plan = filingPlanFolder() + unfilePlanFileName(email);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!dieAtFirstRemovalThroughAFolder())
            ::_exit(3);
        m_ui.reset();
        clickEntry(m_screen->ListView2(), 2); // Filed
        clickLine(lineOf(subject));
        m_ui.queueConfirm(true);
        control<QPushButton>("cmdUnFile")->click();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "the system cannot end a process at its removal here";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "the unfile was not ended at its removal";
    // Ended there: the rows name the copy, the filed message is where it was, the plan is left.
    ASSERT_EQ(allocationOf(email), QStringLiteral("status 1, company 1"));
    const QString copy = filedPath(email);
    EXPECT_TRUE(copy.startsWith(holding)) << copy.toStdString();
    EXPECT_EQ(contentOf(copy), message);
    EXPECT_EQ(contentOf(filed), message);
    ASSERT_TRUE(QFile::exists(plan));

    runAgent();

    EXPECT_EQ(allocationOf(email), QStringLiteral("status 2, company 1")) << agentLog().toStdString();
    const QString refiled = filedPath(email);
    EXPECT_TRUE(refiled.startsWith(m_demo.documentsFolder)) << refiled.toStdString();
    EXPECT_EQ(filesHolding(m_demo.documentsFolder, message), QStringList{refiled}) << agentLog().toStdString();
    EXPECT_TRUE(filesHolding(holding, message).isEmpty()) << filesHolding(holding, message).join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(plan));
}

// Delete of an e-mail not yet filed takes its own message file from the holding area, never the
// one of another e-mail that its row was made to name.
TEST_F(ScreenWrites, DeleteLeavesAnotherEmailsHoldingFile)
{
    const qint32 email = idOf(kNotAllocated.at(0));
    const qint32 other = idOf(kNotAllocated.at(3));
    const QString othersFile = filedPath(other);
    ASSERT_TRUE(QFile::exists(othersFile)) << othersFile.toStdString();
    runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
          {QFileInfo(othersFile).path() + QLatin1Char('/'), QFileInfo(othersFile).fileName(), email});
    control<QAbstractButton>("cmdRefresh")->click();

    clickLine(lineOf(kNotAllocated.at(0)));
    m_ui.queueConfirm(true);
    control<QPushButton>("cmdDelete")->click();

    EXPECT_TRUE(emailOf(email).isEmpty());
    EXPECT_TRUE(QFile::exists(othersFile));
    EXPECT_TRUE(errorsShown().contains(QStringLiteral("is the message file of another e-mail"))) << errorsShown().toStdString();
}

// The ways a user quits from the filing screen.
enum class QuitFrom { TheQuitButton, ClosingTheWindow };

class QuitWithTheEmailFileLocked : public ScreenWrites, public ::testing::WithParamInterface<QuitFrom> {};

// Another workstation holds the e-mail file while the user quits: the save fails and says so, the
// user chooses to quit all the same, and the two allocations stay in the work file; the next
// start, with the file free again, saves them.
TEST_P(QuitWithTheEmailFileLocked, BothAllocationsAreKeptAndSavedAtTheNextStart)
{
    const QStringList subjects{kNotAllocated.at(0), kNotAllocated.at(3)};
    QList<qint32> emails;
    QStringList before;
    for (const QString &subject : subjects) {
        emails << idOf(subject);
        before << allocationOf(emails.last());
        allocateToFirstClient(subject);
    }
    Result<Database> otherWriter = Database::open(m_demo.emailFile());
    ASSERT_TRUE(otherWriter) << otherWriter.errorText().toStdString();
    ASSERT_TRUE(otherWriter.value().executeScript(QStringLiteral("BEGIN IMMEDIATE")).ok());
    m_ui.queueConfirm(true);

    if (GetParam() == QuitFrom::TheQuitButton)
        control<QAbstractButton>("cmdQuit")->click();
    else
        MDIForm1::existing()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).back().text.startsWith(
        QStringLiteral("Your allocations could not be saved just now")));
    EXPECT_FALSE(errorsShown().isEmpty());
    for (const qint32 email : emails)
        EXPECT_EQ(TempDB()->queryValue(QStringLiteral("SELECT fUpdatedYN FROM yyEmail_List WHERE EmailID = ?"), {email})
                      .value()
                      .toInt(),
                  1);
    ASSERT_TRUE(otherWriter.value().executeScript(QStringLiteral("ROLLBACK")).ok());
    for (int i = 0; i < emails.size(); ++i)
        ASSERT_EQ(allocationOf(emails.at(i)), before.at(i));

    delete MDIForm1::existing();
    resetFilerProgramEnded();
    m_ui.reset();
    Main();
    m_screen = frmFiler::existing();
    ASSERT_NE(m_screen, nullptr);
    m_list = m_screen->ListView1();

    for (const qint32 email : emails)
        EXPECT_EQ(allocationOf(email), QStringLiteral("status 1, company 1"));
    EXPECT_TRUE(errorsShown().isEmpty()) << errorsShown().toStdString();
}

// Answered No, the filer stays open with the allocations pending; once the file is free, the
// next quit saves them.
TEST_F(ScreenWrites, StayingAfterAFailedSaveKeepsTheAllocationsForTheNextTry)
{
    const qint32 email = idOf(kNotAllocated.at(3));
    const QString before = allocationOf(email);
    allocateToFirstClient(kNotAllocated.at(3));
    Result<Database> otherWriter = Database::open(m_demo.emailFile());
    ASSERT_TRUE(otherWriter);
    ASSERT_TRUE(otherWriter.value().executeScript(QStringLiteral("BEGIN IMMEDIATE")).ok());
    m_ui.queueConfirm(false);

    MDIForm1::existing()->close();

    EXPECT_FALSE(filerProgramEnded());
    EXPECT_TRUE(m_screen->isVisible());
    ASSERT_TRUE(otherWriter.value().executeScript(QStringLiteral("ROLLBACK")).ok());
    EXPECT_EQ(allocationOf(email), before);

    control<QAbstractButton>("cmdQuit")->click();
    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(allocationOf(email), QStringLiteral("status 1, company 1"));
}

// Another program (here the sqlite3 shell) holds the e-mail file's write lock when Refresh saves an
// allocation. The save reads the e-mails before it writes them: it waits for the lock from its
// start, and once the other program lets go it saves without a word. Held past the wait, the user is
// told the allocation was not saved just now, nothing is written, and it stays to be saved later.
TEST_F(ScreenWrites, ASaveWaitsForAnotherProgramWritingTheEmailFile)
{
    struct Case {
        const char *name;
        QString subject;
        bool letGoWhileTheFilerWaits;
    };
    const Case cases[] = {
        {"let go while the filer waits", kNotAllocated.at(0), true},
        {"held past the wait", kNotAllocated.at(3), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        const qint32 email = idOf(c.subject);
        const QString before = allocationOf(email);
        allocateToFirstClient(c.subject);

        WriteLockHolder other(m_demo.emailFile());
        ASSERT_TRUE(other.holding());
        std::optional<LetGoOnceWaiting> letGo;
        if (c.letGoWhileTheFilerWaits)
            letGo.emplace(other, ::getpid(), ::getpid());
        control<QAbstractButton>("cmdRefresh")->click();
        const bool sawTheWait = letGo && letGo->stop();
        (void)other.release();

        const qint32 pending =
            TempDB()->queryValue(QStringLiteral("SELECT fUpdatedYN FROM yyEmail_List WHERE EmailID = ?"), {email}).value().toInt();
        if (c.letGoWhileTheFilerWaits) {
            EXPECT_TRUE(sawTheWait);
            EXPECT_EQ(errorsShown(), QString());
            EXPECT_EQ(allocationOf(email), QStringLiteral("status 1, company 1"));
            EXPECT_EQ(pending, 0);
        } else {
            EXPECT_TRUE(errorsShown().startsWith(QStringLiteral("Your allocations were not saved just now: another user "
                                                                "or program (a filer, the agent) kept ") +
                                                 m_demo.emailFile()))
                << errorsShown().toStdString();
            EXPECT_FALSE(errorsShown().contains(QStringLiteral("not done"))) << errorsShown().toStdString();
            // One click, one wait for the file and one box: neither the favourites nor a reload
            // try the locked file again.
            EXPECT_EQ(shown(UiCallKind::Error).size(), 1) << errorsShown().toStdString();
            EXPECT_EQ(allocationOf(email), before);
            EXPECT_EQ(pending, 1);
        }
    }
}

// E-mails imported before the import recorded what their files hold: every row of an office at the
// upgrade, the four record fields empty.
class OlderRows : public ScreenWrites {
protected:
    void forgetRecordedContent() const
    {
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailDocSHA256 = NULL, EmailDocSize = NULL"));
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE EmailFile SET FileSHA256 = NULL, FileSize = NULL"));
    }
    qint32 filedId(const QString &subject) const
    {
        return valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailID FROM Email WHERE FiledStatusID = 2 AND EmailSubject = ?"),
                       {subject})
            .toInt();
    }
    QString digestOf(const QByteArray &bytes) const
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }

    // Files saved by hand that parts of an e-mail's message would take for its message file: a
    // letter from someone else with the message's subject and its text above the quoted one, which
    // quotes another letter and carries the only copy of a final account; and a message of the very
    // header block of the e-mail's message with another text.
    enum class LookAlike { SubjectAndText, HeaderBlock };
    QByteArray lookAlike(qint32 email, LookAlike kind) const
    {
        const QVariantMap row = emailOf(email);
        if (kind == LookAlike::HeaderBlock) {
            const QByteArray own = contentOf(filedPath(email));
            EXPECT_FALSE(own.isEmpty()) << filedPath(email).toStdString();
            return own.left(mail::RawHeaders::headerBlockLength(own)) + "The text of another letter, under the same header.\r\n";
        }
        return demo::MailMessage()
            .from(QStringLiteral("Sam Client"), QStringLiteral("sam@client.example"))
            .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex.morgan@harbourvale.example"))
            .subject(row.value(QStringLiteral("EmailSubject")).toString())
            .date(QDateTime::currentDateTime().addDays(-40))
            .body(row.value(QStringLiteral("BodyText")).toString() +
                  QStringLiteral("\n\n-----Original Message-----\nFrom: Sam Client\nOur final account, as agreed.\n"))
            .attach(QStringLiteral("Final account.pdf"), QStringLiteral("application/pdf"),
                    "%PDF-1.4 the only copy of the final account")
            .toBytes();
    }
    void writeBytes(const QString &path, const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The e-mail's record opened from the screen, changed and saved.
    void editRecord(qint32 email, const std::function<void(QDialog &)> &change)
    {
        m_ui.reset();
        gnCurEmailID = email;
        QPointer<frmEmail_Edit> dialog = frmEmail_Edit::showOpen(MDIForm1::existing());
        ASSERT_FALSE(dialog.isNull());
        change(*dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void typeFiledTo(qint32 email, const QString &folder, const QString &name)
    {
        editRecord(email, [&](QDialog &dialog) {
            dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocPath"))->setPlainText(folder);
            dialog.findChild<QPlainTextEdit *>(QStringLiteral("txtEmailDocFileName"))->setPlainText(name);
        });
    }
    void pointRowAt(qint32 email, const QString &path) const
    {
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET EmailDocPath = ?, EmailDocFileName = ? WHERE EmailID = ?"),
              {QFileInfo(path).path() + QLatin1Char('/'), QFileInfo(path).fileName(), email});
    }
    // A click on the button for the e-mail's line in that list of the status selector, answered Yes.
    void act(int list, const QString &subject, const char *button)
    {
        m_ui.reset();
        clickEntry(m_screen->ListView2(), list);
        control<QAbstractButton>("cmdRefresh")->click();
        clickLine(lineOf(subject));
        m_ui.queueConfirm(true);
        control<QPushButton>(button)->click();
    }
    // The file of the message of that subject in the mail store's folders ("cur" or "new"), whatever
    // line ends the store keeps; empty when there is none.
    QString storeFileOf(const QString &subject) const
    {
        const QByteArray field = "Subject: " + subject.toUtf8();
        QDirIterator it(m_demo.mailFolder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString folder = QFileInfo(path).dir().dirName();
            const QByteArray bytes = contentOf(path);
            if ((folder == QLatin1String("cur") || folder == QLatin1String("new")) &&
                (bytes.contains(field + "\r\n") || bytes.contains(field + "\n")))
                return path;
        }
        return QString();
    }
    // The user reads the message in the mail program: its file goes to "cur" with the seen flag
    // added to those its name carries (a server may have moved it there).
    void readBySubject(const QString &subject) const
    {
        const QString path = storeFileOf(subject);
        ASSERT_FALSE(path.isEmpty()) << subject.toStdString();
        const QString name = QFileInfo(path).fileName();
        QString seen = name.contains(QStringLiteral(":2,")) ? name.section(QStringLiteral(":2,"), 1) : QString();
        if (!seen.contains(QLatin1Char('S')))
            seen += QLatin1Char('S');
        std::sort(seen.begin(), seen.end());
        QDir folder = QFileInfo(path).dir();
        folder.cdUp();
        ASSERT_TRUE(QFile::rename(path, folder.filePath(QStringLiteral("cur/") + name.section(QStringLiteral(":2,"), 0, 0) +
                                                      QStringLiteral(":2,") + seen)));
    }
    // The message goes from the mail store: the user deletes it in the mail program.
    void deleteFromStore(const QString &subject) const
    {
        const QString path = storeFileOf(subject);
        ASSERT_FALSE(path.isEmpty()) << subject.toStdString();
        ASSERT_TRUE(QFile::remove(path));
    }

    void provesOlderRowsByTheirWholeMessage();
};

// An e-mail imported before the import recorded its files' bytes is proven by its whole message as
// the mail store holds it (found by its entry id, wherever filing moved it). A letter saved by hand
// with the message's subject and text, and a message with its very header block and another text:
// neither is taken for the e-mail's message in its record (Filed To), nor moved by Unfile, deleted
// by Delete from the holding area, or deleted by the agent's junk filing, which still deletes the
// e-mail's real attachments and never calls them none of the message's. The e-mail's own message
// unfiles, also after its subject was corrected in its record, and its row then records its bytes,
// as the attachment row of the one unfiled with its attachment does.
void OlderRows::provesOlderRowsByTheirWholeMessage()
{
    forgetRecordedContent();
    const QString subject = QStringLiteral("Phase 2 survey - access arrangements");
    const qint32 filed = filedId(subject);
    ASSERT_NE(filed, 0);
    const QString own = filedPath(filed);
    const QByteArray ownBytes = contentOf(own);
    ASSERT_FALSE(ownBytes.isEmpty()) << own.toStdString();
    const QString mail = QFileInfo(own).path() + QLatin1Char('/');
    const QString holding = emGetf_HoldingFolder(true, 1);
    const struct {
        LookAlike kind;
        const char *name;
    } kinds[] = {{LookAlike::SubjectAndText, "a letter with its subject and text"},
                 {LookAlike::HeaderBlock, "a message with its header block"}};
    control<QLineEdit>("txtAgeDays_Filed")->setText(QStringLiteral("30"));
    clickEntry(m_screen->TreeView0(), 0);

    int n = 0;
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.name);
        ++n;
        // Filed To and Unfile, the file beside the e-mail's filed message.
        const QString saved = mail + QStringLiteral("Saved-by-hand-%1.eml").arg(n);
        const QByteArray savedBytes = lookAlike(filed, k.kind);
        writeBytes(saved, savedBytes);
        typeFiledTo(filed, mail, QFileInfo(saved).fileName());
        EXPECT_EQ(filedPath(filed), own);
        EXPECT_TRUE(errorsShown().contains(QStringLiteral("\"Filed To\" was not changed: \"") + saved)) << errorsShown().toStdString();
        pointRowAt(filed, saved);
        act(2, subject, "cmdUnFile");
        EXPECT_TRUE(errorsShown().contains(QStringLiteral("\"%1\" was not unfiled").arg(subject))) << errorsShown().toStdString();
        EXPECT_EQ(emailOf(filed).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        EXPECT_EQ(contentOf(saved), savedBytes);
        EXPECT_TRUE(emailOf(filed).value(QStringLiteral("EmailDocSHA256")).isNull());
        pointRowAt(filed, own);

        // Delete of an e-mail not filed whose row names such a file in the holding area.
        const QString deleted = n == 1 ? kNotAllocated.at(0) : kNotAllocated.at(2);
        const qint32 toDelete = idOf(deleted);
        const QString copy = holding + QStringLiteral("saved-by-hand-%1.eml").arg(n);
        const QByteArray copyBytes = lookAlike(toDelete, k.kind);
        writeBytes(copy, copyBytes);
        pointRowAt(toDelete, copy);
        act(0, deleted, "cmdDelete");
        EXPECT_TRUE(emailOf(toDelete).isEmpty());
        EXPECT_EQ(contentOf(copy), copyBytes);
        EXPECT_TRUE(errorsShown().contains(copy)) << errorsShown().toStdString();

        // Junk filing by the agent of an e-mail whose row names such a file.
        const QString junk = n == 1 ? QStringLiteral("Stock survey - block list and plans") : kNotAllocated.at(1);
        const qint32 toJunk = idOf(junk);
        const QString junkCopy = holding + QStringLiteral("junk-saved-by-hand-%1.eml").arg(n);
        const QByteArray junkCopyBytes = lookAlike(toJunk, k.kind);
        writeBytes(junkCopy, junkCopyBytes);
        QStringList attachments;
        for (const QVariantMap &row : Database::open(m_demo.emailFile())
                                          .value()
                                          .query(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ?"), {toJunk})
                                          .valueOr({}))
            attachments << holding + row.value(QStringLiteral("FileName")).toString();
        for (const QString &attachment : std::as_const(attachments))
            ASSERT_TRUE(QFile::exists(attachment)) << attachment.toStdString();
        pointRowAt(toJunk, junkCopy);
        m_ui.reset();
        clickEntry(m_screen->ListView2(), n == 1 ? 1 : 0);
        control<QAbstractButton>("cmdRefresh")->click();
        clickLine(lineOf(junk));
        quickFile("mnuoptQuickFile_Junk");
        control<QAbstractButton>("cmdRefresh")->click();
        readBySubject(junk);
        agentRun();
        EXPECT_TRUE(emailOf(toJunk).isEmpty()) << agentLog().toStdString();
        EXPECT_EQ(contentOf(junkCopy), junkCopyBytes) << agentLog().toStdString();
        for (const QString &attachment : std::as_const(attachments))
            EXPECT_FALSE(QFile::exists(attachment)) << attachment.toStdString() << agentLog().toStdString();
        EXPECT_FALSE(agentLog().contains(QStringLiteral("none of the attachments"))) << agentLog().toStdString();
        EXPECT_TRUE(agentLog().contains(junkCopy)) << agentLog().toStdString();
    }
    // The e-mail's own holding file goes with it.
    const QString enquiry = kNotAllocated.at(3);
    const qint32 toDelete = idOf(enquiry);
    const QString held = filedPath(toDelete);
    ASSERT_TRUE(QFile::exists(held)) << held.toStdString();
    act(0, enquiry, "cmdDelete");
    EXPECT_TRUE(emailOf(toDelete).isEmpty());
    EXPECT_FALSE(QFile::exists(held));
    EXPECT_EQ(errorsShown(), QString());

    // One whose message is gone from the mail store: nothing proves its filed file its own, and
    // Unfile leaves it where it is, saying exactly that.
    const QString feeSubject = QStringLiteral("Fee proposal for the Mill Lane party wall award");
    const qint32 fee = filedId(feeSubject);
    ASSERT_NE(fee, 0);
    const QString feeFile = filedPath(fee);
    const QByteArray feeBytes = contentOf(feeFile);
    deleteFromStore(feeSubject);
    act(2, feeSubject, "cmdUnFile");
    EXPECT_TRUE(errorsShown().contains(QStringLiteral("\"%1\" was not unfiled: the file it names as filed to, \"%2\", cannot "
                                                      "be told for the e-mail's message")
                                           .arg(feeSubject, feeFile)))
        << errorsShown().toStdString();
    EXPECT_TRUE(errorsShown().contains(QStringLiteral("the mail store no longer holds its message"))) << errorsShown().toStdString();
    EXPECT_FALSE(errorsShown().contains(QStringLiteral("Correct \"Filed To\""))) << errorsShown().toStdString();
    EXPECT_EQ(emailOf(fee).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    EXPECT_EQ(filedPath(fee), feeFile);
    EXPECT_EQ(contentOf(feeFile), feeBytes);
    EXPECT_TRUE(emailOf(fee).value(QStringLiteral("EmailDocSHA256")).isNull());

    // Its own message, its subject corrected in its record: unfiled, and its bytes recorded.
    const QString corrected = subject + QStringLiteral(" (blocks C and D)");
    editRecord(filed, [&](QDialog &dialog) { dialog.findChild<QLineEdit *>(QStringLiteral("txtEmailSubject"))->setText(corrected); });
    ASSERT_EQ(emailOf(filed).value(QStringLiteral("EmailSubject")).toString(), corrected) << errorsShown().toStdString();
    act(2, corrected, "cmdUnFile");
    EXPECT_EQ(errorsShown(), QString());
    EXPECT_EQ(emailOf(filed).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_TRUE(filedPath(filed).startsWith(holding)) << filedPath(filed).toStdString();
    EXPECT_EQ(contentOf(filedPath(filed)), ownBytes);
    EXPECT_EQ(emailOf(filed).value(QStringLiteral("EmailDocSHA256")).toString(), digestOf(ownBytes));
    EXPECT_EQ(emailOf(filed).value(QStringLiteral("EmailDocSize")).toLongLong(), ownBytes.size());

    // One filed with its attachment: both back, and both recorded.
    const QString invoiceSubject = QStringLiteral("Invoice INV-20931");
    const qint32 invoice = filedId(invoiceSubject);
    ASSERT_NE(invoice, 0);
    const QString invoiceFolder = QFileInfo(filedPath(invoice)).path() + QLatin1Char('/');
    const auto attachmentName = [&] {
        return valueIn(m_demo.emailFile(), QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ?"), {invoice}).toString();
    };
    const QByteArray pdf = contentOf(invoiceFolder + attachmentName());
    ASSERT_FALSE(pdf.isEmpty()) << (invoiceFolder + attachmentName()).toStdString();
    act(2, invoiceSubject, "cmdUnFile");
    EXPECT_EQ(errorsShown(), QString());
    EXPECT_EQ(emailOf(invoice).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_EQ(contentOf(holding + attachmentName()), pdf);
    EXPECT_EQ(valueIn(m_demo.emailFile(), QStringLiteral("SELECT FileSHA256 FROM EmailFile WHERE EmailID = ?"), {invoice}).toString(),
              digestOf(pdf));
    EXPECT_EQ(emailOf(invoice).value(QStringLiteral("EmailDocSHA256")).toString(), digestOf(contentOf(filedPath(invoice))));
}

TEST_F(OlderRows, AreProvenByTheirWholeMessageInAMaildirStore) { provesOlderRowsByTheirWholeMessage(); }

// An e-mail imported before its bytes were recorded whose subject is longer than the 250 characters
// the import keeps of it is proven by its own message all the same: allocated anew, the agent moves
// its filed message on into the new company's folder; the screen unfiles it, and deletes it with
// its holding file. Each step finds the row without a record and leaves it with one.
TEST_F(OlderRows, ALongSubjectIsProvenByItsOwnMessage)
{
    const QString subject = QStringLiteral("Condition survey of blocks C and D: ") + QString(280, QLatin1Char('x'));
    const QByteArray message = demo::MailMessage()
                                   .from(QStringLiteral("Sarah Okafor"), QStringLiteral("sarah.okafor@northgate-dev.example"))
                                   .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex.morgan@harbourvale.example"))
                                   .subject(subject)
                                   .date(QDateTime::currentDateTime().addSecs(-3600))
                                   .messageId(QStringLiteral("long-subject@northgate-dev.example"))
                                   .body(QStringLiteral("Alex,\n\nThe findings are attached to the site file.\n\nSarah\n"))
                                   .toBytes();
    ASSERT_TRUE(demo::MaildirWriter::deliver(m_demo.mailFolder + QStringLiteral("alex.morgan/Inbox"), message, true,
                                             QDateTime::currentDateTime().addSecs(-3600)));
    runAgent();
    const QString stored = subject.left(250);
    const qint32 email = filedId(stored);
    ASSERT_NE(email, 0) << agentLog().toStdString();
    const QString first = filedPath(email);
    const QByteArray bytes = contentOf(first);
    ASSERT_FALSE(bytes.isEmpty()) << first.toStdString();

    // Filing anew into another company's folder.
    forgetRecordedContent();
    const QVariant millbrook = valueIn(m_demo.mainFile(), QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = ?"),
                                       {QStringLiteral("Millbrook Timber Supplies")});
    ASSERT_FALSE(millbrook.isNull());
    runIn(m_demo.emailFile(), QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                             "CompanyContactID = NULL, JobID = NULL WHERE EmailID = ?"),
          {millbrook, email});
    runAgent();
    EXPECT_EQ(emailOf(email).value(QStringLiteral("FiledStatusID")).toInt(), 2) << agentLog().toStdString();
    const QString refiled = filedPath(email);
    EXPECT_TRUE(refiled.startsWith(m_demo.documentsFolder + QStringLiteral("Companies/Millbrook Timber/"))) << refiled.toStdString();
    EXPECT_EQ(contentOf(refiled), bytes);
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(emailOf(email).value(QStringLiteral("EmailDocSHA256")).toString(), digestOf(bytes));

    // Unfiled.
    forgetRecordedContent();
    control<QLineEdit>("txtAgeDays_Filed")->setText(QStringLiteral("30"));
    clickEntry(m_screen->TreeView0(), 0);
    act(2, stored, "cmdUnFile");
    EXPECT_EQ(errorsShown(), QString());
    EXPECT_EQ(emailOf(email).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    const QString held = filedPath(email);
    EXPECT_TRUE(held.startsWith(emGetf_DocPathHoldingArea())) << held.toStdString();
    EXPECT_EQ(contentOf(held), bytes);
    EXPECT_EQ(emailOf(email).value(QStringLiteral("EmailDocSHA256")).toString(), digestOf(bytes));

    // Deleted, with its holding file.
    forgetRecordedContent();
    act(1, stored, "cmdDelete");
    EXPECT_EQ(errorsShown(), QString());
    EXPECT_TRUE(emailOf(email).isEmpty());
    EXPECT_FALSE(QFile::exists(held));
}

const QString kServerPassword = QStringLiteral("Mailb0x-pw!");

// The same office with its mailbox on a mail server: Dovecot on 127.0.0.1 serving the demo's
// Maildir, reached as an Exchange mailbox by the agent and by the filer, whose rows carry the
// server's entry ids.
class OlderRowsOnAServer : public OlderRows {
protected:
    void SetUp() override
    {
        if (!DovecotTestServer::available())
            GTEST_SKIP() << "Dovecot is not installed";
        // The user's settings and the folder states of the server are the test's own from the start.
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            m_outer.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp.path() + QStringLiteral("/config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_tmp.path() + QStringLiteral("/cache")));
        m_built = true;
        OlderRows::SetUp();
    }
    void TearDown() override
    {
        if (m_built)
            OlderRows::TearDown();
        for (const Saved &saved : m_outer) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
        m_server.reset();
    }
    void beforeTheFirstRun() override
    {
        DovecotTestServer::Options options;
        options.user = QStringLiteral("alex.morgan");
        options.password = kServerPassword;
        options.mailRoot = m_demo.mailFolder + QStringLiteral("alex.morgan");
        m_server = std::make_unique<DovecotTestServer>(options);
        QString error;
        ASSERT_TRUE(m_server->start(&error)) << error.toStdString();
        // Sealed with the key this filer reads, which the agent reads too, in the user's settings.
        const Result<QString> sealed = SecretStore(SecretStore::defaultKeyFilePath()).encrypt(kServerPassword);
        ASSERT_TRUE(sealed) << sealed.errorText().toStdString();
        const QString agentsKey = m_tmp.path() + QStringLiteral("/config/zym/secret.key");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(agentsKey).path()));
        ASSERT_TRUE(QFile::copy(SecretStore::defaultKeyFilePath(), agentsKey));
        runIn(m_demo.emailFile(), QStringLiteral("UPDATE zmtMailbox SET MailboxName = 'alex.morgan', OutlookPSTFile = NULL, "
                                                 "MailboxPassword = ?"),
              {sealed.value()});
        const std::pair<const char *, QString> params[] = {
            {"ExchangeServerYN", QStringLiteral("-1")},
            {"HostedExchangeYN", QStringLiteral("0")},
            {"ExchangeServerName", m_server->server()},
        };
        for (const auto &[name, value] : params) {
            runIn(m_demo.mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {QString::fromLatin1(name)});
            runIn(m_demo.mainFile(), QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES (?, ?)"),
                  {QString::fromLatin1(name), value});
        }
    }

    QList<Saved> m_outer;
    bool m_built = false;
    std::unique_ptr<DovecotTestServer> m_server;
};

TEST_F(OlderRowsOnAServer, AreProvenByTheirWholeMessageOnTheServer)
{
    // The rows carry the server's entry ids.
    ASSERT_FALSE(mail::ImapEntryId::parse(emailOf(filedId(QStringLiteral("Phase 2 survey - access arrangements")))
                                              .value(QStringLiteral("OutlookMsgUniqueID"))
                                              .toString())
                     .key.isEmpty());
    provesOlderRowsByTheirWholeMessage();
}

INSTANTIATE_TEST_SUITE_P(BothWays, QuitWithTheEmailFileLocked,
                         ::testing::Values(QuitFrom::TheQuitButton, QuitFrom::ClosingTheWindow),
                         [](const ::testing::TestParamInfo<QuitFrom> &quit) {
                             return quit.param == QuitFrom::TheQuitButton ? std::string("ByTheQuitButton")
                                                                          : std::string("ByClosingTheWindow");
                         });

} // namespace
} // namespace zym::test

namespace zym::test {
namespace {

// The settings windows on the real screen, opened from its menus and changed as a person changes
// them, while another program (the sqlite3 shell) holds the write lock of the file they write.
class SettingsWindows : public FilingScreen {
protected:
    QStringList errors() const { return shown(UiCallKind::Error); }
    QStringList questions() const { return shown(UiCallKind::Confirm); }
    // What a refused close asks.
    const QString kCloseWithoutSaving = QStringLiteral("Close the window without saving? Yes closes it and your changes are "
                                                       "lost; No keeps it open with them, to save at its next close.");

    // The window the menu entry of the main window's bar opens.
    QDialog *openFromMenu(const char *menuName, const char *windowName)
    {
        for (QAction *entry : MDIForm1::existing()->menuBar()->actions()) {
            if (entry->objectName() == QLatin1String(menuName))
                entry->trigger();
        }
        QApplication::processEvents();
        return openWindow(windowName);
    }
    static QDialog *openWindow(const char *windowName)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String(windowName) && window->isVisible())
                return qobject_cast<QDialog *>(window);
        }
        return nullptr;
    }
    static void typeInto(QLineEdit *box, const QString &text)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }
    static void clickOn(QWidget *control) { QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center()); }
    static QWidget *in(QDialog *window, const char *name)
    {
        QWidget *control = window->findChild<QWidget *>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    void quitFromMenu()
    {
        m_ui.queueConfirm(true);
        MDIForm1::existing()->mnuQuit()->trigger();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The two switches the administration options' case ticks start off.
    void switchesOff()
    {
        for (const char *name : {"AutoFileYN", "FileUnreadYN"})
            ASSERT_TRUE(demo::OfficeBuilder(m_demo.root).setParam(QLatin1String(name), 0).ok());
    }

    // A settings window of the filer, what the user changes in it, and where that is stored.
    struct Window {
        const char *name;
        const char *menu;
        QString shownName; // as the quit's box names it
        QString file;
        std::function<void(QDialog *)> change;
        // What the window shows of the change, and what the file holds of it.
        std::function<QString(QDialog *)> shows;
        std::function<QString()> stored;
        QString after; // what the file holds once the change is written
    };
    // The window opened from its menu, as it was stored, with the user's change made in it.
    QPointer<QDialog> openAndChange(const Window &w, QString *before)
    {
        m_ui.reset();
        QPointer<QDialog> window = openFromMenu(w.menu, w.name);
        EXPECT_NE(window, nullptr);
        *before = w.stored();
        EXPECT_NE(*before, w.after);
        if (window)
            w.change(window);
        return window;
    }
    QList<Window> windows() const
    {
        const QString mailbox = QString::number(gnMailboxID);
        const auto param = [this](const char *name) {
            return valueIn(m_demo.mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"),
                           {QLatin1String(name)})
                .toString();
        };
        const auto ticks = [](QDialog *window) {
            return QStringLiteral("%1 %2").arg(in(window, "chkAutoFileYN")->property("checked").toBool()).arg(
                in(window, "chkFileUnreadYN")->property("checked").toBool());
        };
        return {
            {"frmOptionsMy", "mnuMyOptions", QStringLiteral("My Options"), m_demo.emailFile(),
             [](QDialog *window) { typeInto(qobject_cast<QLineEdit *>(in(window, "txtEmailListAgeDays")), QStringLiteral("45")); },
             [](QDialog *window) { return qobject_cast<QLineEdit *>(in(window, "txtEmailListAgeDays"))->text(); },
             [this, mailbox] {
                 return valueIn(m_demo.emailFile(), QStringLiteral("SELECT EmailListAgeDays FROM zmtMailbox WHERE MailboxID = ?"),
                                {mailbox})
                     .toString();
             },
             QStringLiteral("45")},
            {"frmOptions", "mnuAdminOptions", QStringLiteral("Admin Options"), m_demo.mainFile(),
             [](QDialog *window) {
                 clickOn(in(window, "chkAutoFileYN"));
                 clickOn(in(window, "chkFileUnreadYN"));
             },
             ticks, [param] { return QStringLiteral("%1 %2").arg(param("AutoFileYN"), param("FileUnreadYN")); },
             QStringLiteral("-1 -1")},
        };
    }
};

// Another program holds the file a settings window writes for longer than the filer waits: Close
// writes nothing of the window's changes and says so in one box, which asks whether to close
// without saving (No by default): No leaves the window open with them. QUIT then does not throw
// them away: the window asks again, and the quit's box says what can be done in it; once the file
// is free, a second Close writes them all. Yes at any of these questions closes the window, its
// changes dropped.
TEST_F(SettingsWindows, AWindowWhoseFileIsHeldPastTheWaitStaysOpenWithItsValuesAndTheQuitWaitsForIt)
{
    switchesOff();
    for (const Window &w : windows()) {
        SCOPED_TRACE(w.name);
        QString before;
        QPointer<QDialog> window = openAndChange(w, &before);
        ASSERT_NE(window, nullptr);
        const QString typed = w.shows(window);
        WriteLockHolder other(w.file);
        ASSERT_TRUE(other.holding());

        m_ui.queueConfirm(false);
        clickOn(in(window, "cmdClose"));

        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(w.shows(window), typed);
        EXPECT_EQ(w.stored(), before);
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(questions().size(), 1);
        const QString box = questions().first();
        EXPECT_TRUE(box.contains(QStringLiteral("kept %1 in use").arg(w.file))) << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("Nothing of this window was saved; your values are still in it."))) << box.toStdString();
        EXPECT_TRUE(box.endsWith(kCloseWithoutSaving)) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("SQL"))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("database is locked"))) << box.toStdString();

        m_ui.reset();
        m_ui.queueConfirm(true);  // Quit Filer
        m_ui.queueConfirm(false); // the window's question
        MDIForm1::existing()->mnuQuit()->trigger();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_FALSE(filerProgramEnded());
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(w.shows(window), typed);
        EXPECT_EQ(w.stored(), before);
        ASSERT_EQ(questions().size(), 2);
        EXPECT_TRUE(questions().last().endsWith(kCloseWithoutSaving)) << questions().last().toStdString();
        ASSERT_EQ(errors().size(), 1) << errors().join(QLatin1Char('|')).toStdString();
        const QString quitBox = errors().first();
        EXPECT_TRUE(quitBox.startsWith(QStringLiteral("The filer did not quit: what was changed in these windows could not "
                                                      "be saved")))
            << quitBox.toStdString();
        EXPECT_TRUE(quitBox.contains(QStringLiteral("\n%1: close it again to save your changes").arg(w.shownName)))
            << quitBox.toStdString();
        // These windows have no Cancel: the box sends nobody looking for one.
        EXPECT_FALSE(quitBox.contains(QStringLiteral("Cancel"))) << quitBox.toStdString();

        ASSERT_TRUE(other.release());
        m_ui.reset();
        clickOn(in(window, "cmdClose"));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(questions().isEmpty()) << questions().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.stored(), w.after);
    }
    quitFromMenu();
    EXPECT_TRUE(filerProgramEnded());
}

// Yes to the question of a refused close closes the window at once, nothing of it written; the
// file, free again, keeps what it held.
TEST_F(SettingsWindows, AWindowWhoseChangesAreRefusedClosesWithoutThemWhenTheUserSaysSo)
{
    switchesOff();
    for (const Window &w : windows()) {
        SCOPED_TRACE(w.name);
        QString before;
        QPointer<QDialog> window = openAndChange(w, &before);
        ASSERT_NE(window, nullptr);
        {
            WriteLockHolder other(w.file);
            ASSERT_TRUE(other.holding());
            // Past the wait sooner: how long the filer waits plays no part here.
            const int wait = CurrentDB()->busyTimeout();
            for (Database *db : {CurrentDB(), EmailDB()})
                db->setBusyTimeout(200);
            m_ui.queueConfirm(true);
            clickOn(in(window, "cmdClose"));
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (Database *db : {CurrentDB(), EmailDB()})
                db->setBusyTimeout(wait);
        }
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        ASSERT_EQ(questions().size(), 1);
        EXPECT_TRUE(questions().first().endsWith(kCloseWithoutSaving)) << questions().first().toStdString();
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.stored(), before);
    }
    quitFromMenu();
    EXPECT_TRUE(filerProgramEnded());
}

// The other program lets go while the filer waits for the file (seen asleep in that wait): Close
// writes the changes without a box and the window closes.
TEST_F(SettingsWindows, AWindowWhoseFileIsLetGoWithinTheWaitSavesWithoutABox)
{
    switchesOff();
    for (const Window &w : windows()) {
        SCOPED_TRACE(w.name);
        QString before;
        QPointer<QDialog> window = openAndChange(w, &before);
        ASSERT_NE(window, nullptr);
        WriteLockHolder other(w.file);
        ASSERT_TRUE(other.holding());
        LetGoOnceWaiting letGo(other, ::getpid(), ::getpid());

        clickOn(in(window, "cmdClose"));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(letGo.stop());
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.stored(), w.after);
    }
}


// The Developer Options write their switches into the filer's own and the agent's "ZymAgent.Ini".
// With one of them read-only for the user: left untouched, the window closes and writes nothing;
// changed, its close says why it cannot save and asks whether to close without saving: No keeps
// it open with the switches as ticked, Yes closes it. Switches of both files changed while one is
// read-only leave the other as it was too.
TEST_F(SettingsWindows, DeveloperOptionsOverAReadOnlySettingsFileCloseUntouchedAndAskWhenChanged)
{
    const QString filerIni = m_demo.filerFolder + QStringLiteral("ZymAgent.Ini");
    const QString agentIni = zymAgentIniPath();
    ASSERT_NE(QFileInfo(filerIni).canonicalFilePath(), QFileInfo(agentIni).canonicalFilePath());
    const struct {
        const char *what;
        QString readOnly;
        QStringList ticked;
    } cases[] = {
        {"filer's file read-only, untouched", filerIni, {}},
        {"agent's file read-only, untouched", agentIni, {}},
        {"filer's file read-only, its debug switch ticked", filerIni, {QStringLiteral("iniDebugModeYN")}},
        {"agent's file read-only, its debug switch ticked", agentIni, {QStringLiteral("iniDebugMode_ZymAgentYN")}},
        {"agent's file read-only, a switch of each ticked", agentIni,
         {QStringLiteral("iniUseShellExecuteYN"), QStringLiteral("iniDebugMode_ZymAgentYN")}},
    };
    QPointer<QDialog> myOptions = openFromMenu("mnuMyOptions", "frmOptionsMy");
    ASSERT_NE(myOptions, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QFileDevice::Permissions writable = QFile::permissions(c.readOnly);
        ASSERT_TRUE(QFile::setPermissions(c.readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const auto writableAgain = qScopeGuard([&] { QFile::setPermissions(c.readOnly, writable); });
        const QByteArray filerBefore = contentOf(filerIni);
        const QByteArray agentBefore = contentOf(agentIni);
        m_ui.reset();
        for (QAction *entry : myOptions->findChildren<QAction *>()) {
            if (entry->objectName() == QLatin1String("mnuTroubleShooting"))
                entry->trigger();
        }
        QPointer<QDialog> window = openWindow("frmOptionsDeveloper");
        ASSERT_NE(window, nullptr);
        for (const QString &name : c.ticked)
            clickOn(in(window, name.toLatin1().constData()));

        m_ui.queueConfirm(false);
        clickOn(in(window, "cmdClose"));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_EQ(contentOf(filerIni), filerBefore);
        EXPECT_EQ(contentOf(agentIni), agentBefore);
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('|')).toStdString();
        if (c.ticked.isEmpty()) {
            EXPECT_TRUE(window.isNull() || !window->isVisible());
            EXPECT_TRUE(questions().isEmpty()) << questions().join(QLatin1Char('|')).toStdString();
            continue;
        }
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(window->isVisible());
        for (const QString &name : c.ticked)
            EXPECT_TRUE(in(window, name.toLatin1().constData())->property("checked").toBool()) << name.toStdString();
        ASSERT_EQ(questions().size(), 1);
        const QString box = questions().first();
        EXPECT_TRUE(box.startsWith(QStringLiteral("Cannot write the settings file \"%1\": the file is read-only").arg(c.readOnly)))
            << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("Nothing of this window was saved; your values are still in it."))) << box.toStdString();
        EXPECT_TRUE(box.endsWith(kCloseWithoutSaving)) << box.toStdString();

        m_ui.reset();
        m_ui.queueConfirm(true);
        clickOn(in(window, "cmdClose"));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_EQ(questions().size(), 1);
        EXPECT_EQ(contentOf(filerIni), filerBefore);
        EXPECT_EQ(contentOf(agentIni), agentBefore);
    }
}

// My Options whose mailbox row another screen deleted: its close says that the record is no
// longer there and the window closes, asking nothing, rather than refuse every close.
TEST_F(SettingsWindows, MyOptionsWhoseMailboxRecordIsGoneSaysSoAndCloses)
{
    const struct {
        const char *what;
        std::function<void(QDialog *)> change;
    } cases[] = {
        {"a box typed in", [](QDialog *window) { typeInto(qobject_cast<QLineEdit *>(in(window, "txtEmailListAgeDays")), QStringLiteral("45")); }},
        {"the filing start date changed",
         [](QDialog *window) { qobject_cast<QDateEdit *>(in(window, "txtEmailActionLink_StartDate"))->setDate(QDate(2024, 3, 1)); }},
    };
    const QString mailbox = QString::number(gnMailboxID);
    const QString row = QStringLiteral("SELECT * FROM zmtMailbox WHERE MailboxID = ?");
    const QVariantMap stored = [&] {
        Result<Database> email = Database::open(m_demo.emailFile());
        return email.value().query(row, {mailbox}).value().value(0);
    }();
    ASSERT_FALSE(stored.isEmpty());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.reset();
        QPointer<QDialog> window = openFromMenu("mnuMyOptions", "frmOptionsMy");
        ASSERT_NE(window, nullptr);
        c.change(window);
        {
            Result<Database> other = Database::open(m_demo.emailFile());
            ASSERT_TRUE(other.value().execute(QStringLiteral("DELETE FROM zmtMailbox WHERE MailboxID = ?"), {mailbox}).ok());
        }

        clickOn(in(window, "cmdClose"));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_TRUE(questions().isEmpty()) << questions().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(errors().size(), 1) << errors().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(errors().first().contains(QStringLiteral("record is no longer there"))) << errors().first().toStdString();
        EXPECT_TRUE(errors().first().endsWith(QStringLiteral("The window closes without them."))) << errors().first().toStdString();
        Result<Database> email = Database::open(m_demo.emailFile());
        EXPECT_EQ(email.value().queryValue(QStringLiteral("SELECT COUNT(*) FROM zmtMailbox")).value().toInt(),
                  email.value().queryValue(QStringLiteral("SELECT COUNT(*) FROM zmtMailbox WHERE MailboxID <> ?"), {mailbox}).value().toInt());
        // The row back, as the next case opens the window on it.
        QStringList names;
        QVariantList values;
        for (auto field = stored.cbegin(); field != stored.cend(); ++field) {
            names << field.key();
            values << field.value();
        }
        ASSERT_TRUE(email.value()
                        .execute(QStringLiteral("INSERT INTO zmtMailbox (%1) VALUES (%2)")
                                     .arg(names.join(QLatin1Char(',')), QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                                 values)
                        .ok());
    }
}

// Another screen switches the discipline sub-folders off while the Admin Options show them on. A
// tick of "File To Job/Discpline" while another program holds the main file cannot switch them on
// at once: the box says that the window's close switches them on with it, and that close does,
// as it finds them then. Unticked again before the close, the window writes neither, and the
// sub-folders stay as the other screen left them.
TEST_F(SettingsWindows, SubFoldersSwitchedOffElsewhereAreSwitchedOnByTheCloseThatSavesFilingToDisciplines)
{
    const auto param = [this](const QString &name) {
        return valueIn(m_demo.mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"), {name}).toString();
    };
    // As another screen stores a setting: the row is there, or is added.
    const auto store = [this](const QString &name, int value) {
        runIn(m_demo.mainFile(), QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        ASSERT_TRUE(demo::OfficeBuilder(m_demo.root).setParam(name, value).ok());
    };
    for (const bool untickedAgain : {false, true}) {
        SCOPED_TRACE(untickedAgain ? "unticked again" : "kept ticked");
        store(QStringLiteral("ActivateStaffGroupYN"), -1);
        store(QStringLiteral("FileToJobStaffGroupYN"), 0);
        store(QStringLiteral("FileToExploreYN"), -1);
        m_ui.reset();
        QPointer<QDialog> window = openFromMenu("mnuAdminOptions", "frmOptions");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(in(window, "chkActivateStaffGroupYN")->property("checked").toBool());
        store(QStringLiteral("ActivateStaffGroupYN"), 0);
        {
            WriteLockHolder other(m_demo.mainFile());
            ASSERT_TRUE(other.holding());
            const int wait = CurrentDB()->busyTimeout();
            CurrentDB()->setBusyTimeout(200);
            clickOn(in(window, "chkFileToJobStaffGroupYN"));
            CurrentDB()->setBusyTimeout(wait);
        }
        ASSERT_EQ(errors().size(), 1) << errors().join(QLatin1Char('|')).toStdString();
        const QString box = errors().first();
        EXPECT_TRUE(box.startsWith(QStringLiteral("The discipline sub-folders could not be switched on just now: Another user "
                                                  "or program")))
            << box.toStdString();
        EXPECT_TRUE(box.endsWith(QStringLiteral("They are switched on when this window closes and saves \"File To "
                                                "Job/Discpline\" ticked.")))
            << box.toStdString();
        EXPECT_TRUE(in(window, "chkActivateStaffGroupYN")->property("checked").toBool());
        if (untickedAgain)
            clickOn(in(window, "chkFileToJobStaffGroupYN"));

        m_ui.reset();
        clickOn(in(window, "cmdClose"));
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        EXPECT_TRUE(window.isNull() || !window->isVisible());
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(questions().isEmpty()) << questions().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(param(QStringLiteral("FileToJobStaffGroupYN")), untickedAgain ? QStringLiteral("0") : QStringLiteral("-1"));
        EXPECT_EQ(param(QStringLiteral("ActivateStaffGroupYN")), untickedAgain ? QStringLiteral("0") : QStringLiteral("-1"));
    }
}

} // namespace
} // namespace zym::test
