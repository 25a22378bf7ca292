// The road between the programs on a copy of the demo office: the filer's File-It, the launcher, the agent.
#include "demo/OfficeBuilder.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerDatabaseSource.h"
#include "filer/core/FilerServices.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/MailboxUserGets.h"
#include "filer/mailstore/AgentControl.h"

#include "common/FileHelpers.h"
#include "common/LogWriter.h"
#include "common/MessageService.h"

#include "platform/db/Database.h"
#include "platform/files/LockFile.h"
#include "platform/ini/IniFile.h"
#include "platform/process/LoginName.h"
#include "platform/ui/ScriptedUiServices.h"
#include "schema/DatabaseFile.h"
#include "tests/support/StoppedStart.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WriteLockHolder.h"
#include "tests/support/imap/DovecotTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <utility>

#include <sys/types.h>

namespace zym::test {
namespace {

using zym::test::DovecotTestServer;

// The demo office as scripts/run.sh installs it (the programs where the others look for them),
// after the main job has imported the mailbox. The filer's services run in this process over the
// office's filer folder; the launcher and the agent are the real programs. Nothing they start
// finds a display, so no box can keep a test waiting: boxes go to the programs' logs.
class DemoRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Result<QString> login = processLoginName();
        ASSERT_TRUE(login.ok());
        ASSERT_TRUE(demo::buildDemoOffice(m_tmp.filePath(QStringLiteral("office")), login.value(),
                                          QDateTime::currentDateTime())
                        .ok());
        m_layout = demo::OfficeLayout::under(m_tmp.filePath(QStringLiteral("office")));
        for (const auto &[program, target] :
             {std::pair{QStringLiteral(ZYM_AGENT_BINARY), m_layout.agentFolder + QStringLiteral("ZymAgent")},
              std::pair{QStringLiteral(ZYM_STARTUP_BINARY), m_layout.startupFolder + QStringLiteral("startup")},
              std::pair{QStringLiteral(ZYM_INSTALLER_BINARY), m_layout.installerFolder + QStringLiteral("installer")},
              std::pair{QStringLiteral(ZYM_FERRYCOPY_BINARY), m_layout.filerInstallFolder + QStringLiteral("Ferrycopy")}}) {
            ASSERT_TRUE(QFile::copy(program, target)) << target.toStdString();
            ASSERT_TRUE(QFile::setPermissions(target, QFile::permissions(program)));
        }
        // A workstation that has run the agent before has its work database; a first run copies
        // it from the template and then waits for the copy to settle.
        const QString work = defaultFileName(DatabaseKind::Work);
        ASSERT_TRUE(QFile::copy(m_layout.serverFolder + work, m_layout.agentFolder + work));

        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            m_savedEnvironment.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            qunsetenv(name);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_tmp.filePath(QStringLiteral("config"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_tmp.filePath(QStringLiteral("cache"))));

