// Tests of the start-up sequence: keywords, data files, log-on, marker files, the mail-store checks, the log file and the quit.
#include "filer/core/FilerStartUp.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FirstRunSetUp.h"
#include "filer/core/Globals.h"
#include "tests/filer/core/FilerWorkFixture.h"
#include "tests/support/TestSupport.h"

#include "common/FileHelpers.h"
#include "common/ParamIni.h"
#include "common/SystemHelpers.h"

#include "platform/secrets/PasswordHash.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::test {
namespace {

// Runs the filer's start-up and quit over an office on disk with answers queued in advance, and
// judges them by the steps called, the boxes shown, the globals and the data files. A test
// prepares the office, marker files, command line and answers, calls StartUp1(), Main() or a quit,
// and then compares m_entry.calls, which holds the steps in the order they came. fullRun() is that
// list for a start that went all the way; one that ended early is known by filerProgramEnded() and
// a shorter list. The ended state outlives a run, and resetFilerProgramEnded() clears it between
// starts within a test.
class FilerStartUp : public FilerWorkFixture {
protected:
    QStringList errors() const { return shown(UiCallKind::Error); }
    // The texts of every box shown, whatever its kind.
    QStringList boxes() const
    {
        QStringList texts;
        // Input boxes and status lines are not collected, so where a test asks for exactly one box
        // it counts these five kinds, in the order shown.
        for (const auto &call : m_ui.calls()) {
            if (call.kind == UiCallKind::Error || call.kind == UiCallKind::Warning || call.kind == UiCallKind::Message ||
                call.kind == UiCallKind::Confirm || call.kind == UiCallKind::Information)
                texts << call.text;
        }
        return texts;
    }
    // A demo office of its own under the test's folder, the program folder set to its filer's, and
    // the start-up's record cleared, for a start as the first.
    demo::OfficeLayout freshDemoOffice(const QString &name)
    {
        // The files of the office used before are closed first, so no handle on them is carried
        // over when the program folder changes below.
        closeFilerDataFiles();
        m_ui.reset();
        m_entry.calls.clear();
        resetFilerProgramEnded();
        const QString root = m_tmp.path() + QLatin1Char('/') + name;
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function that returns
        // the layout does not allow.
        EXPECT_TRUE(demo::buildDemoOffice(root, login(), QDateTime::currentDateTime()));
        const demo::OfficeLayout office = demo::OfficeLayout::under(root);
        setAppPathOverride(office.filerFolder);
        return office;
    }
    QStringList statusLines() const { return shown(UiCallKind::StatusShow); }
    QString login() const { return Get_WindowsUserName(); }

