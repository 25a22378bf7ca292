// Tests of the filing screen's program itself, started from an office's program folder on a display of the test's own, its boxes answered as a person answers them.
#include "common/SystemHelpers.h"
#include "demo/MailMessage.h"
#include "demo/OfficeBuilder.h"
#include "tests/filer/core/FilerDataFixture.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WriteLockHolder.h"
#include "tests/support/XvfbDisplay.h"

#include "common/DataFiles.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <optional>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zym::test {
namespace {

class FilerProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_display.running(&error)) << error.toStdString();
    }

    // Waits for the program to end, answering each box it shows with Enter as it comes; the texts
    // of the boxes' titles, one for each box.
    QStringList boxesUntilItEnds(QProcess &program)
    {
        QStringList boxes;
        QSet<QString> answered;
        QDeadlineTimer deadline(120000);
        while (program.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            for (const QString &title : {QStringLiteral("ZymFiler"), QStringLiteral("Confirmation")}) {
                for (const QString &window : m_display.windows(title)) {
                    if (answered.contains(window))
                        continue;
                    answered.insert(window);
                    boxes << title;
                    QString error;
                    EXPECT_TRUE(m_display.typeIntoWindow(window, {QStringLiteral("Return")}, &error)) << error.toStdString();
                }
            }
            program.waitForFinished(100);
        }
        return boxes;
    }

    XvfbDisplay m_display;
    TempFolder m_tmp;
};

// The program started where its work file cannot be had: one box, which the user answers, and the
// program ends by itself, the template as it was.
TEST_F(FilerProgram, AWorkFileItCannotHaveIsToldInOneBoxAndTheProgramEndsLeavingTheTemplateAsItWas)
{
    const struct {
        const char *what;
        WorkFileState state;
        bool folderWritable;
    } cases[] = {
        {"missing, its template gone", WorkFileState::MissingWithoutTemplate, true},
        {"a folder by its name", WorkFileState::Folder, true},
        {"a link to the template", WorkFileState::LinkToTemplate, true},
        {"the template under a second name", WorkFileState::TemplateUnderASecondName, true},
        {"in a program folder the user cannot write", WorkFileState::MadeBefore, false},
    };
    int number = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString root = m_tmp.filePath(QStringLiteral("state-%1").arg(++number));
        ASSERT_TRUE(demo::buildDemoOffice(root, Get_WindowsUserName(), QDateTime::currentDateTime()));
        const demo::OfficeLayout office = demo::OfficeLayout::under(root);
        const QString folder = QFileInfo(office.filerFolder + QStringLiteral("ZymFiler")).absolutePath();
        const QString program = folder + QStringLiteral("/ZymFiler");
        const QString work = folder + QStringLiteral("/ZymTemp.db");
        const QString templ = folder + QStringLiteral("/TEMPZymTemp.db");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FILER), program));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(QStringLiteral(ZYM_TEST_FILER))));
        putWorkFileState(c.state, work, templ);
        const bool templateThere = QFileInfo::exists(templ);
        const QByteArray templateBefore = contentOf(templ);

        QStringList command{program};
        if (!c.folderWritable) {
            ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                                          QFile::ReadOther | QFile::ExeOther));
            // Root passes folders' modes by; without those rights it is held to them as another user is.
            if (::geteuid() == 0)
                command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--bounding-set"),
                                      QStringLiteral("-dac_override,-dac_read_search,-fowner"), QStringLiteral("--")} +
                          command;
        }
        QProcess filer;
        filer.setProcessEnvironment(m_display.environment(unattendedEnvironment(m_tmp.filePath(QStringLiteral("config")))));
        filer.setWorkingDirectory(folder);
        filer.start(command.first(), command.mid(1));
        ASSERT_TRUE(filer.waitForStarted()) << filer.errorString().toStdString();
        const QStringList boxes = boxesUntilItEnds(filer);
        QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOwner);
        if (filer.state() != QProcess::NotRunning) {
            filer.kill();
            filer.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }

        EXPECT_EQ(boxes, QStringList{QStringLiteral("ZymFiler")}) << filer.readAllStandardError().toStdString();
        EXPECT_EQ(filer.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(filer.exitCode(), 0);
        EXPECT_EQ(QFileInfo::exists(templ), templateThere);
        EXPECT_EQ(contentOf(templ), templateBefore);
        EXPECT_EQ(QFileInfo(work).isSymLink(), c.state == WorkFileState::LinkToTemplate);
        EXPECT_EQ(QFileInfo(work).isDir(), c.state == WorkFileState::Folder);
    }
}