        // The main job: the scheduled import and filing. Mail from known contacts that is still
        // unread waits, ready to file, for its user.
        QProcess mainJob;
        mainJob.setWorkingDirectory(m_layout.agentFolder);
        mainJob.start(m_layout.agentFolder + QStringLiteral("ZymAgent"), {QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")});
        ASSERT_TRUE(mainJob.waitForFinished(120000));
        ASSERT_EQ(mainJob.exitCode(), 0) << agentLog().toStdString();

        // The filer, as it runs in the office's filer folder.
        m_previousName = QCoreApplication::applicationName();
        QCoreApplication::setApplicationName(QStringLiteral("ZymFiler"));
        m_previousUi = UiServices::setCurrent(&m_ui);
        clearFilerGlobals();
        clearFilerSettingsCaches();
        clearFilerUserCache();
        setAppPathOverride(m_layout.filerFolder);
        installFilerServices();
        installFilerDataSource();
        m_filerReady = true;
    }

    void TearDown() override
    {
        // A run a failed test left held goes, not to stay stopped after the test.
        for (const qint64 pid : std::as_const(m_heldRuns)) {
            if (processStopped(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
        m_mailboxLock.reset();
        if (m_filerReady) {
            closeFilerDataFiles();
            FilerDataSource::setCurrent(nullptr);
            MessageService::setCurrent(nullptr);
            LogWriter::setCurrent(nullptr);
            setAppPathOverride(QString());
            clearFilerGlobals();
            clearFilerSettingsCaches();
            clearFilerUserCache();
            UiServices::setCurrent(m_previousUi);
            QCoreApplication::setApplicationName(m_previousName);
        }
        for (const Saved &saved : m_savedEnvironment) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

    Database emailDb() const
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db.ok()) << db.errorText().toStdString();
        return std::move(db).value();
    }
    QVariant param(const QString &name) const
    {
        Result<Database> db = Database::open(m_layout.mainFile());
        return db ? db.value().queryValue(QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"), {name}).value()
                  : QVariant();
    }
    // The e-mails ready to file, by their ids.
    QList<qint32> readyToFile() const
    {
        QList<qint32> ids;
        const Result<QList<QVariantMap>> rows =
            emailDb().query(QStringLiteral("SELECT EmailID FROM Email WHERE FiledStatusID = 1 ORDER BY EmailID"));
        for (const QVariantMap &row : rows.value())
            ids << row.value(QStringLiteral("EmailID")).toInt();
        return ids;
    }
    int filedStatus(qint32 emailId) const
    {
        return emailDb().queryValue(QStringLiteral("SELECT FiledStatusID FROM Email WHERE EmailID = ?"), {emailId}).value().toInt();
    }
    // The request the filing screen hands over for an allocated e-mail: its work-list row, with the
    // office's filing switches.
    FilingRequest requestFor(qint32 emailId) const
    {
        const QVariantMap row =
            emailDb().query(QStringLiteral("SELECT * FROM Email WHERE EmailID = ?"), {emailId}).value().value(0);
        FilingRequest r;
        r.emailId = emailId;
        r.actionId = row.value(QStringLiteral("ActionID")).toInt();
        r.companyId = row.value(QStringLiteral("CompanyID_TEMP")).toInt();
        r.companyContactId = row.value(QStringLiteral("CompanyContactID")).toInt();
        r.jobId = row.value(QStringLiteral("JobID")).toInt();
        r.uniqueId = row.value(QStringLiteral("OutlookMsgUniqueID")).toString();
        r.mailboxId = row.value(QStringLiteral("MailboxID")).toInt();
        r.fileToExplore = param(QStringLiteral("FileToExploreYN")).toInt() != 0;
        r.fileToCRM = param(QStringLiteral("FileToCRMYN")).toInt() != 0;
        r.discard = row.value(QStringLiteral("DiscardYN")).toInt() != 0;
        r.personal = row.value(QStringLiteral("PersonalYN")).toInt() != 0;
        r.inbound = row.value(QStringLiteral("InboundYN")).toInt() != 0;
        r.emailDocPath = row.value(QStringLiteral("EmailDocPath")).toString();
        r.emailDocFileName = row.value(QStringLiteral("EmailDocFileName")).toString();
        r.emailDateTime = QDateTime::fromString(row.value(QStringLiteral("EmailSentDateTime")).toString(), Qt::ISODate);
        r.subjectForFilename = row.value(QStringLiteral("EmailSubjectForFilename")).toString();
        r.duplicate = row.value(QStringLiteral("DuplicateYN")).toInt() != 0;
        return r;
    }
    // The user reads the e-mail in the mail program (mail still unread waits, even on File-It):
    // its Maildir file moves to "cur" with the seen flag, keeping its unique name.
    void readInMailProgram(qint32 emailId, const QString &store = QStringLiteral("alex.morgan")) const
    {
        const QString uniqueName =
            emailDb().queryValue(QStringLiteral("SELECT OutlookMsgUniqueID FROM Email WHERE EmailID = ?"), {emailId}).value().toString();
        const QString inbox = m_layout.mailFolder + store + QStringLiteral("/Inbox/");
        ASSERT_TRUE(QFile::rename(inbox + QStringLiteral("new/") + uniqueName, inbox + QStringLiteral("cur/") + uniqueName + QStringLiteral(":2,S")))
            << uniqueName.toStdString();
    }
    // Waits until every e-mail is filed (FiledStatusID 2); false when that does not happen in time.
    bool awaitFiled(const QList<qint32> &ids, int seconds) const
    {
        QDeadlineTimer deadline(seconds * 1000);
        while (!deadline.hasExpired()) {
            bool all = true;
            for (qint32 id : ids)
                all = all && filedStatus(id) == 2;
            if (all)
                return true;
            QThread::msleep(200);
        }
        return false;
    }
    // The folders of the store (relative to it) that hold a message file of this unique name.
    static QStringList messageFolders(const QString &store, const QString &uniqueName)
    {
        QStringList folders;
        QDirIterator it(store, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            if (file.fileName().section(QLatin1Char(':'), 0, 0) != uniqueName)
                continue;
            const QDir folder = file.dir();
            const QString sub = folder.dirName();
            if (sub == QLatin1String("cur") || sub == QLatin1String("new"))
                folders << QDir(store).relativeFilePath(QFileInfo(folder.path()).path());
        }
        return folders;
    }
    // A second mailbox (mailbox 2, a colleague's, with a user of its own), and new mail in both.
    void addSecondMailboxAndNewMail()
    {
        demo::OfficeBuilder office(m_layout.root);
        const Result<qint64> user = office.addUser(QStringLiteral("sam.colleague"), QStringLiteral("Sam"), QStringLiteral("Colleague"),
                                                   QStringLiteral("sam.colleague@harbourvale.example"), false);
        ASSERT_TRUE(user) << user.errorText().toStdString();
        const Result<qint64> mailbox = office.addMailbox(user.value(), QStringLiteral("Sam Colleague"),
                                                         QStringLiteral("sam.colleague@harbourvale.example"), QStringLiteral("sam.colleague"));
        ASSERT_TRUE(mailbox) << mailbox.errorText().toStdString();
        ASSERT_EQ(mailbox.value(), 2);
        deliverNewMail(20);
    }
    // New mail from a contact in the mailboxes (both by default), unread, a drawing attached to
    // each message.
    void deliverNewMail(int count, const QList<qint32> &mailboxes = {1, 2})
    {
        demo::OfficeBuilder office(m_layout.root);
        const int round = ++m_rounds;
        for (const auto &[mailbox, store] : {std::pair{1, QStringLiteral("alex.morgan")}, std::pair{2, QStringLiteral("sam.colleague")}}) {
            if (!mailboxes.contains(mailbox))
                continue;
            for (int i = 0; i < count; ++i) {
                demo::MailMessage message;
                message.from(QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example"))
                    .to(store, store + QStringLiteral("@harbourvale.example"))
                    .subject(QStringLiteral("Drawing %1.%2 for %3").arg(round).arg(i).arg(store))
                    .date(QDateTime::currentDateTime().addSecs(-3600))
                    .messageId(QStringLiteral("drawing-%1-%2-%3@northgate-dev.example").arg(round).arg(i).arg(store))
                    .body(QStringLiteral("Drawing %1.%2 is attached.").arg(round).arg(i))
                    .attach(QStringLiteral("drawing-%1.pdf").arg(i), QStringLiteral("application/pdf"), "%PDF-1.4 " + store.toLatin1());
                const Result<QString> name = office.deliver(store, QStringLiteral("Inbox"), message, false);
                ASSERT_TRUE(name) << name.errorText().toStdString();
                m_newMail[mailbox] << name.value();
            }
        }
    }
    // How many of the new mail of the mailbox are stored, each as an e-mail of that mailbox, and
    // how many e-mails name each message at most.
    std::pair<int, int> newMailStored(qint32 mailbox) const
    {
        int stored = 0;
        int most = 0;
        for (const QString &name : m_newMail.value(mailbox)) {
            const int n = emailDb()
                              .queryValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE OutlookMsgUniqueID = ? AND MailboxID = ?"),
                                          {name, mailbox})
                              .value()
                              .toInt();
            stored += n > 0 ? 1 : 0;
            most = std::max(most, emailDb().queryValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE OutlookMsgUniqueID = ?"), {name})
                                      .value()
                                      .toInt());
        }
        return {stored, most};
    }
    // A run importing the mailbox as the scheduled task's does, held by the stop library at the
    // step given; the run's process id. As cron's, it is no child of the filer's process (which
    // waits for the agents it started): a shell starts it and waits for it, ending as it ends.
    qint64 holdScheduledRun(QProcess &shell, qint32 mailbox, const QString &stopBefore)
    {
        shell.setWorkingDirectory(m_layout.agentFolder);
        shell.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("env LD_PRELOAD=\"$1\" ZYM_TEST_STOP_BEFORE=\"$2\" \"$3\" \"$4\" & echo $!; wait $!"),
                     QStringLiteral("sh"), QStringLiteral(ZYM_TEST_STOPAT), stopBefore, m_layout.agentFolder + QStringLiteral("ZymAgent"),
                     QStringLiteral("AUTO_IMPORT_MAILBOXID=%1").arg(mailbox)});
        EXPECT_TRUE(shell.waitForStarted(30000));
        while (!shell.canReadLine()) {
            if (!shell.waitForReadyRead(30000))
                return 0;
        }
        const qint64 pid = shell.readLine().trimmed().toLongLong();
        m_heldRuns << pid;
        while (pid > 0 && !processStopped(pid)) {
            if (shell.waitForFinished(5))
                return 0;
        }
        return pid;
    }
    // Between the staging and the store of an import of mailbox 1: it puts the holding files on
    // the disk; and during the store: holding the e-mail file's write lock, it writes the first
    // row of the new batch.
    QString betweenStagingAndStore() const
    {
        return QStringLiteral("syncfs:%1/Mail/Inbox/MB01:1")
            .arg(QFileInfo(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea")).canonicalFilePath());
    }
    QString duringTheStore() const
    {
        return QStringLiteral("open:%1-journal:1").arg(QFileInfo(m_layout.emailFile()).canonicalFilePath());
    }
    // The exit status of a run started through holdScheduledRun, once it has ended.
    static int exitOfScheduledRun(QProcess &shell)
    {
        EXPECT_TRUE(shell.state() == QProcess::NotRunning || shell.waitForFinished(120000));
        return shell.exitStatus() == QProcess::NormalExit ? shell.exitCode() : -1;
    }
    // Lets the held run go on once the agent's log says the text (another run waits for it), from
    // the windows' loop while the filer waits for its own run; whether it did.
    std::shared_ptr<bool> letGoOnOnceLogged(qint64 held, const QString &text)
    {
        auto released = std::make_shared<bool>(false);
        auto *timer = new QTimer();
        QObject::connect(timer, &QTimer::timeout, [this, timer, held, text, released] {
            if (!agentLog().contains(text))
                return;
            letGoOn(held);
            *released = true;
            timer->stop();
            timer->deleteLater();
        });
        timer->start(20);
        return released;
    }

    // Lets the held run go on once an agent started for the command line waits (asleep, before it
    // holds the mailbox: the run's lines are written to the log once it does), from the windows'
    // loop while the filer waits for its own run; whether it did.
    std::shared_ptr<bool> letGoOnOnceWaiting(qint64 held, const QString &line)
    {
        return onceWaiting(held, line, [held] { letGoOn(held); });
    }
    // Does what is to be done once an agent (other than the process given) started for the command
    // line is seen asleep, from the windows' loop while the filer waits; whether it was done.
    std::shared_ptr<bool> onceWaiting(qint64 other, const QString &line, const std::function<void()> &toDo)
    {
        auto done = std::make_shared<bool>(false);
        auto *timer = new QTimer();
        QObject::connect(timer, &QTimer::timeout, [timer, other, line, toDo, done] {
            for (const QString &process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const qint64 pid = process.toLongLong();
                const QByteArray command = pid > 0 ? contentOf(QStringLiteral("/proc/%1/cmdline").arg(pid)) : QByteArray();
                if (pid == other || !command.contains("ZymAgent") || !command.contains(line.toUtf8()) ||
                    !threadAsleep(static_cast<pid_t>(pid), static_cast<pid_t>(pid)))
                    continue;
                toDo();
                *done = true;
                timer->stop();
                timer->deleteLater();
                return;
            }
        });
        timer->start(20);
        return done;
    }

    QString agentLog() const
    {
        QFile log(m_layout.logFolder + QStringLiteral("agent/Log2.txt"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    QString launcherLog() const
    {
        QFile log(m_layout.startupFolder + QStringLiteral("Log/StartUp.txt"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    QString everythingShown() const
    {
        QStringList texts;
        for (const UiCall &call : m_ui.calls())
            texts << call.text;
        return texts.join(QLatin1Char('\n'));
    }
    QString diagnosis() const
    {
        return QStringLiteral("\nfiler: %1\nlauncher: %2\nagent: %3").arg(everythingShown(), launcherLog(), agentLog());
    }

    struct Saved {
        const char *name;
        QByteArray value;
        bool wasSet;
    };

    TempFolder m_tmp;
    demo::OfficeLayout m_layout;
    ScriptedUiServices m_ui;
    std::unique_ptr<files::LockFile> m_mailboxLock;
    QMap<qint32, QStringList> m_newMail;
    int m_rounds = 0;
    QList<qint64> m_heldRuns;

private:
    QList<Saved> m_savedEnvironment;
    UiServices *m_previousUi = nullptr;
    QString m_previousName;
    bool m_filerReady = false;
};

// The main job files each e-mail from a known contact into its company's folder of the mail store:
// below the Inbox (Sent Items for sent mail), in the folder of the company's group.
// The crontab's line as cron runs it, in cron's bare environment: the launcher waits for the agent
// and ends with its status; a run with nothing new prints nothing (cron mails whatever a job
// prints), and a run that fails ends non-zero and says why on the error output.
TEST_F(DemoRoadTest, TheScheduledLineTellsCronTheTruth)
{
    const auto cronRun = [this](int *exitCode, QString *output, QString *errors) {
        QProcessEnvironment bare;
        bare.insert(QStringLiteral("HOME"), m_tmp.path());
        bare.insert(QStringLiteral("LOGNAME"), QString::fromLocal8Bit(qgetenv("LOGNAME")));
        bare.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        bare.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        bare.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("config")));
        QProcess cron;
        cron.setProcessEnvironment(bare);
        cron.setWorkingDirectory(m_tmp.path());
        cron.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("'%1startup' 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=1'").arg(m_layout.startupFolder)});
        ASSERT_TRUE(cron.waitForFinished(120000));
        *exitCode = cron.exitStatus() == QProcess::NormalExit ? cron.exitCode() : -1;
        *output = QString::fromLocal8Bit(cron.readAllStandardOutput());
        *errors = QString::fromLocal8Bit(cron.readAllStandardError());
    };
    int exitCode = -1;
    QString output;
    QString errors;
    // The main job has imported everything: nothing to say.
    cronRun(&exitCode, &output, &errors);
    EXPECT_EQ(exitCode, 0) << errors.toStdString();
    EXPECT_EQ(output, QString());
    EXPECT_EQ(errors, QString());

    // The e-mail file is gone: the agent cannot run, and cron hears of it.
    const QString email = m_layout.emailFile();
    ASSERT_TRUE(QFile::rename(email, email + QStringLiteral(".away")));
    cronRun(&exitCode, &output, &errors);
    ASSERT_TRUE(QFile::rename(email + QStringLiteral(".away"), email));
    EXPECT_EQ(exitCode, 3) << errors.toStdString();
    EXPECT_TRUE(errors.contains(email + QStringLiteral(" does not exist"))) << errors.toStdString();
}

TEST_F(DemoRoadTest, TheMainJobMovesEachFiledMessageIntoItsCompanyFolderOfTheMailStore)
{
    const QString store = m_layout.mailFolder + QStringLiteral("alex.morgan/");
    const Result<QList<QVariantMap>> filed = emailDb().query(QStringLiteral(
        "SELECT OutlookMsgUniqueID, InboundYN, CompanyContactID, EmailSubject FROM Email WHERE FiledStatusID = 2 ORDER BY EmailID"));
    ASSERT_TRUE(filed.ok()) << filed.errorText().toStdString();
    ASSERT_GE(filed.value().size(), 4) << agentLog().toStdString();

    Result<Database> main = Database::open(m_layout.mainFile());
    ASSERT_TRUE(main.ok());
    QStringList folders;
    for (const QVariantMap &row : filed.value()) {
        const QVariantMap company =
            main.value()
                .query(QStringLiteral("SELECT Company.CompanyFolderName, zmtGroup.GroupName FROM CompanyContact "
                                      "JOIN Company ON Company.CompanyID = CompanyContact.CompanyID "
                                      "JOIN zmtGroup ON zmtGroup.GroupID = Company.GroupID_Primary "
                                      "WHERE CompanyContact.CompanyContactID = ?"),
                       {row.value(QStringLiteral("CompanyContactID"))})
                .value()
                .value(0);
        const QString folder = (row.value(QStringLiteral("InboundYN")).toInt() != 0 ? QStringLiteral("Inbox/")
                                                                                     : QStringLiteral("Sent Items/")) +
                               company.value(QStringLiteral("GroupName")).toString() + QLatin1Char('/') +
                               company.value(QStringLiteral("CompanyFolderName")).toString();
        const QString uniqueName = row.value(QStringLiteral("OutlookMsgUniqueID")).toString();
        EXPECT_EQ(messageFolders(store, uniqueName).join(QLatin1Char('|')).toStdString(), folder.toStdString())
            << row.value(QStringLiteral("EmailSubject")).toString().toStdString();
        folders << folder;
    }
    // Mail of both directions and of more than one company and group was filed.
    EXPECT_TRUE(folders.contains(QStringLiteral("Sent Items/Client/Northgate Developments")));
    EXPECT_TRUE(folders.contains(QStringLiteral("Inbox/Consultant/Kestrel Structural")));
}

// An IMAP server set up as the README shows serves the store after the main job: any mail program
// sees the filed mail in the company folders below INBOX and Sent Items.
TEST_F(DemoRoadTest, AServerOnTheStoreShowsTheFiledMailInItsCompanyFolders)
{
    if (!DovecotTestServer::available())
        GTEST_SKIP() << "Dovecot is not installed";
    DovecotTestServer::Options options;
    options.mailRoot = m_layout.mailFolder + QStringLiteral("alex.morgan");
    DovecotTestServer server(options);
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();

    // A plain IMAP conversation, as a mail program has it.
    QTcpSocket socket;
    socket.connectToHost(server.host(), static_cast<quint16>(server.port()));
    ASSERT_TRUE(socket.waitForConnected(180000)) << socket.errorString().toStdString();
    int tag = 0;
    const auto command = [&](const QByteArray &line) {
        const QByteArray done = "a" + QByteArray::number(++tag) + " ";
        socket.write(done + line + "\r\n");
        QByteArray reply;
        QDeadlineTimer deadline(180000);
        while (!deadline.hasExpired() && !reply.contains("\r\n" + done) && !reply.startsWith(done)) {
            if (!socket.waitForReadyRead(1000) && socket.state() != QAbstractSocket::ConnectedState)
                break;
            reply += socket.readAll();
        }
        return QString::fromUtf8(reply);
    };
    ASSERT_TRUE(command("LOGIN " + options.user.toUtf8() + " \"" + options.password.toUtf8() + "\"").contains(QStringLiteral(" OK")))
        << server.log().toStdString();
    const QString listed = command("LIST \"\" \"*\"");
    const auto messages = [&](const QString &folder) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("MESSAGES (\\d+)"))
                                              .match(command("STATUS \"" + folder.toUtf8() + "\" (MESSAGES)"));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    const std::pair<const char *, int> folders[] = {
        {"INBOX/Client/Northgate Developments", 2}, {"INBOX/Consultant/Kestrel Structural", 1},
        {"INBOX/Supplier/Millbrook Timber", 1},     {"Sent Items/Client/Northgate Developments", 1},
        {"Sent Items/Client/Brightwater Housing", 1}, {"INBOX", 6},
    };
    for (const auto &[folder, count] : folders) {
        // A name is quoted when it holds a blank.
        const QString name = QLatin1String(folder);
        EXPECT_TRUE(listed.contains(QStringLiteral("\"/\" ") + (name.contains(QLatin1Char(' ')) ? QLatin1Char('"') + name + QLatin1Char('"') : name) +
                                    QStringLiteral("\r\n")))
            << folder << "\n" << listed.toStdString();
        EXPECT_EQ(messages(QLatin1String(folder)), count) << folder;
    }
    command("LOGOUT");
}

TEST_F(DemoRoadTest, FileItFilesTheEmailThroughTheLauncherAndTheAgent)
{
    const QList<qint32> ready = readyToFile();
    ASSERT_FALSE(ready.isEmpty()) << agentLog().toStdString();
    const qint32 emailId = ready.first();
    readInMailProgram(emailId);
    const FilingRequest request = requestFor(emailId);
    const QString held = request.emailDocPath + request.emailDocFileName;
    ASSERT_TRUE(QFile::exists(held));

    ASSERT_TRUE(ZymAgent_FileOne(request)) << diagnosis().toStdString();
    ASSERT_TRUE(awaitFiled({emailId}, 90)) << diagnosis().toStdString();

    // The message file moved from the holding area into the company's document folder.
    const QVariantMap filed =
        emailDb().query(QStringLiteral("SELECT EmailDocPath, EmailDocFileName FROM Email WHERE EmailID = ?"), {emailId}).value().value(0);
    const QString placed = filed.value(QStringLiteral("EmailDocPath")).toString() + filed.value(QStringLiteral("EmailDocFileName")).toString();
    EXPECT_TRUE(placed.startsWith(m_layout.documentsFolder)) << placed.toStdString();
    EXPECT_TRUE(QFile::exists(placed)) << placed.toStdString();
    EXPECT_FALSE(QFile::exists(held));
    EXPECT_FALSE(QFile::exists(m_layout.agentFolder + QStringLiteral("Vars.Ini.pending")));
    EXPECT_FALSE(launcherLog().contains(QStringLiteral("does not exist"))) << launcherLog().toStdString();
}

// With UseShellExecuteYN the filer starts the launcher without waiting for it, and a File-It still
// returns only when the agent's run has ended: the e-mail is filed by then.
TEST_F(DemoRoadTest, WithUseShellExecuteTheFileItStillWaitsForTheAgentsRun)
{
    ASSERT_TRUE(IniFile(m_layout.filerFolder + QStringLiteral("ZymAgent.Ini"))
                    .write(QStringLiteral("Params"), QStringLiteral("UseShellExecuteYN"), QStringLiteral("YES")));
    clearFilerSettingsCaches();
    const QList<qint32> ready = readyToFile();
    ASSERT_FALSE(ready.isEmpty()) << agentLog().toStdString();
    readInMailProgram(ready.first());

    ASSERT_TRUE(ZymAgent_FileOne(requestFor(ready.first()))) << diagnosis().toStdString();
    EXPECT_EQ(filedStatus(ready.first()), 2) << diagnosis().toStdString();
}

// A File-It while a scheduled run holds the mailbox, and another right after it: each agent takes
// its request at once and waits for the mailbox, and both e-mails are filed once it is free.
TEST_F(DemoRoadTest, AFileItWhileARunHoldsTheMailboxWaitsForItsEndAndBothFileItsFileTheirEmails)
{
    const QList<qint32> ready = readyToFile();
    ASSERT_GE(ready.size(), 2) << agentLog().toStdString();
    const QList<qint32> emails = ready.mid(0, 2);
    for (qint32 id : emails)
        readInMailProgram(id);

    // The mailbox held as a run holds it, by the agent's own lock.
    m_mailboxLock = std::make_unique<files::LockFile>(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea/ZymAgent_MB01.lock"));
    ASSERT_EQ(m_mailboxLock->tryLock(), files::LockFile::Outcome::Locked) << m_mailboxLock->errorText().toStdString();

    // The File-It waits for its agent's run, which waits for the run that holds the mailbox;
    // that run ends while the screen waits, once the agent is seen waiting.
    const std::shared_ptr<bool> released = onceWaiting(0, QStringLiteral("FILEONE_MAILBOXID=1"), [this] { m_mailboxLock.reset(); });
    ASSERT_TRUE(ZymAgent_FileOne(requestFor(emails.at(0)))) << diagnosis().toStdString();
    EXPECT_TRUE(*released);
    EXPECT_TRUE(awaitFiled({emails.at(0)}, 120)) << diagnosis().toStdString();
    EXPECT_FALSE(QFile::exists(m_layout.agentFolder + QStringLiteral("Vars.Ini.pending")));

    ASSERT_TRUE(ZymAgent_FileOne(requestFor(emails.at(1)))) << diagnosis().toStdString();
    EXPECT_TRUE(awaitFiled(emails, 120)) << diagnosis().toStdString();
    EXPECT_TRUE(everythingShown().isEmpty() || !everythingShown().contains(QStringLiteral("not yet read")))
        << everythingShown().toStdString();
}

// The filer's Import of mailbox 2 while the scheduled run of mailbox 1 is held between its staging
// and its store: the filer's run waits for the staging tables of the program folder's work
// database, which the scheduled run holds, says so, and imports mailbox 2's mail once the
// scheduled run has stored mailbox 1's; both end well, each message stored once in its own mailbox.
TEST_F(DemoRoadTest, TheFilersImportOfAnotherMailboxDuringAScheduledImportWaitsForItAndBothImport)
{
    addSecondMailboxAndNewMail();
    QProcess scheduled;
    const qint64 held = holdScheduledRun(scheduled, 1, betweenStagingAndStore());
    ASSERT_GT(held, 0) << scheduled.readAll().toStdString();
    const std::shared_ptr<bool> released = letGoOnOnceLogged(held, QStringLiteral("the import of mailbox 2 waits for it to end"));

    EXPECT_TRUE(ZymAgent_Import(2, false)) << diagnosis().toStdString();
    EXPECT_TRUE(*released) << diagnosis().toStdString();
    EXPECT_EQ(exitOfScheduledRun(scheduled), 0) << scheduled.readAll().toStdString();
    for (const qint32 mailbox : {1, 2})
        EXPECT_EQ(newMailStored(mailbox), std::make_pair(20, 1)) << mailbox;
}

// The filer's Import of mailbox 1 while the scheduled run of mailbox 1 is held in its store: the
// filer's run leaves the mailbox to the scheduled run, and the filer tells the user why; the
// scheduled run imports the mail, each message once.
TEST_F(DemoRoadTest, TheFilersImportOfTheSameMailboxDuringAScheduledImportLeavesItToIt)
{
    addSecondMailboxAndNewMail();
    QProcess scheduled;
    const qint64 held = holdScheduledRun(scheduled, 1, duringTheStore());
    ASSERT_GT(held, 0) << scheduled.readAll().toStdString();

    EXPECT_FALSE(ZymAgent_Import(1, false));
    EXPECT_TRUE(everythingShown().contains(QStringLiteral("another run of the agent is working on the mailbox"))) << diagnosis().toStdString();
    letGoOn(held);
    EXPECT_EQ(exitOfScheduledRun(scheduled), 0) << scheduled.readAll().toStdString();
    EXPECT_EQ(newMailStored(1), std::make_pair(20, 1));
}

// A File-It of an e-mail of mailbox 1 while the scheduled run of mailbox 1 is held in its store:
// the filer's run takes the request, waits for the mailbox and files the e-mail once the scheduled
// run has ended; a File-It of an e-mail of mailbox 2 meanwhile goes on beside the scheduled run
// held between its staging and its store. Every e-mail is filed and every message imported once.
TEST_F(DemoRoadTest, FileItsOfEitherMailboxDuringAScheduledImportFileTheirEmails)
{
    addSecondMailboxAndNewMail();
    {
        QProcess importOfTwo;
        importOfTwo.setWorkingDirectory(m_layout.agentFolder);
        importOfTwo.start(m_layout.agentFolder + QStringLiteral("ZymAgent"), {QStringLiteral("AUTO_IMPORT_MAILBOXID=2")});
        ASSERT_TRUE(importOfTwo.waitForFinished(120000));
        ASSERT_EQ(importOfTwo.exitCode(), 0) << importOfTwo.readAll().toStdString();
    }
    const QList<qint32> ready = readyToFile();
    ASSERT_FALSE(ready.isEmpty()) << agentLog().toStdString();
    const qint32 ofOne = ready.first();
    const qint32 ofTwo = emailDb()
                             .queryValue(QStringLiteral("SELECT MIN(EmailID) FROM Email WHERE FiledStatusID = 1 AND MailboxID = 2"))
                             .value()
                             .toInt();
    ASSERT_GT(ofTwo, 0) << agentLog().toStdString();
    readInMailProgram(ofTwo, QStringLiteral("sam.colleague"));

    QProcess scheduled;
    const qint64 held = holdScheduledRun(scheduled, 1, betweenStagingAndStore());
    ASSERT_GT(held, 0) << scheduled.readAll().toStdString();
    ASSERT_TRUE(ZymAgent_FileOne(requestFor(ofTwo))) << diagnosis().toStdString();
    EXPECT_EQ(filedStatus(ofTwo), 2) << diagnosis().toStdString();
    EXPECT_TRUE(processStopped(held));
    letGoOn(held);
    EXPECT_EQ(exitOfScheduledRun(scheduled), 0) << scheduled.readAll().toStdString();

    readInMailProgram(ofOne);
    deliverNewMail(5, {1});
    QProcess again;
    const qint64 heldAgain = holdScheduledRun(again, 1, duringTheStore());
    ASSERT_GT(heldAgain, 0) << again.readAll().toStdString();
    const std::shared_ptr<bool> released = letGoOnOnceWaiting(heldAgain, QStringLiteral("FILEONE_MAILBOXID=1"));
    ASSERT_TRUE(ZymAgent_FileOne(requestFor(ofOne))) << diagnosis().toStdString();
    EXPECT_TRUE(*released) << diagnosis().toStdString();
    EXPECT_TRUE(awaitFiled({ofOne}, 60)) << diagnosis().toStdString();
    EXPECT_EQ(exitOfScheduledRun(again), 0) << again.readAll().toStdString();
    for (const qint32 mailbox : {1, 2})
        EXPECT_EQ(newMailStored(mailbox), std::make_pair(static_cast<int>(m_newMail.value(mailbox).size()), 1)) << mailbox;
}

} // namespace
} // namespace zym::test