    // The calls of a start-up that went all the way, for the mailbox.
    QStringList fullRun(qint64 mailbox) const
    {
        // Tests compare the whole list, so the order counts as well: the session object is checked
        // before the main window is shown, and the mailbox link before the filing screen opens. A
        // step added to the start-up has to be added here at its place.
        return {QStringLiteral("zNewRecords_TakeAwayStray"),
                QStringLiteral("emTest_SessionObject"),
                QStringLiteral("showMDIForm1"),
                QStringLiteral("Filer_ShowAdminMenu"),
                QStringLiteral("emTest_MailboxLink(%1)").arg(mailbox),
                QStringLiteral("showFrmFiler"),
                QStringLiteral("ShowBannerPage"),
                QStringLiteral("ShowAlertMessageOrFile")};
    }
};

// The plain case the others are measured against: a user known by the Windows login, with a
// mailbox, is asked nothing.
TEST_F(FilerStartUp, AUserWithAMailboxStartsWithoutAQuestionAndOpensTheWindows)
{
    addLoggedOnUserWithMailbox();

    StartUp1();

    EXPECT_FALSE(filerProgramEnded());
    EXPECT_EQ(m_entry.calls, fullRun(m_mailbox));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    // Nothing queued was left over, and no question fell back on a default answer: together they
    // show that no question was put.
    EXPECT_EQ(m_ui.pendingAnswers(), 0);
    EXPECT_EQ(m_ui.defaultedAnswers(), 0);
    // The first text comes twice because the log-on text replaces it for a while and it is shown
    // again once the log-on is done.
    EXPECT_EQ(statusLines(), (QStringList{QStringLiteral("Loading Filer ..."), QStringLiteral("Loading Filer ... Logging on"),
                                          QStringLiteral("Loading Filer ..."),
                                          QStringLiteral("Checking Outlook Link..    "),
                                          QStringLiteral("Loading Filter Screen...")}));
    EXPECT_FALSE(m_ui.statusVisible());

    EXPECT_EQ(gnUserIDNo, m_user);
    EXPECT_EQ(gsUserID, login());
    EXPECT_EQ(gnUserLevelID, 1);
    EXPECT_EQ(gnMailboxID, m_mailbox);
    EXPECT_EQ(gnListMode, 1);
    EXPECT_TRUE(gfRefreshListYN);
    EXPECT_FALSE(gfFirstRunYN);
    EXPECT_EQ(gsImgFolder, QStringLiteral("Folder"));
    EXPECT_EQ(gsImgSelected, QStringLiteral("selimg"));
    EXPECT_EQ(gsImgDrag, QStringLiteral("MousePointer3"));
    EXPECT_EQ(gsImgNode, QStringLiteral("Folder"));
    // Both sides are cleaned, as the same file may be written with different separators in its
    // path.
    EXPECT_EQ(QDir::cleanPath(gsTempDBFile), QDir::cleanPath(workFile()));
    EXPECT_EQ(gsDataFile, layout().mainFile());
    EXPECT_EQ(gsEmailDataFile, layout().emailFile());
    EXPECT_TRUE(gfLoggingYN);
}

// A second filing screen started from the same program folder would share the first one's work
// file, emptying its list and pending allocations: it says why and ends before it touches anything,
// whatever stands at the lock's name (a folder there is as much the first screen's lock as a file).
// Once the first one has ended, a screen starts there as usual.
TEST_F(FilerStartUp, ASecondScreenFromTheSameProgramFolderSaysWhyAndEnds)
{
    addLoggedOnUserWithMailbox();
    const QString lockPath = workFile() + QStringLiteral(".lock");
    for (const bool folderAtTheName : {false, true}) {
        SCOPED_TRACE(folderAtTheName ? "a folder at the lock's name" : "a lock file");
        // Takes away the lock file of the round before; otherwise the folder could not be made at
        // that name.
        QFile::remove(lockPath);
        if (folderAtTheName) {
            ASSERT_TRUE(QDir().mkpath(lockPath));
        }
        // The first screen, another program, holds the program folder's work file.
        const int first = folderAtTheName
                              ? ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        ASSERT_GE(first, 0);
        // A flock lock belongs to the opened file and not to the process. Held through this
        // descriptor, it stands in the way of a lock taken through another open of the same name,
        // even though the start-up runs in this same test program.
        ASSERT_EQ(::flock(first, LOCK_EX | LOCK_NB), 0);
        // The round before ended the program and left a box behind; without these three resets the
        // count of one error below would include it.
        m_ui.reset();
        m_entry.calls.clear();
        resetFilerProgramEnded();

        StartUp1();

        EXPECT_TRUE(filerProgramEnded());
        EXPECT_TRUE(m_entry.calls.isEmpty());
        ASSERT_EQ(errors().size(), 1) << errors().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(errors().first().contains(QStringLiteral("Another filing screen is running"))) << errors().first().toStdString();
        EXPECT_TRUE(errors().first().contains(workFile())) << errors().first().toStdString();
        ::close(first);
        // QFile::remove does not delete a folder, so the round that made one clears it here,
        // before the last start needs the name for its own lock.
        if (folderAtTheName)
            QDir(lockPath).removeRecursively();
    }

    // Closing the descriptor gave the lock up, so this start goes all the way. The refused starts
    // added no step, so the full list is what this one did.
    m_ui.reset();
    StartUp1();
    EXPECT_EQ(m_entry.calls, fullRun(m_mailbox));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// Where the screen's lock on its work file cannot be made at all, the start never ends without a
// word. A lock file of another account that this one can neither write nor read shows no live
// screen that holds it, and keeps no screen out: the screen starts, as it does where no other
// screen runs. A program folder the user cannot write ends the start before the lock, in the one box
// that names the folder. The test is held to files' modes as a user is (root passes them by).
TEST_F(FilerStartUp, AWorkFileLockThatCannotBeMadeEndsNoStartWithoutAWord)
{
    {
        // Tried out in a block of its own: the lowered rights are given back at its end, since the
        // set-up below needs them to hand a file to another account.
        const ModesHeldTo probe;
        if (!probe.holding())
            GTEST_SKIP() << "this test cannot be held to files' modes here (the rights to pass them by could not be "
                            "lowered)";
    }
    addLoggedOnUserWithMailbox();
    const QString lockPath = workFile() + QStringLiteral(".lock");
    const QString folder = QFileInfo(workFile()).absolutePath();
    const struct {
        const char *what;
        bool folderWritable;
    } cases[] = {
        {"another account's lock file it can neither write nor read", true},
        {"a program folder it cannot write", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(lockPath);
        if (c.folderWritable) {
            QFile other(lockPath);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.close();
            // Owner and mode work together: with 0600 only the owner may read or write, and the
            // owner is now another account than the one the start runs under.
            ASSERT_EQ(::chown(QFile::encodeName(lockPath).constData(), 65534, 65534), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(lockPath).constData(), 0600), 0);
        }
        // Remembered before the write right is taken away, so that it can be put back as it was.
        const QFile::Permissions folderModes = QFile::permissions(folder);
        if (!c.folderWritable) {
            // Reading and entering the folder stay allowed, so the files in it can still be found,
            // but no new file, such as a lock, can be made there.
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        }
        m_ui.reset();
        m_entry.calls.clear();
        resetFilerProgramEnded();
        {
            // Only the start itself runs with lowered rights; putting the folder's modes back and
            // the set-up of the next round run with the full ones.
            const ModesHeldTo asAUser;
            ASSERT_TRUE(asAUser.holding());
            StartUp1();
        }
        QFile::setPermissions(folder, folderModes);

        if (c.folderWritable) {
            EXPECT_FALSE(filerProgramEnded());
            EXPECT_EQ(m_entry.calls, fullRun(m_mailbox));
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join(QLatin1Char('\n')).toStdString();
        } else {
            // The start may have called some steps before it found the folder closed, so only the
            // filing screen is required to be absent.
            EXPECT_TRUE(filerProgramEnded());
            EXPECT_FALSE(m_entry.calls.contains(QStringLiteral("showFrmFiler")));
            ASSERT_EQ(boxes().size(), 1) << boxes().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(boxes().first().startsWith(QStringLiteral("The program folder ") + folder)) << boxes().first().toStdString();
        }
        // The start that went through leaves its data files open; they are closed before the next
        // round starts on the same office.
        closeFilerDataFiles();
    }
    QFile::remove(lockPath);
    resetFilerProgramEnded();
}

TEST_F(FilerStartUp, TheSwitchesAndTheInstallationsAccountIdComeFromTheSettings)
{
    addLoggedOnUserWithMailbox();
    ASSERT_TRUE(m_office.setParam(QStringLiteral("CompanyID"), QStringLiteral("4711")));
    // Switches in the Param table are stored as "-1" for on and "0" for off, while DebugModeYN is
    // a text in the settings file.
    ASSERT_TRUE(m_office.setParam(QStringLiteral("ActivateStaffGroupYN"), QStringLiteral("-1")));
    ASSERT_TRUE(m_office.setParam(QStringLiteral("UseDescriptorInFileNameYN"), QStringLiteral("0")));
    setIni(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("YES"));

    StartUp1();

    EXPECT_EQ(gnCompanyID, 4711);
    EXPECT_TRUE(gfActivateStaffGroupYN);
    EXPECT_FALSE(gfUseDescriptorInFileNameYN);
    EXPECT_TRUE(gfDebugModeYN);
    // These lines are written by the last stages of the start, so they show that it ran to its end
    // and in which file that can be seen.
    const QString log = logText();
    for (const char *line : {"Loading Filer screen - Finished...", "ShowBannerMessage1...", "ShowAlertMessageOrFile...",
                             "End Of Start-Up.."})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
}

// The comparison is exact, as for the logging switch: "yes" in small letters leaves debug mode off
// without a report.
TEST_F(FilerStartUp, DebugModeIsOnOnlyForAnExactYes)
{
    addLoggedOnUserWithMailbox();
    setIni(QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("yes"));
    StartUp1();
    EXPECT_FALSE(gfDebugModeYN);
}

// A command line and the complete list of steps it must lead to, so a step too many fails the case
// as surely as a missing one.
struct KeywordCase {
    const char *commandLine;
    QStringList calls;
};

class FilerStartUpKeywords : public FilerStartUp, public ::testing::WithParamInterface<KeywordCase> {};

// User and mailbox are in place, so nothing but the keyword can be the reason why the program
// ends. No error may be shown on the way.
TEST_P(FilerStartUpKeywords, AKeywordShowsItsDialogsAndEndsTheProgram)
{
    addLoggedOnUserWithMailbox();
    setFilerCommandLine(QLatin1String(GetParam().commandLine));

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(m_entry.calls, GetParam().calls);
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// PARAMS leads to one modal dialog; OPTIONS leads to two, showFrmOptionsMy first.
const QStringList kParams{QStringLiteral("showFrmParams(modal)")};
const QStringList kOptions{QStringLiteral("showFrmOptionsMy"), QStringLiteral("showFrmOptions")};

// A keyword is found inside a longer text and in other letter case, as "xxPARAMSyy" and "params"
// show. With "OPTIONS PARAMS" the second word wins, because PARAMS is looked for first. The ids 1
// in the last case are those of the first mailbox and the first user in a new office.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, FilerStartUpKeywords,
    ::testing::Values(KeywordCase{"PARAMS", kParams}, KeywordCase{"params", kParams},
                      KeywordCase{"xxPARAMSyy", kParams}, KeywordCase{"OPTIONS PARAMS", kParams},
                      KeywordCase{"Options", kOptions}, KeywordCase{"AUTO_OPTIONS_X", kOptions},
                      KeywordCase{"EDIT-MAILBOX", {QStringLiteral("zNewRecords_TakeAwayStray"), QStringLiteral("showFrmMailbox_Edit(1)"),
                                                   QStringLiteral("showFrmUser_Edit(1)")}}));

// The main data file is taken away, which an ordinary start would report. No box and no work file
// show that the keyword is answered before the files are looked at, so the parameter dialog can be
// reached even when the data path is wrong.
TEST_F(FilerStartUp, ParamsIsLookedForBeforeAnythingIsRead)
{
    QFile::remove(layout().mainFile());
    setFilerCommandLine(QStringLiteral("PARAMS"));

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(m_entry.calls, kParams);
    EXPECT_TRUE(m_ui.calls().empty());
    EXPECT_FALSE(QFile::exists(workFile()));
}

// No user is added here. A start that got as far as the log-on would ask its questions, so the
// empty user table and the user number 0 show that the dialogs came first.
TEST_F(FilerStartUp, OptionsComesBeforeTheLogOn)
{
    setFilerCommandLine(QStringLiteral("OPTIONS"));

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(m_entry.calls, kOptions);
    EXPECT_EQ(countIn(layout().mainFile(), QStringLiteral("SELECT count(*) FROM zmtUser")), 0);
    EXPECT_EQ(gnUserIDNo, 0);
}

// Unlike PARAMS and OPTIONS, this keyword is answered only after the log-on, because its dialogs
// need the mailbox and user ids found there. zNewRecords_TakeAwayStray, the first step of a full
// run, still comes before them.
TEST_F(FilerStartUp, EditMailboxOpensTheRecordsOfTheLoggedOnMailboxAndUser)
{
    addLoggedOnUserWithMailbox();
    setFilerCommandLine(QStringLiteral("run EDIT-MAILBOX"));

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(m_entry.calls, (QStringList{QStringLiteral("zNewRecords_TakeAwayStray"),
                                          QStringLiteral("showFrmMailbox_Edit(%1)").arg(m_mailbox),
                                          QStringLiteral("showFrmUser_Edit(%1)").arg(m_user)}));
}

// The start stops at the missing file but does not end the program: it leaves the parameter dialog
// open, where the path can be set. Nobody is logged on, and DataFilePath keeps its old value since
// the search found nothing to put there.
TEST_F(FilerStartUp, AMissingMainDataFileThatIsFoundNowhereLeavesOnlyTheParameterDialog)
{
    addLoggedOnUserWithMailbox();
    const QString nowhere = m_tmp.path() + QStringLiteral("/nowhere");
    // Keeps the search to a folder that does not exist, so the outcome does not depend on what
    // lies on the machine running the test.
    setIni(QStringLiteral("DataLink"), QStringLiteral("DataSearchFolders"), nowhere);
    const QString mainFile = layout().mainFile();
    ASSERT_TRUE(QFile::rename(mainFile, mainFile + QStringLiteral(".away")));

    StartUp1();

    EXPECT_FALSE(filerProgramEnded()); // the dialog is open; closing it ends the program
    EXPECT_EQ(m_entry.calls, (QStringList{QStringLiteral("showFrmParams(modeless)")}));
    EXPECT_EQ(errors(), (QStringList{mainFile + QStringLiteral(" does not exist!!")}));
    EXPECT_FALSE(m_ui.statusVisible());
    EXPECT_EQ(gnUserIDNo, 0);
    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("DataLink"), QStringLiteral("DataFilePath")),
              layout().dataFolder);
}