// The real filer program on the demo office after the agent's run, used from outside through the
// driver preloaded into it: its windows opened and changed as a person does, then the program
// killed or asked to end as the system does. It shows its windows offscreen.
class DrivenFiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString root = m_tmp.filePath(QStringLiteral("demo"));
        ASSERT_TRUE(demo::buildDemoOffice(root, Get_WindowsUserName(), QDateTime::currentDateTime()));
        m_office = demo::OfficeLayout::under(root);
        // The agent's run: the screen shows what it imported.
        const QString work = defaultFileName(DatabaseKind::Work);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_AGENT), m_office.agentFolder + QStringLiteral("ZymAgent")));
        ASSERT_TRUE(QFile::copy(m_office.serverFolder + work, m_office.agentFolder + work));
        runAgent(QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1"));
        m_program = m_office.filerFolder + QStringLiteral("ZymFiler");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FILER), m_program));
        ASSERT_TRUE(QFile::setPermissions(m_program, QFile::permissions(QStringLiteral(ZYM_TEST_FILER))));
    }

    void TearDown() override
    {
        if (m_filer && m_filer->state() != QProcess::NotRunning) {
            m_filer->kill();
            m_filer->waitForFinished();
        }
    }

    // A "New" node of the destination tree, the dialog of the record a click on it adds, that
    // record's table and key, and the box of the dialog a name is typed into.
    struct NewRecordNode {
        QString root;
        QString node;
        QString dialog;
        QString table;
        QString keyField;
        QString typedInto;
    };
    static NewRecordNode newClient()
    {
        return {QStringLiteral("By Client/Job"), QStringLiteral("<New Client>"), QStringLiteral("frmCompany_Edit"),
                QStringLiteral("Company"), QStringLiteral("CompanyID"), QStringLiteral("txtCompanyName")};
    }
    static NewRecordNode newJob()
    {
        return {QStringLiteral("By Job"), QStringLiteral("<New Job>"), QStringLiteral("frmJob_Edit"), QStringLiteral("Job"),
                QStringLiteral("JobID"), QStringLiteral("txtJobName")};
    }

    // A run of the agent program for the mailbox, started as its schedule (or another workstation's
    // File-It) starts it, waited for.
    void runAgent(const QString &commandLine)
    {
        QProcess run;
        run.setProcessEnvironment(unattendedEnvironment(m_tmp.filePath(QStringLiteral("config"))));
        run.setWorkingDirectory(m_office.agentFolder);
        run.start(m_office.agentFolder + QStringLiteral("ZymAgent"), {commandLine});
        ASSERT_TRUE(run.waitForFinished(120000) && run.exitCode() == 0) << run.readAllStandardError().toStdString();
    }
    // New unread mail from senders no contact has, delivered to the mailbox and imported by the
    // agent's run; its subjects.
    QStringList importedFromStrangers(int count)
    {
        QStringList subjects;
        demo::OfficeBuilder office(m_office.root);
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 1; i <= count; ++i) {
            const QString subject = QStringLiteral("Survey request %1").arg(i);
            demo::MailMessage message;
            message.from(QStringLiteral("Robin Vale %1").arg(i), QStringLiteral("robin%1@vale-homes-%1.example").arg(i))
                .to(QStringLiteral("Alex Morgan"), QStringLiteral("alex.morgan@harbourvale.example"))
                .subject(subject)
                .date(now.addSecs(60 * (i - count - 1)))
                .messageId(QStringLiteral("survey-request-%1@vale-homes.example").arg(i))
                .body(QStringLiteral("Could you survey our house, please?\n"));
            const Result<QString> delivered = office.deliver(QStringLiteral("alex.morgan"), QStringLiteral("Inbox"), message, false);
            EXPECT_TRUE(delivered.ok()) << delivered.errorText().toStdString();
            subjects << subject;
        }
        runAgent(QStringLiteral("AUTO_IMPORT_MAILBOXID=1"));
        for (const QString &subject : std::as_const(subjects)) {
            EXPECT_EQ(valueIn(m_office.emailFile(), QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = ?"),
                              {subject})
                          .toInt(),
                      3)
                << subject.toStdString() << " was not imported as Not Allocated";
        }
        return subjects;
    }
    // Starts the filer with a driver of its own and waits for its filing screen.
    ProgramDriver *startFiler()
    {
        if (m_filer && m_filer->state() != QProcess::NotRunning) {
            ADD_FAILURE() << "the filer still runs";
            return nullptr;
        }
        const QString folder = m_tmp.filePath(QStringLiteral("drive-%1").arg(++m_starts));
        QDir().mkpath(folder);
        m_driver.emplace(folder, QStringLiteral(ZYM_TEST_FILERDRIVER));
        QString error;
        if (!m_driver->ready(&error)) {
            ADD_FAILURE() << error.toStdString();
            return nullptr;
        }
        QProcessEnvironment environment = unattendedEnvironment(m_tmp.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_filer.emplace();
        m_filer->setProcessEnvironment(m_driver->environment(environment));
        m_filer->setWorkingDirectory(m_office.filerFolder);
        m_filer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_filer->start(m_program, {});
        if (!m_filer->waitForStarted()) {
            ADD_FAILURE() << m_filer->errorString().toStdString();
            return nullptr;
        }
        return &*m_driver;
    }
    // Waits for the filing screen, answering the boxes of the start with OK; their texts.
    QStringList waitForTheScreen()
    {
        return boxesUntil(
            [this](const QStringList &windows) {
                if (!ProgramDriver::shows(windows, QStringLiteral("MDIForm1")) ||
                    std::any_of(windows.cbegin(), windows.cend(),
                                [](const QString &window) { return window.section(QLatin1Char('|'), 1) == QLatin1String("Status"); }))
                    return false;
                // The screen is there once the start's status line is gone and its list holds the
                // e-mails of the agent's run.
                QString error;
                const std::optional<QStringList> lines = m_driver->ask({QStringLiteral("lines")}, &error);
                return lines && !lines->join(QString()).isEmpty();
            },
            "the filing screen did not show");
    }
    // Sends the command, failing the test when it is refused.
    void drive(const QStringList &command)
    {
        QString error;
        EXPECT_TRUE(m_driver->ask(command, &error)) << command.join(QLatin1Char(' ')).toStdString() << ": " << error.toStdString();
    }
    // Waits until what the commands sent so far set off has ended, and the program waits for the
    // user again; the boxes it shows then (their texts), answered with OK.
    QStringList settle()
    {
        QStringList told;
        QString error;
        for (int round = 0; round < 20; ++round) {
            if (!m_driver->ask({QStringLiteral("idle")}, &error)) {
                ADD_FAILURE() << error.toStdString();
                return told;
            }
            const std::optional<QStringList> windows = m_driver->ask({QStringLiteral("windows")}, &error);
            if (!windows) {
                ADD_FAILURE() << error.toStdString();
                return told;
            }
            if (ProgramDriver::boxes(*windows).isEmpty())
                return told;
            if (const std::optional<QStringList> box = m_driver->ask({QStringLiteral("answer"), QStringLiteral("OK")}, &error))
                told << box->join(QLatin1Char('\t'));
        }
        ADD_FAILURE() << "boxes kept coming: " << told.join(QLatin1Char('\n')).toStdString();
        return told;
    }
    // Waits until the window shows, and until the control in it shows text (when given).
    void waitFor(const QString &window, const QString &control = QString(), const QString &text = QString())
    {
        QString error;
        EXPECT_TRUE(m_driver->waitForWindows([&](const QStringList &windows) {
            if (!ProgramDriver::shows(windows, window))
                return false;
            if (control.isEmpty())
                return true;
            QString ignored;
            const std::optional<QStringList> value = m_driver->ask({QStringLiteral("value"), window, control}, &ignored);
            return value && value->join(QLatin1Char('\t')) == text;
        }, &error))
            << window.toStdString() << " " << control.toStdString() << ": " << error.toStdString();
    }
    // Sends the signal and waits for the program to end; whether it ended by itself with 0.
    bool endsAfter(int signal)
    {
        ::kill(static_cast<pid_t>(m_filer->processId()), signal);
        if (!m_filer->waitForFinished(120000)) {
            ADD_FAILURE() << "the filer did not end";
            return false;
        }
        return m_filer->exitStatus() == QProcess::NormalExit && m_filer->exitCode() == 0;
    }

    QVariant valueIn(const QString &file, const QString &sql, const QVariantList &binds = {}) const
    {
        Result<Database> db = Database::open(file);
        if (!db)
            return QVariant();
        return db.value().queryValue(sql, binds).valueOr(QVariant());
    }
    // The filer's log, every file of its log folder.
    QString log() const
    {
        QString text;
        for (const QFileInfo &file : QDir(m_office.logFolder + QStringLiteral("filer")).entryInfoList(QDir::Files))
            text += QString::fromUtf8(contentOf(file.filePath()));
        return text;
    }

    // Answers each box that shows with OK until done holds, asked with the windows shown when no box
    // is among them; the boxes' texts. awaited says what did not come when it never holds.
    QStringList boxesUntil(const std::function<bool(const QStringList &windows)> &done,
                           const char *awaited = "the program did not come to the point awaited")
    {
        QStringList told;
        QString error;
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            const std::optional<QStringList> windows = m_driver->ask({QStringLiteral("windows")}, &error);
            if (!windows) {
                ADD_FAILURE() << error.toStdString();
                return told;
            }
            if (!ProgramDriver::boxes(*windows).isEmpty()) {
                if (const std::optional<QStringList> box = m_driver->ask({QStringLiteral("answer"), QStringLiteral("OK")}, &error))
                    told << box->join(QLatin1Char('\t'));
            } else if (done(*windows)) {
                return told;
            }
            QThread::msleep(100);
        }
        ADD_FAILURE() << awaited << "; boxes: " << told.join(QLatin1Char('\n')).toStdString();
        return told;
    }
    // The e-mail list's subjects as they stand (a record list's texts of that column).
    QStringList lines(int column = 3)
    {
        QString error;
        const std::optional<QStringList> shown = m_driver->ask({QStringLiteral("lines"), QString::number(column)}, &error);
        EXPECT_TRUE(shown) << error.toStdString();
        return shown.value_or(QStringList());
    }
    // Puts the folder beside itself under another name and a relative link to it in its place, as a
    // colleague tidying the shared folders might; the folder's new path.
    static QString linkedAside(const QString &folder)
    {
        const QString moved = folder + QStringLiteral(" moved");
        if (!QDir().rename(folder, moved) ||
            ::symlink(QFile::encodeName(QFileInfo(moved).fileName()).constData(), QFile::encodeName(folder).constData()) != 0) {
            ADD_FAILURE() << "could not put a link in the place of " << folder.toStdString();
            return QString();
        }
        return moved;
    }
    static void putBack(const QString &folder, const QString &moved)
    {
        EXPECT_TRUE(QFile::remove(folder) && QDir().rename(moved, folder)) << folder.toStdString();
    }

    TempFolder m_tmp;
    demo::OfficeLayout m_office;
    QString m_program;
    std::optional<ProgramDriver> m_driver;
    std::optional<QProcess> m_filer;
    int m_starts = 0;
};

