// Tests of the allocation check: its question, the contacts it fills and its report.
#include "filer/options/OptionsActions.h"

#include "tests/filer/core/FilerWorkFixture.h"

namespace zym::test {
namespace {

// Runs the options actions as a user would start them, with dialog answers queued beforehand, and
// checks the boxes shown and the data changed. The first fixture tests the allocation check on one
// email whose address belongs to a known contact. The second covers the utility actions, which
// start programs, open pages and logs, rebuild the favourites and show the help windows. Programs
// are started without waiting, so those tests watch for a marker file that a small script leaves
// behind.
class FilerCheckAndSet : public FilerWorkFixture {
protected:
    void SetUp() override
    {
        FilerWorkFixture::SetUp();
        const qint64 acme = m_office.addCompany(QStringLiteral("Acme Ltd"), QStringLiteral("Acme"), 0, QString()).value();
        m_ann = m_office.addContact(acme, QStringLiteral("Ann"), QStringLiteral("Acme"), QStringLiteral("ann@acme.test")).value();
        // The email has Ann's address but no contact set, so it is the one record the check has to
        // fill.
        m_email = addEmail({.filedStatus = 1, .address = QStringLiteral("ann@acme.test")});
    }
    qint64 m_ann = 0;
    qint64 m_email = 0;
};

TEST_F(FilerCheckAndSet, AskedFirstItStopsOnNo)
{
    m_ui.queueConfirm(false);
    zCheckAndSetAllocations(true);
    EXPECT_EQ(shown(UiCallKind::Confirm), (QStringList{QStringLiteral("Check allocations for Ready To File emails, and set "
                                                                      "Company or Contact ID as necessary")}));
    // Still NULL, not 0: the row was left as it was inserted.
    EXPECT_TRUE(emailField(m_email, QStringLiteral("CompanyContactID")).isNull());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

TEST_F(FilerCheckAndSet, WithoutAskingItFillsTheContactsAndReportsTheCount)
{
    // With false no question is asked, so no answer is queued.
    zCheckAndSetAllocations(false);
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
    EXPECT_EQ(emailField(m_email, QStringLiteral("CompanyContactID")).toLongLong(), m_ann);
    // One email was filled, so the report counts 1.
    EXPECT_EQ(shown(UiCallKind::Information), (QStringList{QStringLiteral("*** Check and Set Completed ***   Records Updated: 1")}));
}

} // namespace
} // namespace zym::test

#include "filer/options/frmHelpAbout.h"
#include "filer/options/frmHelpOverview.h"

#include "filer/core/FilerStartUp.h"
#include "filer/core/Globals.h"

#include "common/ParamIni.h"
#include "common/SystemHelpers.h"

#include "tests/filer/mailstore/FakePkexec.h"
#include "tests/filer/options/MyOptionsFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QThread>

namespace zym::test {
namespace {

// Compared in full and in this order: the second question comes only after a Yes to the first.
const QString kAddInQuestion = QStringLiteral("Set Up Outlook Add-In (so the Zym Filer can be loaded direct from Outlook)");
const QString kUnloadQuestion = QStringLiteral("Please unload Outlook before proceeding now. Do you wish to continue?");

// Adds a way to wait for programs that the utility actions start and leave running.
class UtilityActions : public MyOptionsFixture {
protected:
    // Waits for a program started without waiting to leave its marker, as long as a busy machine
    // may need.
    static bool appears(const QString &path)
    {
        // Looks every 20 ms and returns as soon as the file is there, so the limit of three
        // minutes costs time only on failure. For the same reason it does not suit a check that a
        // file stays away, which would take the full time.
        QElapsedTimer timer;
        timer.start();
        while (!QFile::exists(path) && timer.elapsed() < 180000)
            QThread::msleep(20);
        return QFile::exists(path);
    }
};

TEST_F(UtilityActions, TheAddInIsSetUpOnlyAfterBothQuestions)
{
    const QString marker = m_tmp.filePath(QStringLiteral("ferrycopy-ran.txt"));
    // Puts a script where the action looks for its program, so a start shows as a marker file.
    writeMarkingProgram(QStringLiteral("Install/Ferrycopy"), marker);
    struct Case {
        const char *name;
        QList<bool> answers;
        int questions;
        bool runs;
    };
    // The case that runs the program must stay last: its marker is not removed, and the cases
    // before it check that there is none.
    const Case cases[] = {
        {"no to the first", {false}, 1, false},
        {"no to the second", {true, false}, 2, false},
        {"yes to both", {true, true}, 2, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        for (bool answer : c.answers)
            m_ui.queueConfirm(answer);
        zSetUp_OutlookAddIn();
        // Takes the first one or two questions, so both their number and their order are checked.
        EXPECT_EQ(shown(UiCallKind::Confirm), (QStringList{kAddInQuestion, kUnloadQuestion}.mid(0, c.questions)));
        if (c.runs) {
            EXPECT_TRUE(appears(marker));
            // The closing notice about the new icon is shown as a box of the Error kind, so one
            // such box is the success here.
            ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
            EXPECT_TRUE(shown(UiCallKind::Error).first().startsWith(QStringLiteral("In order for the new icon")));
        } else {
            // A program started by mistake would run in the background; this gives it a moment to
            // leave its marker before the check.
            QThread::msleep(100);
            EXPECT_FALSE(QFile::exists(marker));
            EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
        }
    }
}

TEST_F(UtilityActions, FilingFoldersAreMadeWhenTheStoreAnswers)
{
    struct Case {
        const char *name;
        bool answer;
        bool storeAnswers;
        QStringList calls;
        QStringList shown;
    };
    const QString id = QString::number(m_mailbox);
    // After a No the store is not contacted at all. After a Yes it is tested first, and the
    // folders are created only if it answers; if it does not, this action shows no completion
    // message.
    const Case cases[] = {
        {"no", false, true, {}, {}},
        {"store out of reach", true, false, {QStringLiteral("emTest_RDOSession(%1)").arg(id)}, {}},
        {"made",
         true,
         true,
         {QStringLiteral("emTest_RDOSession(%1)").arg(id), QStringLiteral("emMessages_ImportFolders_Create(%1)").arg(id)},
         {QStringLiteral("Set Up Completed")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_ui.reset();
        // m_entry records the calls made to the store, and rdoSession is the answer its test
        // gives.
        m_entry.calls.clear();
        m_entry.rdoSession = c.storeAnswers;
        m_ui.queueConfirm(c.answer);
        zSetUp_OutlookFolders();
        EXPECT_EQ(shown(UiCallKind::Confirm), QStringList{QStringLiteral("Set up Zym folders in Outlook (E.g. 'Inbox FILED')")});
        EXPECT_EQ(m_entry.calls, c.calls);
        EXPECT_EQ(shown(UiCallKind::Information), c.shown);
    }
}

TEST_F(UtilityActions, TheFavouritesAreRebuiltFromRecentEmailsAfterTheQuestion)
{
    const qint64 acme = m_office.addCompany(QStringLiteral("Acme Ltd"), QStringLiteral("Acme"), 0, QString()).value();
    const qint64 ann = m_office.addContact(acme, QStringLiteral("Ann"), QStringLiteral("Acme"), QStringLiteral("ann@acme.test")).value();
    // The one email with a contact and a company, so the rebuilt list must hold exactly one
    // folder.
    addEmail({.mailboxId = m_mailbox, .filedStatus = 2, .contactId = ann, .companyTemp = acme});
    const QString count = QStringLiteral("SELECT COUNT(*) FROM EmailFolder");

    m_ui.queueConfirm(false);
    zRefresh_EmailFolderList();
    EXPECT_EQ(countIn(layout().emailFile(), count), 0);
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    m_ui.queueConfirm(true);
    zRefresh_EmailFolderList();
    // The boxes are not reset between the two runs, so the question is there twice and the last is
    // the confirmed one.
    EXPECT_EQ(shown(UiCallKind::Confirm).last(), QStringLiteral("Refresh Email folder List for Favourites box"));
    EXPECT_EQ(countIn(layout().emailFile(), count), 1);
    // The rebuild reaches two places: the list in the email file and the yyEmailFolder table in
    // the work file, here with the row for Ann.
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT COUNT(*) FROM yyEmailFolder WHERE CompanyContactID = ?"), {ann}), 1);
    EXPECT_EQ(shown(UiCallKind::Information), QStringList{QStringLiteral("*** Refresh Completed ***")});
}

TEST_F(UtilityActions, TheVideoHelpOpensOnTheMakersSite)
{
    // Without a VideoHelpFile setting the default page in the Video folder opens. The setting
    // replaces the folder as well as the page, so clips/intro.htm lies directly under Nuv/Zym.
    zShow_VideoHelp();
    setIni(QStringLiteral("Params"), QStringLiteral("VideoHelpFile"), QStringLiteral("clips/intro.htm"));
    zShow_VideoHelp();
    EXPECT_EQ(m_opener.opened(), (QStringList{QStringLiteral("https://maker.example/Nuv/Zym/Video/ZymFiler_Demo.htm"),
                                              QStringLiteral("https://maker.example/Nuv/Zym/clips/intro.htm")}));

    setIni(QStringLiteral("Params"), QStringLiteral("MakerWebHost"), QString());
    zShow_VideoHelp();
    // Still the two pages from above: with no host there is no address, and nothing is handed to
    // the browser.
    EXPECT_EQ(m_opener.opened().size(), 2);
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).first().contains(QStringLiteral("MakerWebHost")));
}

TEST_F(UtilityActions, TheInstallerStartsAndTheFilerMakesWay)
{
    const QString installer = layout().filerFolder + QStringLiteral("Install/installer");
    // Takes the place of the system's pkexec for the test and records whether administrator rights
    // were asked for.
    const FakePkexec pkexec(m_tmp);
    // Makes sure the confirmed run below meets a missing installer.
    QFile::remove(installer);

    m_ui.queueConfirm(false);
    zInstallUpdate();
    EXPECT_EQ(shown(UiCallKind::Confirm),
              QStringList{QStringLiteral("donwload install an Update to Zym Filer (this will force an exit from this program)")});
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    // Not installed: the path looked for is named and the filer keeps running.
    m_ui.queueConfirm(true);
    zInstallUpdate();
    EXPECT_EQ(shown(UiCallKind::Error),
              QStringList{QStringLiteral("The Install Program (") + installer + QStringLiteral(") has not yet been installed!")});
    EXPECT_FALSE(filerProgramEnded());

    // An install folder the user may write: started as the user.
    const QString ran = m_tmp.filePath(QStringLiteral("installer-ran.txt"));
    writeMarkingProgram(QStringLiteral("Install/installer"), ran);
    // InstallPath names the folder to be updated. It is one the user may write, so no
    // administrator rights are needed.
    ASSERT_TRUE(writeParamIni(layout().filerFolder + QStringLiteral("Install/Installer.ini"), QStringLiteral("Params"),
                              QStringLiteral("InstallPath"), layout().serverFolder));
    m_ui.queueConfirm(true);
    zInstallUpdate();
    // Polled, because the filer starts the installer and ends without waiting for it.
    EXPECT_TRUE(appears(ran));
    EXPECT_TRUE(filerProgramEnded());
    EXPECT_FALSE(pkexec.asked());
}

TEST_F(UtilityActions, TheInstallerGetsAdministratorRightsForAnInstallFolderTheUserMayNotWrite)
{
    const QString installer = layout().filerFolder + QStringLiteral("Install/installer");
    const FakePkexec pkexec(m_tmp);
    writeMarkingProgram(QStringLiteral("Install/installer"), m_tmp.filePath(QStringLiteral("installer-ran.txt")));
    // The installer is the same script as in the test above; InstallPath alone differs, and so
    // decides whether the start goes through pkexec.
    ASSERT_TRUE(writeParamIni(layout().filerFolder + QStringLiteral("Install/Installer.ini"), QStringLiteral("Params"),
                              QStringLiteral("InstallPath"), m_tmp.filePath(QStringLiteral("not-writable/"))));
    m_ui.queueConfirm(true);
    zInstallUpdate();
    // Wait for the request before reading it, since it is written by a program running in the
    // background.
    EXPECT_TRUE(appears(m_tmp.filePath(QStringLiteral("pkexec-asked.txt"))));
    ASSERT_EQ(pkexec.requests().size(), 1);
    // Only the end is compared, so the request may carry something before the installer's path.
    EXPECT_TRUE(pkexec.requests().first().endsWith(installer)) << pkexec.requests().first().toStdString();
    EXPECT_TRUE(filerProgramEnded());
}

TEST_F(UtilityActions, TheLogViewersOpenTheLogsThatAreThere)
{
    const QString filerLog = m_tmp.filePath(QStringLiteral("filer-logs/Log2.txt"));
    const QString agentLog = m_tmp.filePath(QStringLiteral("agent-logs/Agent.log"));
    const QString agentIni = layout().agentFolder + QStringLiteral("ZymAgent.Ini");
    setIni(QStringLiteral("Params"), QStringLiteral("LogFilePath"), m_tmp.filePath(QStringLiteral("filer-logs/")));
    // With an empty name the filer's log falls back to Log2.txt in the set folder.
    setIni(QStringLiteral("Params"), QStringLiteral("LogFileName"), QString());
    // The agent's log is found through the agent's own INI file, not through the filer's settings.
    ASSERT_TRUE(writeParamIni(agentIni, QStringLiteral("Params"), QStringLiteral("LogFilePath"),
                              m_tmp.filePath(QStringLiteral("agent-logs/"))));
    ASSERT_TRUE(writeParamIni(agentIni, QStringLiteral("Params"), QStringLiteral("LogFileName"), QStringLiteral("Agent.log")));
    EXPECT_EQ(zymFilerLogFile(), filerLog);
    EXPECT_EQ(zymAgentLogFile(), agentLog);

    // Neither log exists yet: the path is named in an error and nothing is opened.
    zViewLogFileZymAgent();
    EXPECT_TRUE(m_opener.opened().isEmpty());
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("The log file has not been written yet: ") + agentLog});