// The list of search folders is split at the semicolon and tried in turn. The first, "/empty",
// holds nothing; below "/share" the files are found in velto/data/. DataFilePath and ZymDataPath
// are both rewritten to the folder found, and the same start goes on with it to the filing screen.
TEST_F(FilerStartUp, AMissingMainDataFileFoundInTheDefaultDataFolderIsTakenFromThere)
{
    addLoggedOnUserWithMailbox();
    // The office's data files now lie in the default data folder below a base folder.
    const QString base = m_tmp.path() + QStringLiteral("/share");
    const QString moved = base + QStringLiteral("/velto/data/");
    ASSERT_TRUE(QDir().mkpath(moved));
    // All three files move, because the folder found then serves for each of them; one left behind
    // would be missing there.
    for (const QString &file : {layout().mainFile(), layout().emailFile(), layout().actionFile()})
        ASSERT_TRUE(QFile::rename(file, moved + QFileInfo(file).fileName()));
    setIni(QStringLiteral("DataLink"), QStringLiteral("DataSearchFolders"),
           m_tmp.path() + QStringLiteral("/empty;") + base);

    StartUp1();

    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("DataLink"), QStringLiteral("DataFilePath")), moved);
    EXPECT_EQ(Get_ParamINI(QString(), QString(), QStringLiteral("DataLink"), QStringLiteral("ZymDataPath")), moved);
    EXPECT_EQ(gsDataFile, moved + QFileInfo(layout().mainFile()).fileName());
    EXPECT_FALSE(filerProgramEnded());
    EXPECT_EQ(m_entry.calls, fullRun(m_mailbox));
    // Each missing file is reported, in the order of the check, and nothing else.
    EXPECT_EQ(errors(), (QStringList{layout().emailFile() + QStringLiteral(" does not exist!!"),
                                    layout().mainFile() + QStringLiteral(" does not exist!!"),
                                    layout().actionFile() + QStringLiteral(" does not exist!!")}));
}

// A missing main file leaves the parameter dialog open, but a missing e-mail file ends the program
// before any step is called. Three reports come in a fixed order: the missing file, the
// pre-check's line about it, and the failure of the pre-check as a whole.
TEST_F(FilerStartUp, AMissingEmailFileFailsThePreCheckAndEndsTheProgram)
{
    addLoggedOnUserWithMailbox();
    ASSERT_TRUE(QFile::remove(layout().emailFile()));

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_TRUE(m_entry.calls.isEmpty());
    const QStringList reported = errors();
    ASSERT_EQ(reported.size(), 3) << reported.join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(reported.mid(reported.size() - 3),
              (QStringList{layout().emailFile() + QStringLiteral(" does not exist!!"),
                           QStringLiteral("Email Data File ") + layout().emailFile() + QStringLiteral(" - does not exist!!"),
                           QStringLiteral("Data Pre-Check failed!")}));
    // Only the e-mail file is reported missing.
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("Action Data File")));
    // A pre-check that stopped looking at single files and listed them all would be caught by
    // these two.
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("CRM Data File")));
}

// The longest way through the questions: user and mailbox are both missing, each is asked about
// and made, and then the ordinary start follows with the new ids.
TEST_F(FilerStartUp, ANewUserAndMailboxAreMadeAfterTheQuestions)
{
    // What the mail profile will answer; the two names come back below in the new mailbox row and
    // in the message about it.
    m_entry.profile.storeName = QStringLiteral("Pat Store");
    m_entry.profile.mailboxName = QStringLiteral("Pat Jones");
    m_ui.queueConfirm(true); // has a user ID: stand-alone, so no input box follows
    m_ui.queueConfirm(true); // create a user record
    m_ui.queueConfirm(true); // create a mailbox

    StartUp1();

    EXPECT_FALSE(filerProgramEnded());
    EXPECT_EQ(m_ui.pendingAnswers(), 0);
    EXPECT_EQ(m_ui.defaultedAnswers(), 0);
    const std::vector<UiCall> questions = m_ui.callsOf(UiCallKind::Confirm);
    ASSERT_EQ(questions.size(), 3U);
    EXPECT_EQ(questions[0].text,
              QStringLiteral("No User record set up for Windows User ") + login() + QStringLiteral(". Do you have a Velto User ID "));
    EXPECT_EQ(questions[1].text, QStringLiteral("Do you wish to create a new User record"));
    EXPECT_EQ(questions[2].text, QStringLiteral("No Mailbox set up for User ID ") + login() + QStringLiteral(". Do you wish to create one"));
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Input).empty());

    const QString main = layout().mainFile();
    // The row is found by the Windows login, as its number is not known beforehand. No row reads
    // as 0, which the next line refuses.
    const qint64 user = valueIn(main, QStringLiteral("SELECT UserIDNo FROM zmtUser WHERE WindowsUserID = ?"), {login()}).toLongLong();
    ASSERT_NE(user, 0);
    // The columns are joined so that one comparison covers the row. A NULL in any of them makes
    // the whole text NULL, so the comparison also shows that each is filled. The login serves as
    // user id, first name and last name, and the level is 4.
    EXPECT_EQ(valueIn(main, QStringLiteral("SELECT UserID || '|' || FirstName || '|' || LastName || '|' || UserLevelID "
                                           "FROM zmtUser WHERE UserIDNo = ?"),
                      {user})
                  .toString(),
              login() + QLatin1Char('|') + login() + QLatin1Char('|') + login() + QStringLiteral("|4"));

    const QString email = layout().emailFile();
    const qint64 mailbox = valueIn(email, QStringLiteral("SELECT MailboxID FROM zmtMailbox WHERE UserIDNo = ?"), {user}).toLongLong();
    ASSERT_NE(mailbox, 0);
    // Read from left to right: mailbox number 1, synchronising on, the store and name of the
    // profile, the timer on at 15 minutes, 90 days for the list. The two bars at the end enclose a
    // password that is empty but not NULL.
    EXPECT_EQ(valueIn(email, QStringLiteral("SELECT MailboxNo || '|' || SynchActiveYN || '|' || EmailStore || '|' || MailboxName "
                                            "|| '|' || ZymTimerOnYN || '|' || ZymTimerIntervalMinutes || '|' || EmailListAgeDays "
                                            "|| '|' || MailboxPassword || '|' FROM zmtMailbox WHERE MailboxID = ?"),
                      {mailbox})
                  .toString(),
              QStringLiteral("1|1|Pat Store|Pat Jones|1|15|90||"));
    EXPECT_EQ(gnUserIDNo, user);
    EXPECT_EQ(gnUserLevelID, 4);
    EXPECT_EQ(gnMailboxID, mailbox);
    // This message of success is shown in an error box, so the list of errors is not empty after a
    // start that went well.
    EXPECT_TRUE(errors().contains(QStringLiteral("Mailbox set up for Pat Jones")));
    EXPECT_TRUE(m_entry.calls.contains(QStringLiteral("emMessages_ImportFolders_Create(%1)").arg(mailbox)));
    // Making the mailbox calls steps of its own first, so the comparison with a full run begins at
    // that run's first step.
    EXPECT_EQ(m_entry.calls.mid(m_entry.calls.indexOf(QStringLiteral("zNewRecords_TakeAwayStray"))), fullRun(mailbox));
}