// Asked to end as the session ends (SIGTERM; SIGHUP as its terminal closes), the filer runs its
// quit without asking anything: each of My Options, the Email Record and the Admin Options, open
// and changed, saves what it can, and so does a new client's record that the filer waits in;
// what a window cannot save (its file held past the wait by another program) is written to the
// log field by field, whatever logging is set to; then the filer ends by itself with 0.
TEST_F(DrivenFiler, ASignalToEndSavesWhatEachOpenWindowCanAndLogsTheRestByField)
{
    const QString subject = QStringLiteral("Office closure over Christmas");
    const QString renamed = QStringLiteral("Office closure over Christmas (kept)");
    const QString newClientsEmail = QStringLiteral("Enquiry: Level 3 survey before purchase");
    const QString newClient = QStringLiteral("Level Three Surveys Ltd");
    for (const char *name : {"AutoFileYN", "FileUnreadYN"})
        ASSERT_TRUE(demo::OfficeBuilder(m_office.root).setParam(QLatin1String(name), 0).ok());
    const auto age = [this] {
        return valueIn(m_office.emailFile(), QStringLiteral("SELECT EmailListAgeDays FROM zmtMailbox WHERE MailboxID = 1")).toString();
    };
    const auto storedSubject = [this, renamed] {
        return valueIn(m_office.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject = ?"), {renamed})
            .toInt();
    };
    const auto autoFile = [this] {
        return valueIn(m_office.mainFile(), QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = 'AutoFileYN'"))
            .toString();
    };
    const QString ageBefore = age();
    ASSERT_NE(ageBefore, QStringLiteral("45"));

    for (const bool emailFileHeld : {true, false}) {
        SCOPED_TRACE(emailFileHeld ? "the e-mail file held" : "every file free");
        ASSERT_NE(startFiler(), nullptr);
        waitForTheScreen();
        drive({QStringLiteral("trigger"), QStringLiteral("mnuMyOptions")});
        waitFor(QStringLiteral("frmOptionsMy"));
        drive({QStringLiteral("type"), QStringLiteral("frmOptionsMy"), QStringLiteral("txtEmailListAgeDays"), QStringLiteral("45")});
        waitFor(QStringLiteral("frmOptionsMy"), QStringLiteral("txtEmailListAgeDays"), QStringLiteral("45"));
        drive({QStringLiteral("trigger"), QStringLiteral("mnuAdminOptions")});
        waitFor(QStringLiteral("frmOptions"));
        drive({QStringLiteral("click"), QStringLiteral("frmOptions"), QStringLiteral("chkAutoFileYN")});
        waitFor(QStringLiteral("frmOptions"), QStringLiteral("chkAutoFileYN"), QStringLiteral("ticked"));
        drive({QStringLiteral("line"), subject, QStringLiteral("2")});
        waitFor(QStringLiteral("frmEmail_Edit"));
        drive({QStringLiteral("type"), QStringLiteral("frmEmail_Edit"), QStringLiteral("txtEmailSubject"), renamed});
        waitFor(QStringLiteral("frmEmail_Edit"), QStringLiteral("txtEmailSubject"), renamed);

        std::optional<WriteLockHolder> other;
        if (emailFileHeld) {
            other.emplace(m_office.emailFile());
            ASSERT_TRUE(other->holding());
        } else {
            // And a window that the filer waits in: a new client's record, its name typed.
            drive({QStringLiteral("allocate"), newClientsEmail, QStringLiteral("By Client/Job"), QStringLiteral("<New Client>")});
            waitFor(QStringLiteral("frmCompany_Edit"));
            drive({QStringLiteral("type"), QStringLiteral("frmCompany_Edit"), QStringLiteral("txtCompanyName"), newClient});
            waitFor(QStringLiteral("frmCompany_Edit"), QStringLiteral("txtCompanyName"), newClient);
        }
        EXPECT_TRUE(endsAfter(emailFileHeld ? SIGTERM : SIGHUP));
        other.reset();

        // The main file was free both times: the Admin Options' change is in.
        EXPECT_EQ(autoFile(), QStringLiteral("-1"));
        const QString logged = log();
        const QString asEnded = QStringLiteral("Not saved as the filer ended (SIGTERM): ");
        if (emailFileHeld) {
            EXPECT_EQ(age(), ageBefore);
            EXPECT_EQ(storedSubject(), 0);
            EXPECT_TRUE(logged.contains(asEnded + QStringLiteral("My Options: Email List Default Age (Days): \"45\"")))
                << logged.toStdString();
            EXPECT_TRUE(logged.contains(asEnded + QStringLiteral("Email Record: Email Subject: \"%1\"").arg(renamed)))
                << logged.toStdString();
            EXPECT_FALSE(logged.contains(asEnded + QStringLiteral("Admin Options"))) << logged.toStdString();
            // Set back for the second run, where every change is saved.
            ASSERT_TRUE(demo::OfficeBuilder(m_office.root).setParam(QStringLiteral("AutoFileYN"), 0).ok());
        } else {
            EXPECT_EQ(age(), QStringLiteral("45"));
            EXPECT_EQ(storedSubject(), 1);
            // The record's close saved the typed name, and the click it came from went on to
            // allocate the e-mail to the company, saved by the quit.
            const QVariant company =
                valueIn(m_office.mainFile(), QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = ?"), {newClient});
            ASSERT_TRUE(company.isValid() && !company.isNull());
            EXPECT_EQ(valueIn(m_office.emailFile(), QStringLiteral("SELECT CompanyID_TEMP FROM Email WHERE EmailSubject = ?"),
                              {newClientsEmail})
                          .toInt(),
                      company.toInt());
        }
        EXPECT_EQ(logged.count(QStringLiteral("The filer was asked to end (SIGTERM)")), 1) << logged.toStdString();
        EXPECT_EQ(logged.count(QStringLiteral("The filer was asked to end (SIGHUP)")), emailFileHeld ? 0 : 1)
            << logged.toStdString();
        EXPECT_EQ(logged.count(QStringLiteral("Not saved as the filer ended")), 2) << logged.toStdString();
    }
}

// The filer killed while the Company Record of a "<New Client>" is open leaves that company with its
// group row. The next start takes it away, as it was never saved, and says so; one that another
// screen gave a contact meanwhile is kept and named, so a user finds it; either way, once.
TEST_F(DrivenFiler, ANewClientLeftOpenByAKilledFilerIsTakenAwayOrNamedAtTheNextStart)
{
    const QString main = m_office.mainFile();
    const qint64 companiesBefore = valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong();
    const QStringList subjects{QStringLiteral("Enquiry: Level 3 survey before purchase"),
                               QStringLiteral("Your December CPD webinar invitation")};
    for (int round = 0; round < 2; ++round) {
        const bool contactAdded = round == 1;
        SCOPED_TRACE(contactAdded ? "a contact added by another screen" : "left as it was added");
        ASSERT_NE(startFiler(), nullptr);
        waitForTheScreen();
        drive({QStringLiteral("allocate"), subjects.at(round), QStringLiteral("By Client/Job"), QStringLiteral("<New Client>")});
        waitFor(QStringLiteral("frmCompany_Edit"));
        const qint32 company = valueIn(main, QStringLiteral("SELECT MAX(CompanyID) FROM Company")).toInt();
        const QString name = valueIn(main, QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = ?"), {company}).toString();
        ASSERT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong(), companiesBefore + 1);
        ASSERT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ?"), {company}).toInt(), 1);

        ::kill(static_cast<pid_t>(m_filer->processId()), SIGKILL);
        ASSERT_TRUE(m_filer->waitForFinished(60000));
        if (contactAdded) {
            Result<Database> other = Database::open(main);
            ASSERT_TRUE(other.ok());
            ASSERT_TRUE(other.value()
                            .execute(QStringLiteral("INSERT INTO CompanyContact (CompanyID, LastName, Email) VALUES (?, ?, ?)"),
                                     {company, QStringLiteral("Added elsewhere"), QStringLiteral("elsewhere@example.org")})
                            .ok());
        }

        ASSERT_NE(startFiler(), nullptr);
        const QStringList told = waitForTheScreen();
        ASSERT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told.first().contains(QStringLiteral("the Company Record of the new company \"%1\"").arg(name)))
            << told.first().toStdString();
        const qint64 left = valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Company WHERE CompanyID = ?"), {company}).toLongLong();
        if (contactAdded) {
            EXPECT_TRUE(told.first().contains(QStringLiteral("It was kept, as it still has 1 contact: it is \"%1\" (number %2)")
                                                  .arg(name)
                                                  .arg(company)))
                << told.first().toStdString();
            EXPECT_EQ(left, 1);
        } else {
            EXPECT_TRUE(told.first().contains(QStringLiteral("has been taken away"))) << told.first().toStdString();
            EXPECT_EQ(left, 0);
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ?"), {company}).toInt(), 0);
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong(), companiesBefore);
        }
        EXPECT_TRUE(endsAfter(SIGTERM));
        // Told once: a further start finds nothing to tell.
        ASSERT_NE(startFiler(), nullptr);
        EXPECT_TRUE(waitForTheScreen().isEmpty());
        EXPECT_TRUE(endsAfter(SIGTERM));
        if (contactAdded) {
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Company WHERE CompanyID = ?"), {company}).toLongLong(), 1);
        }
    }
}

// A second workstation opens the company or job this screen added for "<New Client>" or "<New Job>"
// while its record is open here, and saves it (its save's statements: the fields its dialog
// changed, stamped with its user and time). Cancel and Escape leave it as that workstation saved
// it, with its group row, one box naming it as it stands and who changed it last; the close box's
// save is refused in one box naming the other's value, and Cancel then keeps it the same way. A new
// record left untouched is still taken away on Cancel without a word. Ending the filer with the
// record open saves what it can and logs the rest, and the next start keeps the record and says
// so. Nothing is allocated to a record whose dialog was cancelled, nor to one it could not save.
TEST_F(DrivenFiler, ANewClientOrJobAnotherWorkstationSavedMeanwhileStaysHoweverItsDialogIsLeft)
{
    const QString main = m_office.mainFile();
    const qint64 sam = demo::OfficeBuilder(m_office.root)
                           .addUser(QStringLiteral("sam.lee"), QStringLiteral("Sam"), QStringLiteral("Lee"), QString(), false)
                           .valueOr(0);
    ASSERT_GT(sam, 0);
    const QString stamp = QStringLiteral("2024-06-05 10:31:00");
    const QString subject = QStringLiteral("Enquiry: Level 3 survey before purchase");
    struct Kind {
        const char *name;
        NewRecordNode made;
        QString savedElsewhere;                      // its fields, then its stamp and the key
        std::function<QVariantList(int)> savedValues;
        std::function<QString(int)> savedName;
        QString list;
    };
    const Kind kinds[] = {
        {"a new client", newClient(),
         QStringLiteral("UPDATE Company SET CompanyName = ?, CompanyFolderName = ?, LastUpdatedTS = ?, "
                        "LastUpdatedBYUserID = ? WHERE CompanyID = ?"),
         [](int n) { return QVariantList{QStringLiteral("Hale Consulting %1").arg(n), QStringLiteral("Hale Consulting %1").arg(n)}; },
         [](int n) { return QStringLiteral("\"Hale Consulting %1\"").arg(n); }, QStringLiteral("Company List")},
        {"a new job", newJob(),
         QStringLiteral("UPDATE Job SET JobNo = ?, JobName = ?, JobDocFolder = ?, LastUpdatedTS = ?, LastUpdatedBYUserID = ? "
                        "WHERE JobID = ?"),
         [](int n) {
             return QVariantList{QStringLiteral("J200%1").arg(n), QStringLiteral("Roof survey"),
                                 QStringLiteral("J200%1 - Roof survey").arg(n)};
         },
         [](int n) { return QStringLiteral("\"J200%1 Roof survey\"").arg(n); }, QStringLiteral("Job List")},
    };
    enum class Way { UntouchedCancel, Cancel, Escape, CloseBoxThenCancel };
    const std::pair<const char *, Way> ways[] = {{"untouched, Cancel", Way::UntouchedCancel},
                                                 {"Cancel", Way::Cancel},
                                                 {"Escape", Way::Escape},
                                                 {"the close box, then Cancel", Way::CloseBoxThenCancel}};
    const auto field = [&](const Kind &kind, const QString &name, qint32 id) {
        return valueIn(main, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(name, kind.made.table, kind.made.keyField), {id});
    };
    // How the box names a record as it was added: by its name, else by its number.
    const auto addedAs = [&](const Kind &kind, qint32 id) {
        const QString name = kind.made.table == QLatin1String("Company")
                                 ? field(kind, QStringLiteral("CompanyName"), id).toString()
                                 : QStringList{field(kind, QStringLiteral("JobNo"), id).toString(),
                                               field(kind, QStringLiteral("JobName"), id).toString()}
                                       .join(QLatin1Char(' '))
                                       .trimmed();
        return name.isEmpty() ? QStringLiteral("with no job number or name yet (record number %1)").arg(id) : QLatin1Char('"') + name + QLatin1Char('"');
    };
    QList<qint32> cancelledCompanies;
    QList<qint32> cancelledJobs;
    ASSERT_NE(startFiler(), nullptr);
    waitForTheScreen();
    int n = 0;
    for (const Kind &kind : kinds) {
        for (const auto &[wayName, way] : ways) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(kind.name), QLatin1String(wayName)).toStdString());
            ++n;
            drive({QStringLiteral("allocate"), subject, kind.made.root, kind.made.node});
            waitFor(kind.made.dialog);
            const qint32 id = valueIn(main, QStringLiteral("SELECT MAX(%1) FROM %2").arg(kind.made.keyField, kind.made.table)).toInt();
            ASSERT_GT(id, 0);
            const QString added = addedAs(kind, id);
            if (way == Way::CloseBoxThenCancel) {
                drive({QStringLiteral("type"), kind.made.dialog, kind.made.typedInto, QStringLiteral("Typed here")});
                waitFor(kind.made.dialog, kind.made.typedInto, QStringLiteral("Typed here"));
            }
            if (way != Way::UntouchedCancel) {
                Result<Database> other = Database::open(main);
                ASSERT_TRUE(other.ok());
                ASSERT_TRUE(other.value().execute(kind.savedElsewhere, kind.savedValues(n) << stamp << sam << id).ok());
            }
            QString error;
            switch (way) {
            case Way::UntouchedCancel:
            case Way::Cancel:
                drive({QStringLiteral("click"), kind.made.dialog, QStringLiteral("cmdCancel")});
                break;
            case Way::Escape:
                drive({QStringLiteral("key"), kind.made.dialog, kind.made.typedInto, QStringLiteral("Esc")});
                break;
            case Way::CloseBoxThenCancel: {
                drive({QStringLiteral("close"), kind.made.dialog});
                const std::optional<QString> refused = m_driver->answerBox(QStringLiteral("OK"), &error);
                ASSERT_TRUE(refused) << error.toStdString();
                EXPECT_TRUE(refused->startsWith(QStringLiteral("Not saved, as someone else changed it after this window opened "
                                                               "it:")))
                    << refused->toStdString();
                EXPECT_TRUE(refused->contains(kind.savedValues(n).at(1).toString())) << refused->toStdString();
                const std::optional<QStringList> windows = m_driver->ask({QStringLiteral("windows")}, &error);
                ASSERT_TRUE(windows) << error.toStdString();
                EXPECT_TRUE(ProgramDriver::shows(*windows, kind.made.dialog));
                drive({QStringLiteral("click"), kind.made.dialog, QStringLiteral("cmdCancel")});
                break;
            }
            }
            if (way != Way::UntouchedCancel) {
                const std::optional<QString> kept = m_driver->answerBox(QStringLiteral("OK"), &error);
                ASSERT_TRUE(kept) << error.toStdString();
                EXPECT_EQ(*kept, QStringLiteral("The new %1 %2 was not taken away, as it was changed after it was added: it is "
                                                "%3 (number %4), last changed 05/06/2024 10:31 by Sam Lee, in the %5 (View "
                                                "menu), where it stays with all it holds.")
                                     .arg(kind.made.table.toLower(), added, kind.savedName(n))
                                     .arg(id)
                                     .arg(kind.list));
            }
            const QStringList more = boxesUntil([&](const QStringList &windows) { return !ProgramDriver::shows(windows, kind.made.dialog); });
            EXPECT_TRUE(more.isEmpty()) << more.join(QLatin1Char('\n')).toStdString();
            const bool gone = way == Way::UntouchedCancel;
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(kind.made.table, kind.made.keyField), {id})
                          .toInt(),
                      gone ? 0 : 1);
            if (!gone) {
                EXPECT_EQ(field(kind, QStringLiteral("LastUpdatedBYUserID"), id).toLongLong(), sam);
                EXPECT_EQ(field(kind, kind.made.table == QLatin1String("Company") ? QStringLiteral("CompanyName")
                                                                             : QStringLiteral("JobNo"),
                                id)
                              .toString(),
                          kind.savedValues(n).at(0).toString());
            }
            if (kind.made.table == QLatin1String("Company")) {
                EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM CompanyGroup WHERE CompanyID = ?"), {id}).toInt(),
                          gone ? 0 : 1);
                cancelledCompanies << id;
            } else {
                cancelledJobs << id;
            }
        }
    }

    // Ended with the record open, its dialog saves what it can: the Company Folder its name gives
    // meets the other workstation's, which stays; the rest goes to the log, and the next start keeps
    // the company and says so.
    drive({QStringLiteral("allocate"), subject, kinds[0].made.root, kinds[0].made.node});
    waitFor(kinds[0].made.dialog);
    const qint32 company = valueIn(main, QStringLiteral("SELECT MAX(CompanyID) FROM Company")).toInt();
    const QString added = addedAs(kinds[0], company);
    {
        Result<Database> other = Database::open(main);
        ASSERT_TRUE(other.ok());
        ASSERT_TRUE(other.value().execute(kinds[0].savedElsewhere, kinds[0].savedValues(9) << stamp << sam << company).ok());
    }
    EXPECT_TRUE(endsAfter(SIGTERM));
    EXPECT_TRUE(log().contains(QStringLiteral("Not saved as the filer ended (SIGTERM): Company Record: Company Folder: \"%1\"")
                                   .arg(added.mid(1).chopped(1))))
        << log().toStdString();
    // A record its dialog could not save as the filer ended is the next start's to settle: the click
    // it came from allocated nothing to it.
    EXPECT_EQ(valueIn(m_office.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE CompanyID_TEMP = ?"), {company}).toInt(),
              0);
    EXPECT_EQ(valueIn(m_office.emailFile(), QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = ?"), {subject}).toInt(),
              3);
    for (const qint32 id : std::as_const(cancelledCompanies)) {
        EXPECT_EQ(valueIn(m_office.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE CompanyID_TEMP = ?"), {id}).toInt(), 0)
            << id;
    }
    for (const qint32 id : std::as_const(cancelledJobs)) {
        EXPECT_EQ(valueIn(m_office.emailFile(), QStringLiteral("SELECT COUNT(*) FROM Email WHERE JobID = ?"), {id}).toInt(), 0) << id;
    }
    ASSERT_NE(startFiler(), nullptr);
    const QStringList told = waitForTheScreen();
    EXPECT_EQ(told, QStringList{QStringLiteral("The filer ended while the Company Record of the new company %1 was open, before "
                                               "it was saved. It was kept, as it was changed after it was added: it is \"Hale "
                                               "Consulting 9\" (number %2), last changed 05/06/2024 10:31 by Sam Lee, in the "
                                               "Company List (View menu); delete it there if it is not wanted.")
                                    .arg(added)
                                    .arg(company)});
    EXPECT_EQ(valueIn(main, QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = ?"), {company}).toString(),
              QStringLiteral("Hale Consulting 9"));
    EXPECT_TRUE(endsAfter(SIGTERM));
}

// A new client or a new job made for an e-mail ("<New Client>", "<New Job>") and kept by its record
// however it is left: Save, its Email List button, or a company's Contacts. Each is left having
// allocated the e-mail to the new record, on the list as the user left it, before the screen moves
// on to that record's filed e-mails or contacts; another e-mail allocated just before, and not yet
// saved, keeps its allocation whichever list the screen shows next. Allocated Not Filed and Refresh
// show the e-mail there, and its row holds the new record.
TEST_F(DrivenFiler, ANewClientOrJobKeptHoweverItsRecordIsLeftIsGivenTheEmail)
{
    const QStringList subjects = importedFromStrangers(10);
    const QString main = m_office.mainFile();
    const QString email = m_office.emailFile();
    const struct {
        const char *what;
        NewRecordNode made;
        QString allocatedTo; // the field of Email that holds the new record
        QString button;
        bool showsFiledEmails; // the screen moves on to the record's filed e-mails
    } ways[] = {
        {"a new client, Save", newClient(), QStringLiteral("CompanyID_TEMP"), QStringLiteral("cmdSave"), false},
        {"a new client, Email List", newClient(), QStringLiteral("CompanyID_TEMP"), QStringLiteral("cmdEmailList"), true},
        {"a new client, Contacts", newClient(), QStringLiteral("CompanyID_TEMP"), QStringLiteral("cmdContactList"), false},
        {"a new job, Save", newJob(), QStringLiteral("JobID"), QStringLiteral("cmdSave"), false},
        {"a new job, Email List", newJob(), QStringLiteral("JobID"), QStringLiteral("cmdEmailList"), true},
    };
    const auto emailField = [&](const QString &field, const QString &subject) {
        return valueIn(email, QStringLiteral("SELECT %1 FROM Email WHERE EmailSubject = ?").arg(field), {subject});
    };
    ASSERT_NE(startFiler(), nullptr);
    waitForTheScreen();
    int n = 0;
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        const QString given = subjects.at(2 * n);
        const QString junked = subjects.at(2 * n + 1);
        const QString typed = QStringLiteral("Zephyr Surveys %1").arg(++n);
        // The Not Allocated list, without the filters a record's Email List leaves.
        drive({QStringLiteral("trigger"), QStringLiteral("mnuOptEmailList")});
        EXPECT_TRUE(settle().isEmpty());
        ASSERT_TRUE(lines().contains(given) && lines().contains(junked));

        // Another e-mail allocated just before, its allocation waiting on this workstation.
        drive({QStringLiteral("line"), junked});
        drive({QStringLiteral("trigger"), QStringLiteral("mnuoptQuickFile_Junk")});
        EXPECT_TRUE(settle().isEmpty());
        ASSERT_FALSE(lines().contains(junked));
        ASSERT_EQ(emailField(QStringLiteral("FiledStatusID"), junked).toInt(), 3) << "the junk allocation was saved at once";

        drive({QStringLiteral("allocate"), given, way.made.root, way.made.node});
        waitFor(way.made.dialog);
        const qint32 id = valueIn(main, QStringLiteral("SELECT MAX(%1) FROM %2").arg(way.made.keyField, way.made.table)).toInt();
        ASSERT_GT(id, 0);
        drive({QStringLiteral("type"), way.made.dialog, way.made.typedInto, typed});
        waitFor(way.made.dialog, way.made.typedInto, typed);
        const QStringList before = lines();
        drive({QStringLiteral("click"), way.made.dialog, way.button});
        // No box; the record is gone from the screen, and the screen has moved on: to the record's
        // filed e-mails (it has none yet), to the new company's contacts (the e-mail's sender), or,
        // after Save, nowhere, the e-mail's line having left the list.
        const QStringList told = settle();
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        QString error;
        const std::optional<QStringList> windows = m_driver->ask({QStringLiteral("windows")}, &error);
        ASSERT_TRUE(windows) << error.toStdString();
        EXPECT_FALSE(ProgramDriver::shows(*windows, way.made.dialog));
        const QStringList after = lines();
        const QString sender = emailField(QStringLiteral("ContactEmailAddress"), given).toString();
        if (way.showsFiledEmails) {
            EXPECT_TRUE(after.join(QString()).isEmpty()) << after.join(QLatin1Char('|')).toStdString();
        } else if (way.button == QLatin1String("cmdContactList")) {
            // The contacts list: its "Email" column.
            EXPECT_EQ(lines(1), QStringList{sender});
        } else {
            QStringList left = before;
            left.removeAll(given);
            EXPECT_EQ(after, left);
        }

        drive({QStringLiteral("entry"), QStringLiteral("Allocated Not Filed")});
        drive({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdRefresh")});
        const QStringList refreshed = settle();
        EXPECT_TRUE(refreshed.isEmpty()) << refreshed.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines().contains(given)) << lines().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(emailField(QStringLiteral("FiledStatusID"), given).toInt(), 1);
        EXPECT_EQ(emailField(way.allocatedTo, given).toInt(), id);
        EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(way.made.table, way.made.keyField), {id}).toInt(), 1);
        if (way.made.table == QLatin1String("Company")) {
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT CompanyName FROM Company WHERE CompanyID = ?"), {id}).toString(), typed);
            // The sender became a contact of the new company.
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT CompanyID FROM CompanyContact WHERE Email = ?"), {sender}).toInt(), id);
        } else {
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT JobName FROM Job WHERE JobID = ?"), {id}).toString(), typed);
        }
        EXPECT_EQ(emailField(QStringLiteral("FiledStatusID"), junked).toInt(), 1);
        EXPECT_NE(emailField(QStringLiteral("DiscardYN"), junked).toInt(), 0);
    }
    EXPECT_TRUE(endsAfter(SIGTERM));
}

// A new client or job made for an e-mail and taken away again by Cancel, untouched: the e-mail is
// as it was before, Not Allocated, or still allocated as it was (here to Junk), and its sender was
// made no contact.
TEST_F(DrivenFiler, ANewClientOrJobTakenAwayByCancelLeavesTheEmailAsItWas)
{
    const QStringList subjects = importedFromStrangers(2);
    const QString main = m_office.mainFile();
    const QString email = m_office.emailFile();
    const auto emailField = [&](const QString &field, const QString &subject) {
        return valueIn(email, QStringLiteral("SELECT %1 FROM Email WHERE EmailSubject = ?").arg(field), {subject});
    };
    const auto stateOf = [&](const QString &subject) {
        return valueIn(email,
                       QStringLiteral("SELECT coalesce(FiledStatusID, '') || '|' || coalesce(DiscardYN, '') || '|' || "
                                      "coalesce(CompanyID_TEMP, '') || '|' || coalesce(CompanyContactID, '') || '|' || "
                                      "coalesce(JobID, '') || '|' || coalesce(LastUpdatedTS, '') FROM Email WHERE EmailSubject = ?"),
                       {subject})
            .toString();
    };
    const QString notAllocated = subjects.at(0);
    const QString allocated = subjects.at(1);
    ASSERT_NE(startFiler(), nullptr);
    waitForTheScreen();
    // The second e-mail allocated to Junk and saved.
    ASSERT_TRUE(lines().contains(allocated));
    drive({QStringLiteral("line"), allocated});
    drive({QStringLiteral("trigger"), QStringLiteral("mnuoptQuickFile_Junk")});
    drive({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdRefresh")});
    EXPECT_TRUE(settle().isEmpty());
    ASSERT_EQ(emailField(QStringLiteral("FiledStatusID"), allocated).toInt(), 1);
    ASSERT_NE(emailField(QStringLiteral("DiscardYN"), allocated).toInt(), 0);

    const qint64 companies = valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong();
    const qint64 jobs = valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Job")).toLongLong();
    const qint64 contacts = valueIn(main, QStringLiteral("SELECT COUNT(*) FROM CompanyContact")).toLongLong();
    const struct {
        const char *what;
        QString subject;
        QString status;
    } emails[] = {{"Not Allocated", notAllocated, QStringLiteral("Not Allocated")},
                  {"allocated to Junk", allocated, QStringLiteral("Allocated Not Filed")}};
    const NewRecordNode records[] = {newClient(), newJob()};
    for (const auto &e : emails) {
        for (const auto &record : records) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(e.what), record.node).toStdString());
            const QString before = stateOf(e.subject);
            drive({QStringLiteral("entry"), e.status});
            EXPECT_TRUE(settle().isEmpty());
            ASSERT_TRUE(lines().contains(e.subject));
            drive({QStringLiteral("allocate"), e.subject, record.root, record.node});
            waitFor(record.dialog);
            drive({QStringLiteral("click"), record.dialog, QStringLiteral("cmdCancel")});
            const QStringList told = settle();
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
            QString error;
            const std::optional<QStringList> windows = m_driver->ask({QStringLiteral("windows")}, &error);
            ASSERT_TRUE(windows) << error.toStdString();
            EXPECT_FALSE(ProgramDriver::shows(*windows, record.dialog));
            EXPECT_TRUE(lines().contains(e.subject));
            drive({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdRefresh")});
            EXPECT_TRUE(settle().isEmpty());
            EXPECT_TRUE(lines().contains(e.subject));
            EXPECT_EQ(stateOf(e.subject), before);
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Company")).toLongLong(), companies);
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM Job")).toLongLong(), jobs);
            EXPECT_EQ(valueIn(main, QStringLiteral("SELECT COUNT(*) FROM CompanyContact")).toLongLong(), contacts);
        }
    }
    EXPECT_TRUE(endsAfter(SIGTERM));
}

// Another workstation junked an e-mail and its agent filed it, which leaves the e-mail no row, after
// this screen's list was loaded. Unallocating it here says so in one box and changes nothing: the
// line stays until Refresh, which shows the list as it is.
TEST_F(DrivenFiler, UnallocatingAnEmailAnotherWorkstationJunkedAndFiledSaysSoInOneBox)
{
    const QString subject = importedFromStrangers(1).first();
    const QString email = m_office.emailFile();
    ASSERT_NE(startFiler(), nullptr);
    waitForTheScreen();
    ASSERT_TRUE(lines().contains(subject));
    drive({QStringLiteral("line"), subject});
    drive({QStringLiteral("trigger"), QStringLiteral("mnuoptQuickFile_Junk")});
    drive({QStringLiteral("entry"), QStringLiteral("Allocated Not Filed")});
    drive({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdRefresh")});
    EXPECT_TRUE(settle().isEmpty());
    ASSERT_TRUE(lines().contains(subject));
    ASSERT_EQ(valueIn(email, QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailSubject = ?"), {subject}).toInt(), 1);

    // The other workstation's agent files it.
    runAgent(QStringLiteral("AUTO_FILEALL_MAILBOXID=1"));
    ASSERT_EQ(valueIn(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject = ?"), {subject}).toInt(), 0);

    drive({QStringLiteral("line"), subject});
    drive({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdUnAllocate")});
    QString error;
    ASSERT_TRUE(m_driver->answerBox(QStringLiteral("Yes"), &error)) << error.toStdString();
    const std::optional<QString> told = m_driver->answerBox(QStringLiteral("OK"), &error);
    ASSERT_TRUE(told) << error.toStdString();
    EXPECT_EQ(*told, QStringLiteral("\"%1\" was deleted by another user after your list was loaded: it was not unallocated.")
                         .arg(subject));
    const std::optional<QStringList> windows = m_driver->ask({QStringLiteral("windows")}, &error);
    ASSERT_TRUE(windows) << error.toStdString();
    EXPECT_TRUE(ProgramDriver::boxes(*windows).isEmpty()) << windows->join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines().contains(subject));
    EXPECT_EQ(valueIn(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject = ?"), {subject}).toInt(), 0);

    drive({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdRefresh")});
    const QStringList more = settle();
    EXPECT_TRUE(more.isEmpty()) << more.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(lines().contains(subject));
    EXPECT_TRUE(endsAfter(SIGTERM));
}

// A company's group chosen in its record is stored alike by the record of a new client and by the
// Company Record of a company saved before: as its primary group (what filing reads) and in its
// group row (what the folder tree's "By Supplier" lists). So the next start's tree shows both
// companies there, as suppliers.
TEST_F(DrivenFiler, AGroupChosenInEitherRecordIsTheCompanysGroupRowToo)
{
    const QString subject = importedFromStrangers(1).first();
    const QString main = m_office.mainFile();
    const auto groupsOf = [&](qint32 company) {
        return valueIn(main, QStringLiteral("SELECT GroupID_Primary || ':' || (SELECT group_concat(GroupID) FROM CompanyGroup "
                                            "WHERE CompanyID = Company.CompanyID) FROM Company WHERE CompanyID = ?"),
                       {company})
            .toString();
    };
    const qint32 supplier =
        valueIn(main, QStringLiteral("SELECT GroupID FROM zmtGroup WHERE GroupName = 'Supplier'")).toInt();
    ASSERT_GT(supplier, 0);
    const QString saved = QStringLiteral("Brightwater Housing Association");
    const qint32 savedCompany = valueIn(main, QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = ?"), {saved}).toInt();
    ASSERT_GT(savedCompany, 0);
    ASSERT_NE(groupsOf(savedCompany), QStringLiteral("%1:%1").arg(supplier));
    const QString typed = QStringLiteral("Vale Homes Supplies");

    // Leaving the group box asks whether the group's path replaces the company's, when the group
    // has one and the company's path is set already: the path stays.
    const auto chooseSupplier = [&] {
        drive({QStringLiteral("choose"), QStringLiteral("frmCompany_Edit"), QStringLiteral("cboGroupID_Primary"),
               QStringLiteral("Supplier")});
        QString error;
        ASSERT_TRUE(m_driver->ask({QStringLiteral("idle")}, &error)) << error.toStdString();
        const std::optional<QStringList> windows = m_driver->ask({QStringLiteral("windows")}, &error);
        ASSERT_TRUE(windows) << error.toStdString();
        for (const QString &box : ProgramDriver::boxes(*windows)) {
            EXPECT_TRUE(box.contains(QStringLiteral("|Overwrite path with "))) << box.toStdString();
            ASSERT_TRUE(m_driver->ask({QStringLiteral("answer"), QStringLiteral("No")}, &error)) << error.toStdString();
        }
        waitFor(QStringLiteral("frmCompany_Edit"), QStringLiteral("cboGroupID_Primary"), QStringLiteral("Supplier"));
    };
    const auto savedAndClosed = [&] {
        drive({QStringLiteral("click"), QStringLiteral("frmCompany_Edit"), QStringLiteral("cmdSave")});
        EXPECT_TRUE(settle().isEmpty());
        QString error;
        const std::optional<QStringList> windows = m_driver->ask({QStringLiteral("windows")}, &error);
        EXPECT_TRUE(windows && !ProgramDriver::shows(*windows, QStringLiteral("frmCompany_Edit"))) << error.toStdString();
    };

    const auto suppliersShown = [&] {
        drive({QStringLiteral("node"), QStringLiteral("By Supplier"), QString()});
        EXPECT_TRUE(settle().isEmpty());
        QString error;
        const std::optional<QStringList> nodes = m_driver->ask({QStringLiteral("nodes"), QStringLiteral("By Supplier")}, &error);
        EXPECT_TRUE(nodes) << error.toStdString();
        return nodes.value_or(QStringList());
    };

    ASSERT_NE(startFiler(), nullptr);
    waitForTheScreen();
    ASSERT_FALSE(suppliersShown().contains(saved));
    ASSERT_TRUE(lines().contains(subject));
    drive({QStringLiteral("allocate"), subject, QStringLiteral("By Client/Job"), QStringLiteral("<New Client>")});
    waitFor(QStringLiteral("frmCompany_Edit"));
    const qint32 newCompany = valueIn(main, QStringLiteral("SELECT MAX(CompanyID) FROM Company")).toInt();
    drive({QStringLiteral("type"), QStringLiteral("frmCompany_Edit"), QStringLiteral("txtCompanyName"), typed});
    waitFor(QStringLiteral("frmCompany_Edit"), QStringLiteral("txtCompanyName"), typed);
    chooseSupplier();
    savedAndClosed();
    EXPECT_EQ(groupsOf(newCompany), QStringLiteral("%1:%1").arg(supplier));

    drive({QStringLiteral("trigger"), QStringLiteral("mnuOptCompanyList")});
    EXPECT_TRUE(settle().isEmpty());
    drive({QStringLiteral("row"), saved});
    waitFor(QStringLiteral("frmCompany_Edit"));
    chooseSupplier();
    savedAndClosed();
    EXPECT_EQ(groupsOf(savedCompany), QStringLiteral("%1:%1").arg(supplier));
    EXPECT_TRUE(endsAfter(SIGTERM));

    // The folder tree of the next start.
    ASSERT_NE(startFiler(), nullptr);
    waitForTheScreen();
    const QStringList suppliers = suppliersShown();
    EXPECT_TRUE(suppliers.contains(saved)) << suppliers.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(suppliers.contains(typed)) << suppliers.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(endsAfter(SIGTERM));
}

// With the cursor still in the Company Name of a new client's record, Alt+S (the Save button's
// shortcut), Enter and the filer's end at the system's request each store the Company Folder that
// leaving the name gives, as a click on Save does. Each way on a filer of its own, as it starts.
TEST_F(DrivenFiler, ASaveByAKeyOrTheEndStoresTheFolderOfTheNameBeingTyped)
{
    const QString main = m_office.mainFile();
    const struct {
        const char *way;
        const char *subject;
    } ways[] = {{"Alt+S", "Your December CPD webinar invitation"},
                {"Return", "Enquiry: Level 3 survey before purchase"},
                {"SIGTERM", "Office closure over Christmas"}};
    for (const auto &w : ways) {
        SCOPED_TRACE(w.way);
        const QString typed = QStringLiteral("Typed Co %1").arg(QLatin1String(w.way));
        ASSERT_NE(startFiler(), nullptr);
        waitForTheScreen();
        drive({QStringLiteral("allocate"), QString::fromUtf8(w.subject), QStringLiteral("By Client/Job"), QStringLiteral("<New Client>")});
        waitFor(QStringLiteral("frmCompany_Edit"));
        const qint32 company = valueIn(main, QStringLiteral("SELECT MAX(CompanyID) FROM Company")).toInt();
        ASSERT_EQ(valueIn(main, QStringLiteral("SELECT COALESCE(CompanyFolderName, '') FROM Company WHERE CompanyID = ?"), {company})
                      .toString(),
                  QString())
            << "the record open is no new company";
        drive({QStringLiteral("type"), QStringLiteral("frmCompany_Edit"), QStringLiteral("txtCompanyName"), typed});
        waitFor(QStringLiteral("frmCompany_Edit"), QStringLiteral("txtCompanyName"), typed);
        if (QLatin1String(w.way) != QLatin1String("SIGTERM")) {
            drive({QStringLiteral("key"), QStringLiteral("frmCompany_Edit"), QStringLiteral("txtCompanyName"), QLatin1String(w.way)});
            const QStringList told =
                boxesUntil([](const QStringList &windows) { return !ProgramDriver::shows(windows, QStringLiteral("frmCompany_Edit")); });
            EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_TRUE(endsAfter(SIGTERM));
        EXPECT_EQ(valueIn(main, QStringLiteral("SELECT CompanyName || '|' || coalesce(CompanyFolderName, '') FROM Company "
                                               "WHERE CompanyID = ?"),
                          {company})
                      .toString(),
                  typed + QLatin1Char('|') + typed);
    }
}

// Asked to end while the screen waits for an agent run (an import, its launcher held by the test),
// the filer ends once the run is over, by itself and with 0.
TEST_F(DrivenFiler, ASignalWhileTheScreenWaitsForTheAgentEndsTheFilerOnceTheRunIsOver)
{
    const QString started = m_tmp.filePath(QStringLiteral("launcher-started"));
    const QString go = m_tmp.filePath(QStringLiteral("launcher-go"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(go).constData(), 0600), 0);
    // The launcher the screen runs for Import: it says it has started, then waits for the test.
    const QString launcher = m_office.startupFolder + QStringLiteral("startup");
    QFile::remove(launcher);
    QFile script(launcher);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\nread line < '%2'\nexit 0\n").arg(started, go).toUtf8());
    script.close();
    ASSERT_TRUE(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    ASSERT_NE(startFiler(), nullptr);
    waitForTheScreen();
    drive({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdRefreshSource")});
    QString error;
    ASSERT_TRUE(m_driver->answerBox(QStringLiteral("Yes"), &error)) << error.toStdString();
    QDeadlineTimer deadline(60000);
    while (!QFileInfo::exists(started) && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(QFileInfo::exists(started)) << "the screen did not run the launcher";

    ::kill(static_cast<pid_t>(m_filer->processId()), SIGTERM);
    // The filer has taken the request in while it waits.
    deadline.setRemainingTime(60000);
    while (!log().contains(QStringLiteral("The filer was asked to end (SIGTERM)")) && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_TRUE(log().contains(QStringLiteral("The filer was asked to end (SIGTERM)"))) << log().toStdString();
    EXPECT_EQ(m_filer->state(), QProcess::Running);

    QFile release(go);
    ASSERT_TRUE(release.open(QIODevice::WriteOnly));
    release.write("go\n");
    release.close();
    ASSERT_TRUE(m_filer->waitForFinished(60000)) << "the filer did not end once the run was over";
    EXPECT_EQ(m_filer->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_filer->exitCode(), 0);
}

// The real filer, used as a person does, while a folder on the way to an e-mail's files has been put
// elsewhere with a relative link to it left in its place, inside the office. Delete of an e-mail not
// yet filed whose mailbox's holding folder is such a link takes its rows and says, naming the link,
// that its message file was left where it is; Unfile of a filed e-mail whose company's "Mail" folder
// is one says the link is the cause and "Filed To" is right, and leaves the e-mail filed. No file
// moves through a link.
TEST_F(DrivenFiler, ALinkOnTheWayIsNamedInTheBoxesOfDeleteAndUnfile)
{
    const QString email = m_office.emailFile();
    ASSERT_NE(startFiler(), nullptr);
    waitForTheScreen();

    QString held;
    QString heldFolder;
    for (const QString &subject : lines()) {
        const QString folder =
            valueIn(email, QStringLiteral("SELECT EmailDocPath FROM Email WHERE EmailSubject = ?"), {subject}).toString();
        if (folder.contains(QStringLiteral("/Doc_HoldingArea/"))) {
            held = subject;
            heldFolder = folder;
            break;
        }
    }
    ASSERT_FALSE(held.isEmpty()) << "no e-mail of the list is in the holding area";
    const QString heldName =
        valueIn(email, QStringLiteral("SELECT EmailDocFileName FROM Email WHERE EmailSubject = ?"), {held}).toString();
    const QByteArray heldMessage = contentOf(heldFolder + heldName);
    ASSERT_FALSE(heldMessage.isEmpty());
    const QString mailbox = heldFolder.chopped(1);
    const QString mailboxMoved = linkedAside(mailbox);
    ASSERT_FALSE(mailboxMoved.isEmpty());

    drive({QStringLiteral("line"), held});
    drive({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdDelete")});
    QString error;
    ASSERT_TRUE(m_driver->answerBox(QStringLiteral("Yes"), &error)) << error.toStdString();
    // One box, once the result is known: then the rows have gone and the list shows it.
    const std::optional<QString> deleted = m_driver->answerBox(QStringLiteral("OK"), &error);
    ASSERT_TRUE(deleted) << error.toStdString();
    const auto rowsOfHeld = [&] {
        return valueIn(email, QStringLiteral("SELECT COUNT(*) FROM Email WHERE EmailSubject = ?"), {held}).toInt();
    };
    const QStringList afterDelete = boxesUntil([&](const QStringList &) { return rowsOfHeld() == 0 && !lines().contains(held); });
    EXPECT_TRUE(afterDelete.isEmpty()) << afterDelete.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(rowsOfHeld(), 0);
    EXPECT_EQ(contentOf(mailboxMoved + QLatin1Char('/') + heldName), heldMessage);
    EXPECT_EQ(*deleted, QStringLiteral("\"%1\" names \"%2\" as its message file, which lies in a folder reached through the "
                                      "link \"%3\", which the system does not follow: that file was left where it is.")
                           .arg(held, heldFolder + heldName, mailbox));
    putBack(mailbox, mailboxMoved);

    const qint64 filed =
        valueIn(email, QStringLiteral("SELECT MIN(EmailID) FROM Email WHERE FiledStatusID = 2 AND EmailDocPath LIKE '%/Mail/%'"))
            .toLongLong();
    ASSERT_GT(filed, 0) << "no e-mail of the demo office was filed into a company's Mail folder";
    const auto field = [&](const char *name) {
        return valueIn(email, QStringLiteral("SELECT %1 FROM Email WHERE EmailID = ?").arg(QLatin1String(name)), {filed});
    };
    const QString subject = field("EmailSubject").toString();
    const QString filedFolder = field("EmailDocPath").toString();
    const QString filedName = field("EmailDocFileName").toString();
    const QByteArray message = contentOf(filedFolder + filedName);
    ASSERT_FALSE(message.isEmpty());
    const QString mail = filedFolder.left(filedFolder.indexOf(QStringLiteral("/Mail/")) + 5);
    const QString mailMoved = linkedAside(mail);
    ASSERT_FALSE(mailMoved.isEmpty());

    drive({QStringLiteral("entry"), QStringLiteral("Filed")});
    ASSERT_TRUE(m_driver->waitForWindows([&](const QStringList &) { return lines().contains(subject); }, &error))
        << error.toStdString();
    drive({QStringLiteral("line"), subject});
    drive({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdUnFile")});
    ASSERT_TRUE(m_driver->answerBox(QStringLiteral("Yes"), &error)) << error.toStdString();
    const std::optional<QString> unfiled = m_driver->answerBox(QStringLiteral("OK"), &error);
    ASSERT_TRUE(unfiled) << error.toStdString();
    EXPECT_TRUE(unfiled->contains(QStringLiteral("\"%1\" was not unfiled").arg(subject))) << unfiled->toStdString();
    EXPECT_TRUE(unfiled->contains(QStringLiteral("reached through the link \"%1\"").arg(mail))) << unfiled->toStdString();
    EXPECT_TRUE(unfiled->contains(QStringLiteral("\"Filed To\" is right: the link is the cause"))) << unfiled->toStdString();
    EXPECT_FALSE(unfiled->contains(QStringLiteral("Correct"))) << unfiled->toStdString();
    // One box: the screen shows the e-mail still filed, and nothing else is said.
    const QStringList more = boxesUntil([&](const QStringList &) { return lines().contains(subject); });
    EXPECT_TRUE(more.isEmpty()) << more.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(field("FiledStatusID").toInt(), 2);
    EXPECT_EQ(field("EmailDocPath").toString(), filedFolder);
    EXPECT_EQ(contentOf(mailMoved + filedFolder.mid(mail.size()) + filedName), message);
    putBack(mail, mailMoved);
    EXPECT_TRUE(endsAfter(SIGTERM));
}

} // namespace
} // namespace zym::test