    // Opening a file for writing does not create its folder, so the folders come first.
    QDir().mkpath(m_tmp.filePath(QStringLiteral("agent-logs")));
    QDir().mkpath(m_tmp.filePath(QStringLiteral("filer-logs")));
    // The temporary object closes the file at once and leaves it empty; that the log exists is
    // enough for the viewer.
    QFile(agentLog).open(QIODevice::WriteOnly);
    QFile(filerLog).open(QIODevice::WriteOnly);
    zViewLogFileZymAgent();
    zViewLogFileZymFiler();
    EXPECT_EQ(m_opener.opened(), (QStringList{agentLog, filerLog}));
}

TEST_F(UtilityActions, TheHelpOverviewIsOneWindowWithTheSameText)
{
    const QString text = helpOverviewText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Stops here if the count is wrong, because the fixed positions below would then lie outside
    // the list or point at other lines.
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines.first(), QStringLiteral("Welcome to the Velto Email Filer"));
    EXPECT_EQ(lines.at(1), QString());
    // What it says of unread mail is what filing does: it waits until it is read, unless the agent
    // is set to file unread mail too; the "New" entries it names are the tree's own.
    EXPECT_EQ(lines.at(8), QStringLiteral("Once you click the 'File' button, they are moved (once read in your mailbox; "
                                          "unread emails wait until they are read):- "));
    // With true the text describes an agent that files unread mail too, and the same line changes.
    EXPECT_EQ(helpOverviewText(true).split(QLatin1Char('\n')).at(8),
              QStringLiteral("Once you click the 'File' button, they are moved (read or unread):- "));
    EXPECT_TRUE(lines.at(16).endsWith(QStringLiteral("click on its '<New Supplier>' (or a '<New Job>')")));
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QStringLiteral("Windows")));

    zShow_HelpOverview();
    frmHelpOverview *first = frmHelpOverview::showOne();
    zShow_HelpOverview();
    // The window is reused while it is open, so the second call gives the same pointer.
    EXPECT_EQ(frmHelpOverview::showOne(), first);
    EXPECT_EQ(first->findChild<QPlainTextEdit *>(QStringLiteral("txtHelpMessage1"))->toPlainText(), text);
    first->close();
    // Deletion on close is a posted event, and no event loop runs here, so it is delivered by
    // hand. The pointer first must not be used after this, and the next showOne has to build a new
    // window.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmHelpOverview *second = frmHelpOverview::showOne();
    EXPECT_EQ(second->findChild<QPlainTextEdit *>(QStringLiteral("txtHelpMessage1"))->toPlainText(), text);
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(UtilityActions, TheAboutBoxShowsBothVersionsAndAnEmptyOneForAMissingAgent)
{
    const QString agent = layout().agentFolder + QStringLiteral("ZymAgent");
    // With no agent program the box has no file to read a version from, and must show an empty
    // field instead of an error.
    QFile::remove(agent);
    frmHelpAbout box;
    // Every field is there to be read (and copied), none is a box to type into.
    EXPECT_TRUE(box.findChildren<QLineEdit *>().isEmpty());
    EXPECT_TRUE(box.findChildren<QPlainTextEdit *>().isEmpty());
    for (const char *name : {"txtFilerVersion", "txtAgentVersion", "txtSoftwareName", "txtContactEmail",
                             "txtContactTelephone", "txtOwner"}) {
        const auto *field = box.findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(field, nullptr) << name;
        // Text may be selectable for copying, but not editable.
        EXPECT_FALSE(field->textInteractionFlags() & Qt::TextEditable) << name;
        // As plain text, a value containing markup is shown as it stands.
        EXPECT_EQ(field->textFormat(), Qt::PlainText) << name;
    }
    EXPECT_EQ(box.findChild<QLabel *>(QStringLiteral("txtFilerVersion"))->text(), Get_AppVersion());
    EXPECT_FALSE(Get_AppVersion().isEmpty());
    EXPECT_EQ(box.findChild<QLabel *>(QStringLiteral("txtAgentVersion"))->text(), QString());

    // A program file carries its version in a marker among its bytes.
    QFile program(agent);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // The marker sits behind 5000 other bytes and before a run of zero bytes, so the search must
    // read on into the file and treat it as binary. The version is the text between the colon and
    // the semicolon.
    program.write(QByteArray(5000, '\x7f') + "ZYM-VERSION:3.1.4.1;" + QByteArray(300, '\0'));
    program.close();
    // The box was filled when it was built, before the program file existed, so it has to load
    // again to see the version.
    box.zLoad();
    EXPECT_EQ(box.findChild<QLabel *>(QStringLiteral("txtAgentVersion"))->text(), QStringLiteral("3.1.4.1"));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

} // namespace
} // namespace zym::test