// A no to the first question leads to the offer of a new record, and a no to that ends the start.
// No user row may be left behind and no step called.
TEST_F(FilerStartUp, DecliningToCreateAUserEndsTheProgram)
{
    m_ui.queueConfirm(false); // no user ID
    m_ui.queueConfirm(false); // no new user record

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Set up or assignment of user failed! ")}));
    EXPECT_EQ(countIn(layout().mainFile(), QStringLiteral("SELECT count(*) FROM zmtUser")), 0);
    EXPECT_TRUE(m_entry.calls.isEmpty());
}

// The user is known, so the one question is whether to make a mailbox, and the no ends the program
// with the mailbox report instead of the user one.
TEST_F(FilerStartUp, DecliningToCreateAMailboxEndsTheProgram)
{
    addLoggedOnUser();
    m_ui.queueConfirm(false);

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Set up or assignment of mailbox failed! ")}));
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM zmtMailbox")), 0);
}

// The mailbox row is written before the profile is read, so it remains when the reading fails. Two
// reports follow: that the start-up was cancelled, and then the general one for a mailbox that
// could not be set up.
TEST_F(FilerStartUp, AnUnreadableProfileCancelsTheStartButKeepsTheNewMailbox)
{
    addLoggedOnUser();
    m_entry.profileRead = false;
    m_ui.queueConfirm(true);

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Start-up cancelled!"), QStringLiteral("Set up or assignment of mailbox failed! ")}));
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM zmtMailbox")), 1);
}

// A user who has a record but no link to the Windows login is asked for id and password, and is
// linked when they are right.
TEST_F(FilerStartUp, AnExistingUserIsLinkedWithItsPasswordHash)
{
    // In a stand-alone office a yes to the first question brings no input box; with the switch at
    // 0 the id and the password are asked for.
    ASSERT_TRUE(m_office.setParam(QStringLiteral("StandAloneYN"), QStringLiteral("0")));
    Result<QString> hash = PasswordHash::hashPassword(QStringLiteral("s3cret"));
    ASSERT_TRUE(hash);
    Result<qint64> user = m_office.addUser(QStringLiteral("pat"), QStringLiteral("Pat"), QStringLiteral("Jones"),
                                           QStringLiteral("pat@example.com"), false);
    ASSERT_TRUE(user);
    // Without a Windows login in the row, the start cannot find the user by itself and has to ask.
    runIn(layout().mainFile(), QStringLiteral("UPDATE zmtUser SET WindowsUserID = NULL, UserPassword = ? WHERE UserIDNo = ?"),
          {hash.value(), user.value()});
    ASSERT_TRUE(m_office.addMailbox(user.value(), QStringLiteral("Pat"), QStringLiteral("pat@example.com"), QStringLiteral("pat")));
    m_ui.queueConfirm(true);
    // Typed in capitals while the row holds "pat": the id is found whatever its letter case.
    m_ui.queueInput(QStringLiteral("PAT"));
    m_ui.queueInput(QStringLiteral("s3cret"));

    StartUp1();

    EXPECT_FALSE(filerProgramEnded());
    EXPECT_EQ(gnUserIDNo, user.value());
    // The login is written to the row, so that later starts find the user without asking.
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT WindowsUserID FROM zmtUser WHERE UserIDNo = ?"), {user.value()}),
              QVariant(login()));
    const std::vector<UiCall> inputs = m_ui.callsOf(UiCallKind::Input);
    ASSERT_EQ(inputs.size(), 2U);
    EXPECT_EQ(inputs[0].text, QStringLiteral("Enter your Velto User ID"));
    EXPECT_EQ(inputs[1].text, QStringLiteral("Enter Password"));
    // The password is typed hidden, and the two checks below make sure that it appears neither in
    // a box nor in the log.
    EXPECT_EQ(inputs[1].echo, InputEcho::Masked);
    EXPECT_FALSE(everythingShown().contains(QStringLiteral("s3cret")));
    EXPECT_FALSE(logText().contains(QStringLiteral("s3cret")));
}

struct PasswordCase {
    const char *name;
    const char *stored; // "hash": the hash of "s3cret"
    const char *typed;
};

class FilerStartUpPasswords : public FilerStartUp, public ::testing::WithParamInterface<PasswordCase> {};

// Every row has to end in the same way: "Invalid User!", then the offer of a new record, declined,
// and no link written to the row. A way in that differs for one kind of stored value would show
// here.
TEST_P(FilerStartUpPasswords, AnythingButTheRightPasswordAgainstAHashIsAnInvalidUser)
{
    ASSERT_TRUE(m_office.setParam(QStringLiteral("StandAloneYN"), QStringLiteral("0")));
    Result<qint64> user = m_office.addUser(QStringLiteral("pat"), QStringLiteral("Pat"), QStringLiteral("Jones"),
                                           QStringLiteral("pat@example.com"), true);
    ASSERT_TRUE(user);
    QVariant stored = QString::fromUtf8(GetParam().stored);
    // The word "hash" is replaced by a hash made during the test, and an empty text by a null
    // string, which is stored as NULL. Anything else is stored as it stands.
    if (QLatin1String(GetParam().stored) == QLatin1String("hash"))
        stored = PasswordHash::hashPassword(QStringLiteral("s3cret")).value();
    else if (QLatin1String(GetParam().stored).isEmpty())
        stored = QVariant(QMetaType::fromType<QString>());
    runIn(layout().mainFile(), QStringLiteral("UPDATE zmtUser SET WindowsUserID = NULL, UserPassword = ? WHERE UserIDNo = ?"),
          {stored, user.value()});
    m_ui.queueConfirm(true);
    m_ui.queueInput(QStringLiteral("pat"));
    m_ui.queueInput(QLatin1String(GetParam().typed));
    m_ui.queueConfirm(false); // no new user record then

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Invalid User!"), QStringLiteral("Set up or assignment of user failed! ")}));
    EXPECT_TRUE(valueIn(layout().mainFile(), QStringLiteral("SELECT WindowsUserID FROM zmtUser WHERE UserIDNo = ?"),
                        {user.value()})
                    .isNull());
}

// WrongPassword types "secret" against the hash of "s3cret". ClearTextStored types exactly the
// text in the row, so a plain comparison would let the user in; a stored value that is no hash
// must match nothing. The names become part of the test names, where only letters, digits and
// underscores may stand.
INSTANTIATE_TEST_SUITE_P(Answers, FilerStartUpPasswords,
                         ::testing::Values(PasswordCase{"WrongPassword", "hash", "secret"},
                                           PasswordCase{"EmptyAnswer", "hash", ""},
                                           PasswordCase{"ClearTextStored", "s3cret", "s3cret"},
                                           PasswordCase{"NothingStored", "", ""}),
                         [](const auto &test) { return std::string(test.param.name); });

// An id that is not found is reported before the offer of a new record. An empty answer counts as
// none given: no report, no question for a password, and the offer comes at once.
TEST_F(FilerStartUp, AnUnknownUserIdIsInvalidAndAnEmptyOneLeadsStraightToTheCreateQuestion)
{
    ASSERT_TRUE(m_office.setParam(QStringLiteral("StandAloneYN"), QStringLiteral("0")));
    m_ui.queueConfirm(true);
    m_ui.queueInput(QStringLiteral("nobody"));
    m_ui.queueConfirm(false);
    StartUp1();
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Invalid User!"), QStringLiteral("Set up or assignment of user failed! ")}));

    // Clears the boxes and the ended state of the first start; otherwise the reports and the count
    // of input boxes would cover both.
    m_ui.reset();
    resetFilerProgramEnded();
    m_ui.queueConfirm(true);
    m_ui.queueInput(QString());
    m_ui.queueConfirm(false);
    StartUp1();
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Set up or assignment of user failed! ")}));
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Input).size(), 1U);
}

// The row has the login as its user id but no link to it. Saying yes to a new record would make a
// second user with the same id, so the start refuses, names the id and leaves the table with its
// one row.
TEST_F(FilerStartUp, AUserIdThatIsTheLoginNameButNotLinkedEndsTheProgram)
{
    Result<qint64> user = m_office.addUser(login(), QStringLiteral("Pat"), QStringLiteral("Jones"), QString(), true);
    ASSERT_TRUE(user);
    // The office holds only the user just added, so the update needs no condition.
    runIn(layout().mainFile(), QStringLiteral("UPDATE zmtUser SET WindowsUserID = NULL"));
    m_ui.queueConfirm(false);
    m_ui.queueConfirm(true);

    StartUp1();

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("User ID '") + login() + QStringLiteral("' already exists!")}));
    EXPECT_EQ(countIn(layout().mainFile(), QStringLiteral("SELECT count(*) FROM zmtUser")), 1);
}

struct LibraryCase {
    const char *name;
    QList<bool> checks;       // the answers of the session-object checks in turn
    std::optional<bool> edit; // the answer to "Do you wish to edit the Settings pages"
    bool ends;
    // All error boxes of the start in their order, the checks' own reports among them.
    QStringList errors;
    // The dialogs shown before the filing screen. The test puts the mailbox's id in place of the
    // word MAILBOX, as the id is not known where the rows are written.
    QStringList dialogs;
};

class FilerStartUpMailStore : public FilerStartUp, public ::testing::WithParamInterface<LibraryCase> {};

// A first failure switches the hosted log-on on and tries again. A second asks whether to edit the
// settings: a no ends the program, a yes shows two dialogs and leads to the third and last check.
// With the answers false, false, true and a yes, the start therefore goes on after the dialogs.
TEST_P(FilerStartUpMailStore, TheMailStoreLibraryIsTriedUpToThreeTimes)
{
    addLoggedOnUserWithMailbox();
    ASSERT_TRUE(m_office.setParam(QStringLiteral("SupportEmailAddress"), QStringLiteral("help@example.com")));
    ASSERT_TRUE(m_office.setParam(QStringLiteral("SupportTelephoneNo"), QStringLiteral("0123 456")));
    m_entry.sessionObject = GetParam().checks;
    // Queued only for the rows that get as far as the question; the others must not ask it.
    if (GetParam().edit)
        m_ui.queueConfirm(*GetParam().edit);

    StartUp1();

    EXPECT_EQ(filerProgramEnded(), GetParam().ends);
    EXPECT_EQ(errors(), GetParam().errors);
    QStringList dialogs;
    // Only the dialogs are compared here. showMDIForm1 does not begin with "showFrm" and has a
    // check of its own below.
    for (const QString &call : m_entry.calls)
        if (call.startsWith(QLatin1String("showFrm")))
            dialogs << call;
    QStringList expectedDialogs = GetParam().dialogs;
    expectedDialogs.replaceInStrings(QStringLiteral("MAILBOX"), QString::number(m_mailbox));
    // A start that goes on ends with the filing screen, which the rows therefore do not list.
    if (!GetParam().ends)
        expectedDialogs << QStringLiteral("showFrmFiler");
    EXPECT_EQ(dialogs, expectedDialogs);
    EXPECT_EQ(m_entry.calls.contains(QStringLiteral("showMDIForm1")), !GetParam().ends);
    // Once the first check failed, the hosted log-on stays switched on.
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = 'HostedExchangeYN'")),
              GetParam().checks.value(0, true) ? QVariant() : QVariant(QStringLiteral("-1")));
}

const QString kFirst = QStringLiteral("Outlook Link Pre-Check failed!\nYou need to have a full copy of Outlook installed on your "
                                      "PC. Zym will now try one or two other settings");
const QString kSecond = QStringLiteral("Outlook (365) Link Pre-Check also failed!\n");
// Address and number are the two Params the test sets, so the start-up has to read them from the
// office for this text to match.
const QString kSupport = QStringLiteral("Please contact support at help@example.com or call us on 0123 456. Apologies for any "
                                        "inconvenience");
const QString kNoObject = QStringLiteral("No session object");

// A failed check reports kNoObject itself, and the start-up adds its own text after it. When the
// settings are declined, kSecond is shown twice, the second time with the support line after it.
// When all three checks fail, the last text is the apology with the same support line.
INSTANTIATE_TEST_SUITE_P(
    Attempts, FilerStartUpMailStore,
    ::testing::Values(
        LibraryCase{"FirstAttempt", {true}, std::nullopt, false, {}, {}},
        LibraryCase{"SecondAttempt", {false, true}, std::nullopt, false, {kNoObject, kFirst}, {}},
        LibraryCase{"DeclinedSettings", {false, false}, false, true,
                    {kNoObject, kFirst, kNoObject, kSecond, kSecond + kSupport}, {}},
        LibraryCase{"ThirdAttempt", {false, false, true}, true, false, {kNoObject, kFirst, kNoObject, kSecond},
                    {QStringLiteral("showFrmOptions"), QStringLiteral("showFrmMailbox_Edit(MAILBOX)")}},
        LibraryCase{"AllFailed", {false, false, false}, true, true,
                    {kNoObject, kFirst, kNoObject, kSecond, kNoObject, QStringLiteral("Sorry - Outlook Settings not valid\n") + kSupport},
                    {QStringLiteral("showFrmOptions"), QStringLiteral("showFrmMailbox_Edit(MAILBOX)")}}),
    [](const auto &test) { return std::string(test.param.name); });

// A mailbox link that fails does not end the program, unlike a session object that cannot be had.
// After the first failure three settings dialogs are shown and the link is tried once more; a
// second failure is only reported, and the filing screen opens all the same.
TEST_F(FilerStartUp, AFailedMailboxLinkShowsTheSettingsAndTheStartGoesOn)
{
    addLoggedOnUserWithMailbox();
    // The answers to the two link checks in turn.
    m_entry.mailboxLink = {false, false};

    StartUp1();

    EXPECT_FALSE(filerProgramEnded());
    EXPECT_EQ(errors(), (QStringList{QStringLiteral("Outlook Link for mailbox is not working!"),
                                     QStringLiteral("Outlook Link still not working! In 'My Settings' please adjust the "
                                                    "mailbox settings and test the link")}));
    // The steps before the first check are of no interest here. The six calls from it on show that
    // the dialogs lie between the two checks and that the filing screen follows the second.
    const qsizetype first = m_entry.calls.indexOf(QStringLiteral("emTest_MailboxLink(%1)").arg(m_mailbox));
    ASSERT_GE(first, 0);
    EXPECT_EQ(m_entry.calls.mid(first, 6),
              (QStringList{QStringLiteral("emTest_MailboxLink(%1)").arg(m_mailbox), QStringLiteral("showFrmParams(modal)"),
                           QStringLiteral("showFrmOptions"), QStringLiteral("showFrmOptionsMy"),
                           QStringLiteral("emTest_MailboxLink(%1)").arg(m_mailbox), QStringLiteral("showFrmFiler")}));
}

// survives tells whether the log file is still there after the start.
struct LogCase {
    qint64 size;
    bool loggingOn;
    bool survives;
};

class FilerStartUpLog : public FilerStartUp, public ::testing::WithParamInterface<LogCase> {};

// The file is made at its size before the start, which then decides by size and by the logging
// switch. Both have to hold for it to be deleted.
TEST_P(FilerStartUpLog, ALogAbove200000BytesIsDeletedWhenLoggingIsOn)
{
    addLoggedOnUserWithMailbox();
    setIni(QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN"),
           GetParam().loggingOn ? QStringLiteral("YES") : QStringLiteral("NO"));
    const QString log = layout().logFolder + QStringLiteral("filer/Log2.txt");
    {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(GetParam().size, 'x'));
    }

    StartUp1();

    EXPECT_EQ(QFile::exists(log), GetParam().survives);
    EXPECT_EQ(gfLoggingYN, GetParam().loggingOn);
}

// The limit itself still stays: 200000 bytes survive and 200001 do not. With logging off even
// 300000 bytes are left alone.
INSTANTIATE_TEST_SUITE_P(Sizes, FilerStartUpLog,
                         ::testing::Values(LogCase{200000, true, true}, LogCase{200001, true, false},
                                           LogCase{300000, false, true}));

// The whole first-run path. The marker file and the demonstration switch together have the start
// offer to clear the sample e-mails and actions, then make the user and the mailbox without
// asking, and take the marker away at the end.
TEST_F(FilerStartUp, OnANewPCTheDemonstrationDataIsClearedAndUserAndMailboxAreMadeWithoutQuestions)
{
    ASSERT_TRUE(m_office.setParam(QStringLiteral("DemoDataYN"), QStringLiteral("-1")));
    for (int i = 0; i < 3; ++i)
        addEmail({});
    runIn(layout().actionFile(), QStringLiteral("INSERT INTO Action (ActionID) VALUES (1)"));
    placeMarker(QStringLiteral("NewPCInstallationYN.txt"));
    m_ui.queueConfirm(true);  // clear the demonstration data
    m_ui.queueConfirm(false); // no video

    StartUp1();

    EXPECT_FALSE(filerProgramEnded());
    // Two answers were queued, for the clearing and for the video. None left over and none
    // defaulted means that these were the only questions, so user and mailbox were made without
    // one.
    EXPECT_EQ(m_ui.pendingAnswers(), 0);
    EXPECT_EQ(m_ui.defaultedAnswers(), 0);
    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM Email")), 0);
    EXPECT_EQ(countIn(layout().actionFile(), QStringLiteral("SELECT count(*) FROM Action")), 0);
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = 'DemoDataYN'")),
              QVariant(QStringLiteral("0")));

    // The first user of an installation without an administrator becomes its administrator.
    EXPECT_EQ(gnUserLevelID, 1);
    EXPECT_NE(gnMailboxID, 0);
    EXPECT_FALSE(QFile::exists(layout().filerFolder + QStringLiteral("NewPCInstallationYN.txt")));
    EXPECT_TRUE(gfFirstRunYN);
    const QString import = QStringLiteral("ZymAgent_Import(%1, auto)").arg(gnMailboxID);
    EXPECT_EQ(m_entry.calls.count(import), 2); // the new-PC and the new-site set-up
    EXPECT_TRUE(m_entry.calls.contains(QStringLiteral("ZymAgent_TaskSetOrDelete(on)")));
    EXPECT_TRUE(m_entry.calls.contains(QStringLiteral("Update_PrimaryGroupID(0, 0)")));
    EXPECT_FALSE(errors().contains(QStringLiteral("Mailbox set up for ")));
    // The help page opens after the filing screen and is the last step, because the video was
    // declined.
    EXPECT_EQ(m_entry.calls.mid(m_entry.calls.size() - 2),
              (QStringList{QStringLiteral("showFrmFiler"), QStringLiteral("zShow_HelpOverview")}));
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).back().text,
              QStringLiteral("Do you wish to to see the on-line video first (or you can view from 'Help' later)"));
    // The set-up wrote the defaults.
    EXPECT_EQ(valueIn(layout().mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = 'ZymTimerActivatedYN'")),
              QVariant(QStringLiteral("-1")));
}

// The office is not marked as demonstration data, so clearing is not even offered: the one
// question is about the video, and the three e-mails stay. The marker goes all the same, or the
// set-up would run again at the next start.
TEST_F(FilerStartUp, ANewPCOnARealOfficeLeavesItsMailAlone)
{
    addLoggedOnUserWithMailbox();
    for (int i = 0; i < 3; ++i)
        addEmail({});
    placeMarker(QStringLiteral("NewPCInstallationYN.txt"));
    m_ui.queueConfirm(false); // no video

    StartUp1();

    EXPECT_EQ(countIn(layout().emailFile(), QStringLiteral("SELECT count(*) FROM Email")), 3);
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).size(), 1U);
    EXPECT_FALSE(QFile::exists(layout().filerFolder + QStringLiteral("NewPCInstallationYN.txt")));
}

// A new site runs only its own set-up, so the import is called once, not twice as on a new PC. A
// yes to the video adds zShow_VideoHelp after the help page.
TEST_F(FilerStartUp, TheNewSiteMarkerRunsTheSiteSetUpOnceAndGoes)
{
    addLoggedOnUserWithMailbox();
    placeMarker(QStringLiteral("NewSiteInstallationYN.txt"));
    m_ui.queueConfirm(true); // see the video

    StartUp1();

    EXPECT_FALSE(QFile::exists(layout().filerFolder + QStringLiteral("NewSiteInstallationYN.txt")));
    EXPECT_EQ(m_entry.calls.count(QStringLiteral("ZymAgent_Import(%1, auto)").arg(m_mailbox)), 1);
    EXPECT_FALSE(m_entry.calls.contains(QStringLiteral("Update_PrimaryGroupID(0, 0)"))); // no new-PC clearing
    EXPECT_EQ(m_entry.calls.mid(m_entry.calls.size() - 2),
              (QStringList{QStringLiteral("zShow_HelpOverview"), QStringLiteral("zShow_VideoHelp")}));
}

// The update set-up gives an e-mail without a filed status the value 3 and runs the check of the
// allocations in its silent form, then the start goes on as usual.
TEST_F(FilerStartUp, TheUpdateMarkerRunsTheUpdateSetUpAndGoes)
{
    addLoggedOnUserWithMailbox();
    // An empty QVariant leaves the status NULL, which is the case the update has to find.
    const qint64 noStatus = addEmail({.mailboxId = m_mailbox, .filedStatus = QVariant()});
    placeMarker(QStringLiteral("NewUpdateYN.txt"));

    StartUp1();

    EXPECT_FALSE(QFile::exists(layout().filerFolder + QStringLiteral("NewUpdateYN.txt")));
    EXPECT_EQ(emailField(noStatus, QStringLiteral("FiledStatusID")), QVariant(3));
    EXPECT_TRUE(m_entry.calls.contains(QStringLiteral("zCheckAndSetAllocations(silent)")));
    EXPECT_FALSE(filerProgramEnded());
}

// The quit saves before it asks. By the time the answer is no, the allocation is already in the
// e-mail's row, while the list and the open data files stay as they are for more work.
TEST_F(FilerStartUp, QuitSavesFirstAndAskedNoKeepsTheProgramRunning)
{
    addLoggedOnUserWithMailbox();
    StartUp1();
    const qint64 email = addEmail({.mailboxId = m_mailbox});
    // An allocation not yet saved: fUpdatedYN marks the row as changed, and the counter set below
    // tells the same to the running program.
    runInWork(QStringLiteral("INSERT INTO yyEmail_List (EmailID, FiledStatusID, ReadyToFileYN, fUpdatedYN) "
                                     "VALUES (?, 1, 1, 1)"),
          {email});
    gnPendingAllocations = 1;
    m_ui.queueConfirm(false);

    zQUIT(true);

    EXPECT_FALSE(filerProgramEnded());
    EXPECT_EQ(m_ui.callsOf(UiCallKind::Confirm).back().text, QStringLiteral("Quit Filer"));
    EXPECT_EQ(emailField(email, QStringLiteral("FiledStatusID")), QVariant(1));
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmail_List")), 1);
    // cached() gives the handle only while one is open, so a handle here shows that the quit had
    // not begun to close the files.
    EXPECT_NE(filerDataFiles().cached(DatabaseKind::Main), nullptr);
}

// A quit that could not save left an allocation marked in the work file: the next start saves it
// before anything reloads the list.
TEST_F(FilerStartUp, AStartSavesTheAllocationsTheLastQuitCouldNotSave)
{
    addLoggedOnUserWithMailbox();
    const qint64 email = addEmail({.mailboxId = m_mailbox});
    // The row is written before the start and the counter is left at 0, as in a program just
    // started. The start has to find the allocation by the mark in the work file alone.
    runInWork(QStringLiteral("INSERT INTO yyEmail_List (EmailID, FiledStatusID, ReadyToFileYN, fUpdatedYN) "
                             "VALUES (?, 1, 1, 1)"),
              {email});

    StartUp1();

    EXPECT_EQ(emailField(email, QStringLiteral("FiledStatusID")), QVariant(1));
    EXPECT_EQ(emailField(email, QStringLiteral("ReadyToFileYN")), QVariant(1));
    // The mark is taken off once the row is saved, so a later save does not treat it as pending
    // again.
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmail_List WHERE fUpdatedYN <> 0")), 0);
    EXPECT_EQ(gnPendingAllocations, 0);
}

// The e-mail list and the file list are emptied, while yyEmailFolder, which holds the favourites,
// keeps its row for the next start. With false as argument the quit asks nothing.
TEST_F(FilerStartUp, QuitEmptiesTheWorkTablesButTheFavouritesAndReleasesTheHandles)
{
    addLoggedOnUserWithMailbox();
    StartUp1();
    runInWork(QStringLiteral("INSERT INTO yyEmail_List (EmailID) VALUES (7)"));
    runInWork(QStringLiteral("INSERT INTO yyFile (FolderName) VALUES ('x')"));
    runInWork(QStringLiteral("INSERT INTO yyEmailFolder (CompanyContactID, JobID) VALUES (1, -1)"));

    zQUIT(false);

    EXPECT_TRUE(filerProgramEnded());
    EXPECT_TRUE(m_ui.callsOf(UiCallKind::Confirm).empty());
    // No handle on the main or the e-mail file may remain; only then can others replace or move
    // those files freely.
    EXPECT_EQ(filerDataFiles().cached(DatabaseKind::Main), nullptr);
    EXPECT_EQ(filerDataFiles().cached(DatabaseKind::Email), nullptr);
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmail_List")), 0);
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyFile")), 0);
    EXPECT_EQ(countIn(workFile(), QStringLiteral("SELECT count(*) FROM yyEmailFolder")), 1);
}

// A quit outside the window event loop, as a start-up's or a menu action's, and then the reset a
// case starts from: a dialog's event loop runs again, up to the click that closes it.
TEST_F(FilerStartUp, AfterAQuitOutsideTheWindowLoopTheResetLetsDialogsRunAgain)
{
    // Ends the program at once, with none of the questions or the saving that zQUIT() goes through
    // here.
    zQUIT_2();
    ASSERT_TRUE(filerProgramEnded());

    resetFilerProgramEnded();

    EXPECT_FALSE(filerProgramEnded());
    QDialog dialog;
    bool clicked = false;
    // A timer of zero fires only while an event loop runs, so clicked shows that exec() really ran
    // one. If the quit still held, exec() would come back before the click and not as accepted.
    // The dialog as context keeps the timer from firing after it is gone.
    QTimer::singleShot(0, &dialog, [&] {
        clicked = true;
        dialog.accept();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(clicked);
}

// Main() is run here instead of StartUp1(), over an office built for the current Windows login. It
// must reach the filing screen without an error, and the office must say of itself that it is
// demonstration data.
TEST_F(FilerStartUp, TheDemoOfficeStartsAndIsMarkedAsDemonstrationData)
{
    // The office of the fixture is let go before the program folder is set to the demo's.
    closeFilerDataFiles();
    const QString root = m_tmp.path() + QStringLiteral("/demo");
    ASSERT_TRUE(demo::buildDemoOffice(root, login(), QDateTime::currentDateTime()));
    const demo::OfficeLayout demoLayout = demo::OfficeLayout::under(root);
    setAppPathOverride(demoLayout.filerFolder);

    Main();

    EXPECT_FALSE(filerProgramEnded());
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(gnMailboxID, 0);
    EXPECT_TRUE(m_entry.calls.contains(QStringLiteral("showFrmFiler")));
    EXPECT_TRUE(isDemonstrationData());
}

// A workstation's first start makes its work database from the template and then waits: the
// status window is up before that, so the user sees the program start at once.
TEST_F(FilerStartUp, OnAFreshOfficeTheStatusWindowIsUpBeforeTheWorkDatabaseIsMade)
{
    closeFilerDataFiles();
    const QString root = m_tmp.path() + QStringLiteral("/demo");
    ASSERT_TRUE(demo::buildDemoOffice(root, login(), QDateTime::currentDateTime()));
    const demo::OfficeLayout demoLayout = demo::OfficeLayout::under(root);
    setAppPathOverride(demoLayout.filerFolder);
    const QString work = demoLayout.filerFolder + QStringLiteral("ZymTemp.db");
    // Makes sure that the office comes without a work file; otherwise the test would say nothing
    // about when it is made.
    ASSERT_FALSE(QFile::exists(work));
    // Takes the wait out of the test. A pause is set again right after Main(), so that the zero
    // does not carry over to other tests.
    setWorkTemplatePause(0);

    // The first events that run are those the status window lets run to paint its first line.
    m_ui.setStatusRunsEvents(true);
    // Stays without a value if no event ran during the start, which is a different failure from a
    // work file that was there too early.
    std::optional<bool> workFileThere;
    QString statusLine;
    // Fires as soon as events are let run, and so records the state at the first status line:
    // whether the work file exists, and which text the window shows.
    QTimer::singleShot(0, [&] {
        workFileThere = QFile::exists(work);
        statusLine = m_ui.statusVisible() ? m_ui.statusText() : QString();
    });
    Main();
    setWorkTemplatePause(7);

    ASSERT_TRUE(workFileThere.has_value());
    EXPECT_FALSE(*workFileThere);
    EXPECT_EQ(statusLine, QStringLiteral("Loading Filer ..."));
    EXPECT_TRUE(QFile::exists(work));
    EXPECT_TRUE(m_entry.calls.contains(QStringLiteral("showFrmFiler")));
    EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
}

// A work file cut to nothing (a full disk, a copy that died) or holding no tables of its kind is
// made again from its template at the start, with a box that says so, and the screen opens over
// it: without that the screen stays grey with "no such table: yyEmail_List".
TEST_F(FilerStartUp, AnEmptyOrDamagedWorkFileIsMadeAgainFromItsTemplateWithAMessage)
{
    // Two kinds of damage: a file with no content, and one whose content is not a database. Both
    // must lead to the same repair, with a different reason in the message.
    const struct {
        const char *what;
        QByteArray content;
    } cases[] = {
        {"zero-length", QByteArray()},
        {"not a database", QByteArray("this is no database file, only text left by a broken copy\n").repeated(40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        closeFilerDataFiles();
        m_ui.reset();
        m_entry.calls.clear();
        // Each case gets an office of its own, so the second does not start from the work file
        // repaired in the first.
        const QString root = m_tmp.path() + QStringLiteral("/demo-") + QString::fromLatin1(c.what);
        ASSERT_TRUE(demo::buildDemoOffice(root, login(), QDateTime::currentDateTime()));
        const demo::OfficeLayout demoLayout = demo::OfficeLayout::under(root);
        setAppPathOverride(demoLayout.filerFolder);
        const QString work = demoLayout.filerFolder + QStringLiteral("ZymTemp.db");
        {
            // A new demo office has no work file yet, so opening for writing makes it; for the
            // zero-length case it is left at 0 bytes.
            QFile broken(work);
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(broken.write(c.content), c.content.size());
        }
        setWorkTemplatePause(0);

        Main();
        setWorkTemplatePause(7);

        EXPECT_FALSE(filerProgramEnded());
        EXPECT_TRUE(m_entry.calls.contains(QStringLiteral("showFrmFiler")));
        EXPECT_TRUE(errors().isEmpty()) << errors().join(QLatin1Char('\n')).toStdString();
        const QStringList messages = shown(UiCallKind::Message);
        // The replacement is told in a plain message and not as an error, and in one box only.
        ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(messages.first().startsWith(QStringLiteral("The work database ") + work + QStringLiteral(" cannot be used (")))
            << messages.first().toStdString();
        // Said as the user sees the file, never by the program's own table names.
        EXPECT_EQ(messages.first().contains(QStringLiteral("(it is empty)")), c.content.isEmpty()) << messages.first().toStdString();
        EXPECT_FALSE(messages.first().contains(QStringLiteral("yy"))) << messages.first().toStdString();
        EXPECT_TRUE(messages.first().endsWith(QStringLiteral("; it was replaced from its template ") + demoLayout.filerFolder +
                                              QStringLiteral("TEMPZymTemp.db.")))
            << messages.first().toStdString();
        // The screen's work table is there and answers.
        Database *opened = TempDB();
        // Goes through the filer's own handle on the work file, so the check covers what the
        // screen will use and not only the file on disk.
        ASSERT_NE(opened, nullptr);
        EXPECT_TRUE(opened->queryValue(QStringLiteral("SELECT COUNT(*) FROM yyEmail_List")).ok());
    }
}

// The work file cannot be used and neither can its template (gone, or damaged too): one message
// names the work file and what is wrong with it, and the filer ends there, instead of going on into
// a screen whose every statement on the work file fails in a box of its own.
TEST_F(FilerStartUp, AnUnusableWorkFileWithoutAUsableTemplateEndsTheFilerWithOneMessage)
{
    const QByteArray damaged = QByteArray("this is no database file, only text left by a broken copy\n").repeated(40);
    const struct {
        const char *what;
        bool templateThere;
        // The words that lead up to the template's path, which the check below adds to them.
        const char *said;
    } cases[] = {
        {"template gone", false, ", and it cannot be replaced from its template "},
        {"template damaged too", true, ", and its template "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const demo::OfficeLayout demoLayout =
            freshDemoOffice(QStringLiteral("unusable-") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString work = demoLayout.filerFolder + QStringLiteral("ZymTemp.db");
        const QString templ = demoLayout.filerFolder + QStringLiteral("TEMPZymTemp.db");
        // Both files are damaged in both cases; the template of the first case is then removed.
        for (const QString &file : {work, templ}) {
            QFile broken(file);
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(broken.write(damaged), damaged.size());
        }
        if (!c.templateThere) {
            ASSERT_TRUE(QFile::remove(templ));
        }
        setWorkTemplatePause(0);

        Main();
        setWorkTemplatePause(7);

        EXPECT_TRUE(filerProgramEnded());
        EXPECT_FALSE(m_entry.calls.contains(QStringLiteral("showFrmFiler"))) << m_entry.calls.join(QLatin1Char(' ')).toStdString();
        const QStringList texts = boxes();
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(texts.first().startsWith(QStringLiteral("The work database ") + work + QStringLiteral(" cannot be used (")))
            << texts.first().toStdString();
        // The reason given by the database library is passed on in the box, so the user can see
        // what is wrong with the file.
        EXPECT_TRUE(texts.first().contains(QStringLiteral("file is not a database"))) << texts.first().toStdString();
        EXPECT_TRUE(texts.first().contains(QLatin1String(c.said) + templ)) << texts.first().toStdString();
        // The damaged file is left as it is, for whoever looks into it.
        EXPECT_EQ(contentOf(work), damaged);
    }
    resetFilerProgramEnded();
}

// What stands at the work file's name is not a file the filer may take for its own, or the file
// cannot be had at all: one message names the file and says what to do, the filer ends there, and
// the template is left byte for byte as it was (or as absent as it was).
TEST_F(FilerStartUp, AWorkFileThatCannotBeHadEndsTheFilerWithOneMessageAndLeavesTheTemplateAsItWas)
{
    const struct {
        const char *what;
        // No value means that nothing is put at the work file's name, as in a new office, where
        // only the template lies there.
        std::optional<WorkFileState> state;
        bool folderWritable;
        const char *said;
    } cases[] = {
        {"missing, its template gone", WorkFileState::MissingWithoutTemplate, true, " is missing, and its template "},
        {"a folder by its name", WorkFileState::Folder, true, " is a folder, not a file. Move the folder "},
        {"a link to the template", WorkFileState::LinkToTemplate, true, " is a link to "},
        {"the template under a second name", WorkFileState::TemplateUnderASecondName, true, " is its template "},
        {"in a program folder the user cannot write", WorkFileState::MadeBefore, false,
         " cannot be written to by the user "},
        {"missing, in a program folder the user cannot write", std::nullopt, false, " cannot be written to by the user "},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const demo::OfficeLayout demoLayout = freshDemoOffice(QStringLiteral("state-%1").arg(++number));
        // Taken through absolutePath(), so the folder has no closing slash, which is the form
        // compared with the message below.
        const QString folder = QFileInfo(demoLayout.filerFolder + QStringLiteral("ZymTemp.db")).absolutePath();
        const QString work = folder + QStringLiteral("/ZymTemp.db");
        const QString templ = folder + QStringLiteral("/TEMPZymTemp.db");
        if (c.state)
            putWorkFileState(*c.state, work, templ);
        // exists() follows a link and is false for one that leads nowhere, so the link itself is
        // asked about as well.
        const bool workThere = QFileInfo::exists(work) || QFileInfo(work).isSymLink();
        const bool templateThere = QFileInfo::exists(templ);
        const QByteArray templateBefore = contentOf(templ);
        setWorkTemplatePause(0);
        {
            // Empty unless the row needs it: rights are lowered only after the folder's modes were
            // changed, and come back at the end of the block.
            std::optional<ModesHeldTo> heldToModes;
            if (!c.folderWritable) {
                ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
                heldToModes.emplace();
                ASSERT_TRUE(heldToModes->holding());
            }
            Main();
        }
        // The owner's write right is given back in every row, so that the temporary folder can be
        // cleared afterwards.
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner);
        setWorkTemplatePause(7);

        EXPECT_TRUE(filerProgramEnded());
        EXPECT_FALSE(m_entry.calls.contains(QStringLiteral("showFrmFiler"))) << m_entry.calls.join(QLatin1Char(' ')).toStdString();
        const QStringList texts = boxes();
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('\n')).toStdString();
        // Where the folder is at fault the message begins with the folder, otherwise with the work
        // file; both kinds must still name the work file somewhere.
        const QString named = c.folderWritable ? QStringLiteral("The work database ") + work
                                               : QStringLiteral("The program folder ") + folder;
        EXPECT_TRUE(texts.first().startsWith(named)) << texts.first().toStdString();
        EXPECT_TRUE(texts.first().contains(QLatin1String(c.said))) << texts.first().toStdString();
        // Which file it is about, and what to do.
        EXPECT_TRUE(texts.first().contains(work)) << texts.first().toStdString();
        EXPECT_TRUE(texts.first().contains(QStringLiteral("start"))) << texts.first().toStdString();
        // The template is compared by presence and by content: a link or a second name that was
        // written through would change it without removing it.
        EXPECT_EQ(QFileInfo::exists(templ), templateThere);
        EXPECT_EQ(contentOf(templ), templateBefore);
        EXPECT_EQ(QFileInfo::exists(work) || QFileInfo(work).isSymLink(), workThere);
        // An empty state equals neither value, so the row that puts nothing there expects no link
        // and no folder.
        EXPECT_EQ(QFileInfo(work).isSymLink(), c.state == WorkFileState::LinkToTemplate);
        EXPECT_EQ(QFileInfo(work).isDir(), c.state == WorkFileState::Folder);
    }
    // The last row ended the program; the state is cleared so that it does not reach a test that
    // runs later in the same process.
    resetFilerProgramEnded();
}

} // namespace
} // namespace zym::test
