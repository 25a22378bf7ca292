// Tests of the ZymAgent program itself on the demo office: started without a display, as cron starts it, with its exit status and log.
#include "agent/core/AgentRunLock.h"
#include "common/FileContent.h"
#include "common/PathChecks.h"
#include "demo/MailMessage.h"
#include "demo/MaildirWriter.h"
#include "demo/OfficeBuilder.h"

#include "platform/db/Database.h"
#include "platform/ini/IniFile.h"
#include "platform/process/LoginName.h"
#include "schema/Schema.h"
#include "tests/common/QStringPrinter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WriteLockHolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

namespace zym::test {
namespace {

class AgentBinary : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Result<QString> login = processLoginName();
        ASSERT_TRUE(login.ok());
        ASSERT_TRUE(demo::buildDemoOffice(m_tmp.path(), login.value(), QDateTime::currentDateTime()).ok());
        m_layout = demo::OfficeLayout::under(m_tmp.path());
        m_program = m_layout.agentFolder + QStringLiteral("ZymAgent");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_AGENT_BINARY), m_program));
        ASSERT_TRUE(QFile::setPermissions(m_program, QFile::permissions(QStringLiteral(ZYM_AGENT_BINARY))));
        // A workstation that has run the agent before has its work database; a first run copies
        // it from the template and then waits for the copy to settle.
        const QString work = defaultFileName(DatabaseKind::Work);
        ASSERT_TRUE(QFile::copy(m_layout.serverFolder + work, m_layout.agentFolder + work));
    }

    // Runs the program from its folder with no display at all unless the extra variables give one;
    // its exit status, or -1. With a trace file, under strace, which writes the system calls of
    // the given set (strace's "-e trace=" argument) there.
    int run(const QStringList &arguments, const QList<std::pair<QString, QString>> &extra = {}, const QString &trace = {},
            const QString &calls = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        for (const auto &[name, value] : extra)
            environment.insert(name, value);
        // The mail profile and the key file of the user are not the test's business.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.path() + QStringLiteral("/config"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(m_layout.agentFolder);
        if (trace.isEmpty())
            process.start(m_program, arguments);
        else
            process.start(QStringLiteral("strace"), QStringList{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                                                                QStringLiteral("-e"), QStringLiteral("trace=") + calls, m_program} +
                                                        arguments);
        if (m_whileRunning && process.waitForStarted())
            m_whileRunning(static_cast<pid_t>(process.processId()));
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return -1;
        m_stderr = QString::fromLocal8Bit(process.readAllStandardError());
        m_stdout = QString::fromLocal8Bit(process.readAllStandardOutput());
        return process.exitCode();
    }
    QStringList logTexts() const
    {
        QFile file(m_layout.logFolder + QStringLiteral("agent/Log2.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList texts;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            texts << line.section(QStringLiteral(" | "), 2).trimmed();
        return texts;
    }
    bool logHasStart(const QString &text) const
    {
        for (const QString &line : logTexts()) {
            if (line.startsWith(text))
                return true;
        }
        return false;
    }

    Database emailDb() const { return Database::open(m_layout.emailFile()).value(); }
    void emailExec(const QString &sql, const QVariantList &binds = {}) const
    {
        const Result<qint64> done = emailDb().execute(sql, binds);
        ASSERT_TRUE(done) << done.errorText().toStdString();
    }
    QVariantMap emailRow(qint64 emailId) const
    {
        return emailDb().query(QStringLiteral("SELECT * FROM Email WHERE EmailID = ?"), {emailId}).value().value(0);
    }
    QList<qint64> emailIds(const QString &where) const
    {
        QList<qint64> ids;
        // The condition is one of the test's own constants.
        for (const QVariantMap &row : emailDb().query(QStringLiteral("SELECT EmailID FROM Email WHERE ") + where +
                                                      QStringLiteral(" ORDER BY EmailID")).value())
            ids << row.value(QStringLiteral("EmailID")).toLongLong();
        return ids;
    }
    qint64 companyId(const QString &name) const
    {
        Result<Database> main = Database::open(m_layout.mainFile());
        return main.value()
            .queryValue(QStringLiteral("SELECT CompanyID FROM Company WHERE CompanyName = ?"), {name})
            .value()
            .toLongLong();
    }
    // The file of the message with that unique name in the mailbox's store, or empty.
    QString messageFile(const QString &uniqueName) const
    {
        QDirIterator it(m_layout.mailFolder + QStringLiteral("alex.morgan"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).fileName().section(QLatin1Char(':'), 0, 0) == uniqueName)
                return path;
        }
        return QString();
    }
    // The folder of the store the message lies in ("Inbox", "Internal").
    QString messageFolder(const QString &uniqueName) const
    {
        const QString file = messageFile(uniqueName);
        if (file.isEmpty())
            return QString();
        return QDir(m_layout.mailFolder + QStringLiteral("alex.morgan")).relativeFilePath(QFileInfo(file).path()).section(QLatin1Char('/'), 0, -2);
    }
    // The user reads the message in the mail program: it moves to "cur" with the seen flag.
    void markRead(const QString &uniqueName) const
    {
        const QString file = messageFile(uniqueName);
        ASSERT_FALSE(file.isEmpty()) << uniqueName.toStdString();
        if (file.contains(QLatin1String("/new/"))) {
            ASSERT_TRUE(QFile::rename(file, QString(file).replace(QLatin1String("/new/"), QLatin1String("/cur/")) +
                                                QStringLiteral(":2,S")));
        }
    }
    // The document folder of the demo's client Millbrook Timber Supplies.
    QString millbrookFolder() const { return m_layout.documentsFolder + QStringLiteral("Companies/Millbrook Timber/"); }
    // The e-mail read in the mail program, allocated to the company alone and ready to file.
    void makeReady(qint64 emailId, qint64 company) const
    {
        markRead(emailRow(emailId).value(QStringLiteral("OutlookMsgUniqueID")).toString());
        emailExec(QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, "
                                 "CompanyContactID = NULL, JobID = NULL WHERE EmailID = ?"),
                  {company, emailId});
    }
    // The e-mail allocated to nothing and not ready to file.
    void makeUnallocated(qint64 emailId) const
    {
        emailExec(QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, CompanyID_TEMP = NULL, "
                                 "CompanyContactID = NULL, JobID = NULL WHERE EmailID = ?"),
                  {emailId});
    }
    bool isRead(const QString &uniqueName) const
    {
        const QString file = messageFile(uniqueName);
        return file.contains(QLatin1String("/cur/")) && file.section(QLatin1Char(':'), -1).contains(QLatin1Char('S'));
    }

    TempFolder m_tmp;
    demo::OfficeLayout m_layout;
    QString m_program;
    QString m_stderr;
    QString m_stdout;
    // Called with the program's process id once it has started, while it runs.
    std::function<void(pid_t)> m_whileRunning;
};

TEST_F(AgentBinary, UnattendedImportOfTheDemoMailbox)
{
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    EXPECT_TRUE(logHasStart(QStringLiteral("Starting Import.. (Version "))) << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Finished Import..")));
    // The run has let its mailbox go.
    EXPECT_FALSE(QFile::exists(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea/ZymAgent_MB01.lock")));
}

TEST_F(AgentBinary, ExitStatusTable)
{
    struct Case {
        QStringList arguments;
        int exit;
        const char *logStart;
    };
    const Case cases[] = {
        {{QStringLiteral("AUTO"), QStringLiteral("FILEALL"), QStringLiteral("FilingNeeded"), QStringLiteral("MAILBOXID=1")}, 0,
         "Starting Filing..(Version "},
        {{QStringLiteral("AUTO_MAILBOXID=1")}, 2, "Error Text:No Import or File command parameters sent!"},
        {{QStringLiteral("auto_import_mailboxid=9")}, 1, "Error Text:No mailbox found for MailboxID 9"},
        {{QStringLiteral("AUTO_PARAMS")}, 1, "PARAMS: the parameter dialog is not shown"},
        // Without AUTO and without a display the boxes go to the log, and nothing waits.
        {{QStringLiteral("HELLO")}, 2, "Error (Zym Import and File (Version "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(run(c.arguments), c.exit) << m_stderr.toStdString();
        EXPECT_TRUE(logHasStart(QLatin1String(c.logStart))) << logTexts().join(QLatin1Char('\n')).toStdString();
    }
}

// The dynamic loader names on the standard error output every library it loads.
const std::pair<QString, QString> kLoaderNamesFiles{QStringLiteral("LD_DEBUG"), QStringLiteral("files")};

TEST_F(AgentBinary, OnlyARunWithWindowsLoadsTheWindowLibraries)
{
    // The scheduled run starts without them.
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}, {kLoaderNamesFiles}), 0) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QLatin1String("libQt6Core"))) << m_stderr.toStdString();
    EXPECT_FALSE(m_stderr.contains(QLatin1String("libQt6Gui"))) << m_stderr.toStdString();
    EXPECT_FALSE(m_stderr.contains(QLatin1String("libQt6Widgets"))) << m_stderr.toStdString();
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Finished Filing..")));

    // A run a person started on a display shows its windows, which its module brings.
    const std::pair<QString, QString> display{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")};
    ASSERT_EQ(run({QStringLiteral("IMPORT_FILEALL_MAILBOXID=1")}, {kLoaderNamesFiles, display}), 0) << m_stderr.toStdString();
    EXPECT_FALSE(m_stderr.contains(QLatin1String("windows cannot be loaded"))) << m_stderr.toStdString();
    const QRegularExpression widgetsStarted(QStringLiteral("calling init: .*libQt6Widgets"));
    EXPECT_TRUE(m_stderr.contains(widgetsStarted)) << m_stderr.toStdString();
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Finished Filing..")));
}

TEST_F(AgentBinary, AnImportLoadsTheMessageReaderOnceAndNoNetworkLibrary)
{
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}, {kLoaderNamesFiles}), 0) << m_stderr.toStdString();
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Finished Filing..")));
    EXPECT_FALSE(emailIds(QStringLiteral("1 = 1")).isEmpty());
    // GMime comes with the module the program loads from memory, once for the whole run, and
    // never with the program itself; a Maildir mailbox needs no network library.
    const QRegularExpression moduleStarted(QStringLiteral("calling init: /proc/self/fd/"));
    EXPECT_EQ(m_stderr.count(moduleStarted), 1) << m_stderr.toStdString();
    const QRegularExpression gmimeNeeded(QStringLiteral("file=libgmime[^\\n]*needed by (\\S+)"));
    int gmimeLoads = 0;
    for (QRegularExpressionMatchIterator it = gmimeNeeded.globalMatch(m_stderr); it.hasNext(); ++gmimeLoads)
        EXPECT_TRUE(it.next().captured(1).startsWith(QLatin1String("/proc/self/fd/"))) << m_stderr.toStdString();
    EXPECT_EQ(gmimeLoads, 1) << m_stderr.toStdString();
    EXPECT_FALSE(m_stderr.contains(QLatin1String("libQt6Network"))) << m_stderr.toStdString();
}

TEST_F(AgentBinary, ARunThatFindsNothingNewLeavesTheSettingsFileAlone)
{
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const QString settings = m_layout.agentFolder + QStringLiteral("ZymAgent.Ini");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(settings).constData(), &before), 0);
    // The demo's allocated e-mails that are still unread wait: the run's filing pass finds them
    // and leaves them, so the flag it sets before the pass and after it ends where it began.
    ASSERT_FALSE(emailIds(QStringLiteral("FiledStatusID = 1")).isEmpty());
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Finished Filing..")));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(settings).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
    EXPECT_EQ(IniFile(settings).read(QStringLiteral("Status"), QStringLiteral("FilingNeededYN")), QStringLiteral("NO"));
}

// The check finds no new message but lets the import go on, as the mailbox's latest e-mail was
// sent more than two hours ago: the import finds nothing, and the run writes none of the data
// files. An import that stores a message writes the times of the check and of the import.
TEST_F(AgentBinary, AnImportThatFindsNoMessageWritesNoDataFile)
{
    const QString line = QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1");
    // The first run imports the demo's mail and adds the settings it reads.
    ASSERT_EQ(run({line}), 0) << m_stderr.toStdString();
    emailExec(QStringLiteral("UPDATE Email SET EmailSentDateTime = ?"),
              {QDateTime::currentDateTime().addDays(-3).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    // The next import empties the work file's staging tables of what the first one staged. It
    // comes as scheduled runs come, when the folders the first one changed have settled: the state
    // of each that it keeps in the store serves the runs after it.
    QThread::msleep(2100);
    ASSERT_EQ(run({line}), 0) << m_stderr.toStdString();
    const QString work = m_layout.agentFolder + defaultFileName(DatabaseKind::Work);
    const QStringList files{m_layout.mainFile(), m_layout.emailFile(), m_layout.actionFile(), work};
    const auto changeCounters = [&files] {
        QList<quint32> counters;
        for (const QString &path : files) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray header = file.read(28);
            counters << (header.size() == 28 ? qFromBigEndian<quint32>(header.constData() + 24) : 0);
        }
        return counters;
    };
    const auto mainParam = [this](const char *name) {
        Result<Database> main = Database::open(m_layout.mainFile());
        return main.value().queryValue(QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = ?"), {QLatin1String(name)})
            .value()
            .toString();
    };
    // Stored times of an earlier import, so that storing the times of this one would change them.
    {
        Result<Database> main = Database::open(m_layout.mainFile());
        ASSERT_TRUE(main.value().execute(QStringLiteral("UPDATE Param SET ParamValue = '2026-12-01 08:00:00' "
                                                        "WHERE ParamName IN ('ImportDateTime_Last', 'ImportDateTime_LastCheck')")));
    }
    const QList<quint32> before = changeCounters();
    // Under strace where it can be had: the run waits for no disk, opens the work and the main
    // file once each, and sets no watch on its log (whose end would wait for the kernel).
    const bool traced = !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty();
    const QString trace = m_tmp.path() + QStringLiteral("/no-message.trace");
    ASSERT_EQ(traced ? run({line}, {}, trace, QStringLiteral("openat,fsync,fdatasync,syncfs,sync_file_range,msync,inotify_init,inotify_init1")) : run({line}), 0)
        << m_stderr.toStdString();
    // Nothing new: nothing to tell whoever started the run (cron mails what a run prints).
    EXPECT_EQ(m_stdout, QString());
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Finished Import.."))) << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(changeCounters(), before);
    EXPECT_EQ(mainParam("ImportDateTime_Last"), QStringLiteral("2026-12-01 08:00:00"));
    if (traced) {
        QFile file(trace);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray calls = file.readAll();
        for (const char *call : {"fsync(", "fdatasync(", "syncfs(", "sync_file_range(", "msync(", "inotify_init"})
            EXPECT_EQ(calls.count(call), 0) << call;
        for (const QString &path : {work, m_layout.mainFile()})
            EXPECT_EQ(calls.count('"' + QFile::encodeName(path) + "\", O_RDWR"), 1) << path.toStdString();
    }

    // A new message: the import stores it, and both times with it.
    demo::MailMessage message;
    message.from(QStringLiteral("Sam"), QStringLiteral("sam@client.example"))
        .to(QStringLiteral("Alex"), QStringLiteral("alex@example.com"))
        .subject(QStringLiteral("New"))
        .date(QDateTime::currentDateTime())
        .body(QStringLiteral("New mail"));
    ASSERT_TRUE(demo::MaildirWriter::deliver(m_layout.mailFolder + QStringLiteral("alex.morgan/Inbox"), message.toBytes(), true,
                                             QDateTime::currentDateTime()));
    ASSERT_EQ(run({line}), 0) << m_stderr.toStdString();
    EXPECT_TRUE(m_stdout.contains(QLatin1String("Mailbox 1: 1 messages imported"))) << m_stdout.toStdString();
    for (const char *name : {"ImportDateTime_Last", "ImportDateTime_LastCheck"})
        EXPECT_GT(mainParam(name), QStringLiteral("2026-12-01 08:00:00")) << name;
}

// The demo's allocated e-mails whose messages are unread are left by every filing pass: a run that
// files none of them, with no new mail, does all its work on its own thread and starts no other.
TEST_F(AgentBinary, ARunThatFilesNothingStartsNoThread)
{
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace is not installed";
    const QString line = QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1");
    ASSERT_EQ(run({line}), 0) << m_stderr.toStdString();
    ASSERT_FALSE(emailIds(QStringLiteral("FiledStatusID = 1")).isEmpty());
    // As scheduled runs come: the folders the first run changed have settled.
    QThread::msleep(2100);
    const QString trace = m_tmp.path() + QStringLiteral("/files-nothing.trace");
    ASSERT_EQ(run({line}, {}, trace, QStringLiteral("clone,clone3,fork,vfork")), 0) << m_stderr.toStdString();
    EXPECT_EQ(m_stdout, QString());
    EXPECT_TRUE(logTexts().contains(QStringLiteral("NOT FILED as UNREAD!!"))) << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Finished Filing..")));
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray calls = file.readAll();
    EXPECT_EQ(calls.count("clone"), 0) << calls.toStdString();
    EXPECT_EQ(calls.count("fork("), 0) << calls.toStdString();
}

TEST_F(AgentBinary, AMissingDataFileEndsAnUnattendedRun)
{
    ASSERT_TRUE(QFile::rename(m_layout.actionFile(), m_layout.actionFile() + QStringLiteral(".away")));
    EXPECT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=1")}), 3) << m_stderr.toStdString();
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Error Text:") + m_layout.actionFile() + QStringLiteral(" does not exist!!")));
}

// The Maildir store of the demo mailbox and its Inbox.
QString demoStore(const demo::OfficeLayout &layout)
{
    return layout.mailFolder + QStringLiteral("alex.morgan");
}

// Writes a message file under the given name into a folder of the store ("Inbox/cur"), dated now.
void putMessage(const QString &folder, const QString &name, const QByteArray &text)
{
    QFile file(folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << file.fileName().toStdString();
    ASSERT_EQ(file.write(text), text.size());
}

QByteArray fromPriya(const QByteArray &subjectField, const QByteArray &body)
{
    return "From: Priya Nair <priya.nair@brightwater.example>\r\nTo: Alex Morgan <alex.morgan@harbourvale.example>\r\n"
           "Subject: " + subjectField + "\r\nDate: " +
           QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() +
           " +0000\r\nMessage-ID: <" + QByteArray::number(QRandomGenerator::global()->generate()) +
           "@brightwater.example>\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
}

QVariantMap emailRowWhere(const demo::OfficeLayout &layout, const QString &where, const QVariantList &binds)
{
    Result<Database> db = Database::open(layout.emailFile());
    EXPECT_TRUE(db);
    if (!db)
        return {};
    Result<QList<QVariantMap>> rows = db.value().query(QStringLiteral("SELECT * FROM Email WHERE ") + where, binds);
    EXPECT_TRUE(rows) << rows.errorText().toStdString();
    EXPECT_EQ(rows ? rows.value().size() : 0, 1) << where.toStdString();
    return rows && rows.value().size() == 1 ? rows.value().first() : QVariantMap();
}

// The files under a folder, found without following links.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

TEST_F(AgentBinary, TheMailboxLockOfARunThatDiedNeverBlocksTheNext)
{
    const QString lockPath = m_layout.serverFolder + QStringLiteral("Doc_HoldingArea/ZymAgent_MB01.lock");
    // A run killed between making its lock file and writing its owner left it empty; another
    // left the number of a process that is gone.
    for (const QByteArray &left : {QByteArray(), QByteArray("2147483646\nother-host\n")}) {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(left);
        lock.close();
        EXPECT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
        EXPECT_FALSE(QFile::exists(lockPath));
    }
    // A run that is alive keeps the next one out.
    AgentRunLock held(lockPath);
    ASSERT_EQ(held.tryLock(), AgentRunLock::Outcome::Locked);
    EXPECT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 4) << m_stderr.toStdString();
    EXPECT_TRUE(logHasStart(QStringLiteral("Another run of the agent is working on mailbox 1 (process ")))
        << logTexts().join(QLatin1Char('\n')).toStdString();
    held.unlock();
    EXPECT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
}

// A scheduled run that comes while another works on the mailbox: the working run's log stays as it
// is, the refused run adds one line that says so, and tells its starter on the error output.
TEST_F(AgentBinary, ARunRefusedForABusyMailboxLeavesTheWorkingRunsLogWhole)
{
    const QString line = QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=1");
    ASSERT_EQ(run({line}), 0) << m_stderr.toStdString();
    const QString logFile = m_layout.logFolder + QStringLiteral("agent/Log2.txt");
    QFile before(logFile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray working = before.readAll();
    before.close();
    ASSERT_TRUE(working.contains("Finished Import..")) << working.toStdString();

    AgentRunLock held(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea/ZymAgent_MB01.lock"));
    ASSERT_EQ(held.tryLock(), AgentRunLock::Outcome::Locked);
    EXPECT_EQ(run({line}), 4) << m_stderr.toStdString();
    QFile after(logFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    const QByteArray now = after.readAll();
    ASSERT_TRUE(now.startsWith(working)) << now.toStdString();
    const QList<QByteArray> added = now.mid(working.size()).trimmed().split('\n');
    ASSERT_EQ(added.size(), 1) << now.mid(working.size()).toStdString();
    EXPECT_TRUE(added.first().contains("Another run of the agent is working on mailbox 1")) << added.first().toStdString();
    EXPECT_EQ(m_stderr.count(QStringLiteral("Another run of the agent is working on mailbox 1")), 1) << m_stderr.toStdString();
    EXPECT_EQ(m_stdout, QString());

    // Once the mailbox is free the next run starts its own log, and with nothing new says nothing.
    held.unlock();
    EXPECT_EQ(run({line}), 0) << m_stderr.toStdString();
    EXPECT_FALSE(logHasStart(QStringLiteral("Another run of the agent"))) << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logTexts().contains(QStringLiteral("Finished Import.."))) << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_stdout, QString());
    EXPECT_EQ(m_stderr, QString());
}

TEST_F(AgentBinary, ControlCharactersInASubjectOrACompanyNameStillGiveAFiledName)
{
    {
        Result<Database> main = Database::open(m_layout.mainFile());
        ASSERT_TRUE(main);
        ASSERT_TRUE(main.value().execute(QStringLiteral("UPDATE Company SET CompanyName = ? WHERE CompanyName LIKE 'Brightwater%'"),
                                         {QString::fromUtf8("Bright\x1b\u0085water")}));
    }
    const QString inbox = demoStore(m_layout) + QStringLiteral("/Inbox");
    putMessage(inbox + QStringLiteral("/cur"), QStringLiteral("1800000000.M1P1.hostile:2,S"),
               fromPriya("=?utf-8?Q?Invoice=1B[31m_red=C2=85_now?=", "Pay now."));
    putMessage(inbox + QStringLiteral("/cur"), QStringLiteral("1800000001.M1P1.hostile:2,S"),
               fromPriya("Raw \x1b[1mbold\x7f", "Also pay."));
    // A right-to-left override (U+202E) would show "Invoice_exe.pdf" as "Invoice_fdp.exe", and
    // isolates (U+2066 to U+2069) turn their text around too.
    putMessage(inbox + QStringLiteral("/cur"), QStringLiteral("1800000004.M1P1.hostile:2,S"),
               fromPriya("=?utf-8?Q?Invoice_=E2=80=AAx=E2=80=AEexe=2Epdf=E2=81=A6y=E2=81=A9?=", "Open me."));
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    for (const char *id : {"1800000000.M1P1.hostile", "1800000001.M1P1.hostile", "1800000004.M1P1.hostile"}) {
        SCOPED_TRACE(id);
        const QVariantMap row = emailRowWhere(m_layout, QStringLiteral("OutlookMsgUniqueID = ?"), {QLatin1String(id)});
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
        const QString name = row.value(QStringLiteral("EmailDocFileName")).toString();
        EXPECT_TRUE(isPlainFileName(name)) << name.toStdString();
        for (const QChar c : name) {
            const char16_t code = c.unicode();
            EXPECT_FALSE((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) << name.toStdString();
        }
        EXPECT_TRUE(name.contains(QStringLiteral("bright__water"))) << name.toStdString();
        EXPECT_TRUE(QFileInfo(row.value(QStringLiteral("EmailDocPath")).toString() + name).isFile()) << name.toStdString();
    }
}

TEST_F(AgentBinary, TwoMessagesWhoseNamesCleanAlikeKeepAHoldingFileEach)
{
    const QString cur = demoStore(m_layout) + QStringLiteral("/Inbox/cur");
    putMessage(cur, QStringLiteral("1800000002.M1P1.x\\y:2,S"), fromPriya("First of two", "one"));
    putMessage(cur, QStringLiteral("1800000002.M1P1.x_y:2,S"), fromPriya("Second of two", "two"));
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    QSet<QString> paths;
    for (const auto &[id, subject] : {std::pair{"1800000002.M1P1.x\\y", "First of two"}, std::pair{"1800000002.M1P1.x_y", "Second of two"}}) {
        SCOPED_TRACE(id);
        const QVariantMap row = emailRowWhere(m_layout, QStringLiteral("OutlookMsgUniqueID = ?"), {QLatin1String(id)});
        const QString path = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
        paths.insert(path);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(file.readAll().contains(subject)) << path.toStdString();
    }
    EXPECT_EQ(paths.size(), 2);
}

TEST_F(AgentBinary, LinksInTheMailStoreAreNeitherImportedNorSearched)
{
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const QString store = demoStore(m_layout);
    // A private file elsewhere, linked in as a message, and two folders that lead back to the top.
    const QString secret = m_tmp.path() + QStringLiteral("/private.txt");
    putMessage(m_tmp.path(), QStringLiteral("private.txt"), fromPriya("Salaries", "TOPSECRET figures"));
    ASSERT_TRUE(QFile::link(secret, store + QStringLiteral("/Inbox/cur/1800000003.M1P1.linked:2,S")));
    ASSERT_TRUE(QFile::link(store, store + QStringLiteral("/Inbox/Loop")));
    ASSERT_TRUE(QFile::link(store, store + QStringLiteral("/Sent Items/Back")));
    // An e-mail whose message is gone sends the filing to search the whole store for it.
    const QVariantMap ready = emailRowWhere(m_layout, QStringLiteral("FiledStatusID = 1 ORDER BY EmailID LIMIT 1"), {});
    const QString gone = ready.value(QStringLiteral("OutlookMsgUniqueID")).toString();
    ASSERT_FALSE(gone.isEmpty());
    for (const QString &path : filesUnder(store + QStringLiteral("/Inbox"))) {
        if (QFileInfo(path).fileName().startsWith(gone)) {
            ASSERT_TRUE(QFile::remove(path));
        }
    }

    const int exit = run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")});
    ASSERT_NE(exit, -1) << "the run did not end";
    EXPECT_TRUE(logHasStart(QStringLiteral("The mail store holds a link as a message, ") + store +
                            QStringLiteral("/Inbox/cur/1800000003.M1P1.linked:2,S")))
        << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(logHasStart(QStringLiteral("The mail store holds a link as a folder, ") + store + QStringLiteral("/Inbox/Loop")))
        << logTexts().join(QLatin1Char('\n')).toStdString();
    Result<Database> db = Database::open(m_layout.emailFile());
    ASSERT_TRUE(db);
    EXPECT_EQ(db.value().queryValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE BodyText LIKE '%TOPSECRET%' "
                                                   "OR OutlookMsgUniqueID LIKE '%linked%'"))
                  .value()
                  .toInt(),
              0);
    for (const QString &path : filesUnder(m_layout.documentsFolder) + filesUnder(m_layout.serverFolder)) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("TOPSECRET")) << path.toStdString();
    }
}

TEST_F(AgentBinary, TheFiledFlagSetsTheSizesInTheMessageName)
{
    const QByteArray text = fromPriya("Sized by the server", "Body");
    const QString base = QStringLiteral("1800000004.M1P1.sized");
    putMessage(demoStore(m_layout) + QStringLiteral("/Inbox/cur"),
               base + QStringLiteral(",S=%1,W=%2:2,S").arg(text.size()).arg(text.size()), text);
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    EXPECT_EQ(emailRowWhere(m_layout, QStringLiteral("OutlookMsgUniqueID = ?"), {base}).value(QStringLiteral("FiledStatusID")).toInt(), 2);
    QStringList found;
    for (const QString &path : filesUnder(demoStore(m_layout))) {
        if (QFileInfo(path).fileName().startsWith(base))
            found << path;
    }
    ASSERT_EQ(found.size(), 1) << found.join(QLatin1Char(' ')).toStdString();
    QFile filed(found.first());
    ASSERT_TRUE(filed.open(QIODevice::ReadOnly));
    const QByteArray now = filed.readAll();
    EXPECT_TRUE(now.contains("X-Message-Flag: FILED"));
    EXPECT_TRUE(QFileInfo(found.first()).fileName().startsWith(base + QStringLiteral(",S=%1,W=").arg(now.size())))
        << found.first().toStdString();
}

TEST_F(AgentBinary, ALargeMessageIsSavedWithoutBeingHeldInMemoryAndItsBodyIsBounded)
{
    // A long text body and a large attachment, written a piece at a time: this process must stay
    // small too, since a child starts with its parent's resident size.
    const QString id = QStringLiteral("1800000005.M1P1.large");
    QFile message(demoStore(m_layout) + QStringLiteral("/Inbox/new/") + id); // unread: imported, not filed
    ASSERT_TRUE(message.open(QIODevice::WriteOnly));
    QByteArray head = fromPriya("Large", "");
    head.replace("Content-Type: text/plain; charset=utf-8\r\n\r\n\r\n",
                 "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n");
    message.write(head);
    for (int line = 0; line < 40000; ++line)
        message.write("A line of a very long body text, repeated for a long time.\r\n");
    message.write("\r\n--b1\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\nContent-Disposition: attachment; "
                  "filename=\"data.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n");
    QCryptographicHash sent(QCryptographicHash::Sha256);
    qint64 attachmentSize = 0;
    QByteArray piece(57 * 1024, Qt::Uninitialized);
    for (int n = 0; n < 1000; ++n) {
        for (qsizetype i = 0; i < piece.size(); ++i)
            piece[i] = static_cast<char>((attachmentSize + i) * 7919 % 251);
        sent.addData(piece);
        attachmentSize += piece.size();
        const QByteArray encoded = piece.toBase64();
        for (qsizetype i = 0; i < encoded.size(); i += 76)
            message.write(encoded.mid(i, 76) + "\r\n");
    }
    message.write("--b1--\r\n");
    message.close();
    const qint64 messageSize = message.size();

    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    rusage usage {};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    ASSERT_GT(usage.ru_maxrss, 0);
    EXPECT_LT(qint64(usage.ru_maxrss) * 1024, messageSize) << "largest resident size " << usage.ru_maxrss << " KB";

    const QVariantMap row = emailRowWhere(m_layout, QStringLiteral("OutlookMsgUniqueID = ?"), {id});
    EXPECT_EQ(row.value(QStringLiteral("BodyText")).toString().size(), 100000);
    const QString holding = row.value(QStringLiteral("EmailDocPath")).toString();
    EXPECT_EQ(QFileInfo(holding + row.value(QStringLiteral("EmailDocFileName")).toString()).size(), messageSize);
    Result<Database> db = Database::open(m_layout.emailFile());
    ASSERT_TRUE(db);
    const QString saved = db.value()
                              .queryValue(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ?"),
                                          {row.value(QStringLiteral("EmailID"))})
                              .value()
                              .toString();
    QFile file(holding + saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << saved.toStdString();
    EXPECT_EQ(file.size(), attachmentSize);
    QCryptographicHash kept(QCryptographicHash::Sha256);
    ASSERT_TRUE(kept.addData(&file));
    EXPECT_EQ(kept.result(), sent.result());
}

TEST_F(AgentBinary, AFailedStartSaysWhyAndTheNextRunKeepsItsLog)
{
    const QString main = m_layout.mainFile();
    ASSERT_TRUE(QFile::rename(main, main + QStringLiteral(".kept")));
    {
        QFile broken(main);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(4096, 'x'));
    }
    const int exit = run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")});
    EXPECT_NE(exit, 0);
    EXPECT_NE(exit, -1);
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("The run ended with errors (exit status %1)").arg(exit))) << m_stderr.toStdString();
    ASSERT_FALSE(logTexts().isEmpty());
    EXPECT_TRUE(logTexts().last().startsWith(QStringLiteral("The run ended with errors (exit status %1): ").arg(exit)))
        << logTexts().join(QLatin1Char('\n')).toStdString();
    const QStringList failedLog = logTexts();

    ASSERT_TRUE(QFile::remove(main));
    ASSERT_TRUE(QFile::rename(main + QStringLiteral(".kept"), main));
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    EXPECT_FALSE(logTexts().contains(failedLog.last()));
    // The failed run's log lies beside the new one under its archive name.
    const QStringList archives = QDir(m_layout.logFolder + QStringLiteral("agent")).entryList({QStringLiteral("Log2?*.txt")}, QDir::Files);
    ASSERT_EQ(archives.size(), 1) << archives.join(QLatin1Char(' ')).toStdString();
    QFile archive(m_layout.logFolder + QStringLiteral("agent/") + archives.first());
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(archive.readAll()).contains(failedLog.last()));
}

// The demo office's own settings name no hold or personal folder, and here no junk folder either.
// Junk and personal mail then leave the database and stay in the Inbox; internal mail is filed and
// moved to "Internal".
TEST_F(AgentBinary, JunkPersonalAndInternalMailOnTheDemoOfficesSettings)
{
    {
        Result<Database> main = Database::open(m_layout.mainFile());
        ASSERT_TRUE(main.value().execute(QStringLiteral("DELETE FROM Param WHERE ParamName = 'OutlookFolder_Inbox_Junk'")));
    }
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const QList<qint64> waiting = emailIds(QStringLiteral("InboundYN = 1 AND FiledStatusID <> 2"));
    ASSERT_GE(waiting.size(), 3);
    const qint64 junk = waiting.at(0);
    const qint64 personal = waiting.at(1);
    const qint64 internal = waiting.at(2);
    emailExec(QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, DiscardYN = 1 WHERE EmailID = ?"), {junk});
    emailExec(QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, PersonalYN = 1 WHERE EmailID = ?"), {personal});
    emailExec(QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, InternalYN = 1, CompanyID_TEMP = ? "
                             "WHERE EmailID = ?"),
              {companyId(QStringLiteral("Kestrel Structural Engineers")), internal});
    const QVariantMap junkRow = emailRow(junk);
    const QVariantMap personalRow = emailRow(personal);
    const QVariantMap internalRow = emailRow(internal);
    for (const QVariantMap *row : {&personalRow, &internalRow})
        markRead(row->value(QStringLiteral("OutlookMsgUniqueID")).toString());

    ASSERT_EQ(run({QStringLiteral("AUTO_FILEALL_FilingNeeded_MAILBOXID=1")}), 0) << m_stderr.toStdString();

    for (const QVariantMap *row : {&junkRow, &personalRow}) {
        SCOPED_TRACE(row->value(QStringLiteral("EmailSubject")).toString().toStdString());
        EXPECT_TRUE(emailRow(row->value(QStringLiteral("EmailID")).toLongLong()).isEmpty());
        EXPECT_FALSE(QFile::exists(row->value(QStringLiteral("EmailDocPath")).toString() +
                                   row->value(QStringLiteral("EmailDocFileName")).toString()));
        EXPECT_EQ(messageFolder(row->value(QStringLiteral("OutlookMsgUniqueID")).toString()), QStringLiteral("Inbox"));
    }
    const QVariantMap filed = emailRow(internal);
    EXPECT_EQ(filed.value(QStringLiteral("FiledStatusID")).toInt(), 2) << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(messageFolder(internalRow.value(QStringLiteral("OutlookMsgUniqueID")).toString()), QStringLiteral("Internal"));
    const QString filedFile = filed.value(QStringLiteral("EmailDocPath")).toString() + filed.value(QStringLiteral("EmailDocFileName")).toString();
    EXPECT_TRUE(filedFile.startsWith(m_layout.documentsFolder + QStringLiteral("Companies/Kestrel Structural/"))) << filedFile.toStdString();
    EXPECT_TRUE(QFile::exists(filedFile));
    EXPECT_FALSE(logTexts().join(QLatin1Char('\n')).contains(QStringLiteral("No source folder")));
}

// Thirty e-mails that cannot be filed, with the lowest ids, ahead of the demo mailbox: the run still
// files every e-mail that is ready and read, and ends without an error.
TEST_F(AgentBinary, ThirtyUnfileableEmailsDoNotStopTheFilingOfTheOthers)
{
    const QString elsewhere = m_tmp.path() + QStringLiteral("/elsewhere/");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString sent = QDateTime::currentDateTime().addDays(-1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const qint64 company = companyId(QStringLiteral("Northgate Developments Ltd"));
    for (int i = 1; i <= 30; ++i) {
        const QString name = QStringLiteral("unfileable-%1.eml").arg(i);
        QString folder = m_tmp.path() + QStringLiteral("/nowhere/");
        if (i % 3 == 1) {
            folder = elsewhere;
            QFile file(folder + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        emailExec(QStringLiteral("INSERT INTO Email (MailboxID, OutlookMsgUniqueID, EmailSentDateTime, InOutID, InboundYN, "
                                 "EmailSubject, EmailSubjectForFilename, CompanyID_TEMP, FiledStatusID, ReadyToFileYN, "
                                 "DuplicateYN, OriginatedInActionLogYN, VeltoGUID, EmailDocPath, EmailDocFileName) "
                                 "VALUES (1, ?, ?, 1, 1, ?, ?, ?, 1, 1, ?, ?, 'none', ?, ?)"),
                  {QStringLiteral("unfileable-%1").arg(i), sent, QStringLiteral("Unfileable %1").arg(i),
                   QStringLiteral("Unfileable %1").arg(i), company, i % 3 == 0 ? 1 : 0, i % 3 == 2 ? 1 : 0, folder, name});
    }

    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}), 0) << logTexts().join(QLatin1Char('\n')).toStdString();

    const QString log = logTexts().join(QLatin1Char('\n'));
    EXPECT_FALSE(log.contains(QStringLiteral("Run stopping"))) << log.toStdString();
    for (qint64 id = 1; id <= 30; ++id) {
        const QVariantMap row = emailRow(id);
        EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 1) << id;
        EXPECT_FALSE(row.value(QStringLiteral("FilingNote")).toString().isEmpty()) << id;
        EXPECT_EQ(logTexts().filter(QStringLiteral("Filing Cancelled for Unfileable %1!").arg(id)).size(), 1) << id;
    }
    // Of the imported e-mails, those ready and read are all filed; what is left ready waits to be read.
    EXPECT_FALSE(emailIds(QStringLiteral("EmailID > 30 AND FiledStatusID = 2")).isEmpty()) << log.toStdString();
    for (const qint64 id : emailIds(QStringLiteral("EmailID > 30 AND FiledStatusID = 1 AND ReadyToFileYN = 1"))) {
        const QString unique = emailRow(id).value(QStringLiteral("OutlookMsgUniqueID")).toString();
        EXPECT_FALSE(isRead(unique)) << id << " " << log.toStdString();
    }
}

// A filed e-mail allocated to another company and set ready again ends in that company's folder:
// one file, and the row pointing at it.
TEST_F(AgentBinary, AReallocatedEmailEndsInItsNewCompanysFolder)
{
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const qint64 millbrook = companyId(QStringLiteral("Millbrook Timber Supplies"));
    const QList<qint64> filed = emailIds(QStringLiteral("FiledStatusID = 2 AND InboundYN = 1 AND CompanyID_TEMP <> %1").arg(millbrook));
    ASSERT_FALSE(filed.isEmpty()) << logTexts().join(QLatin1Char('\n')).toStdString();
    const qint64 emailId = filed.first();
    const QVariantMap before = emailRow(emailId);
    const QString oldFile = before.value(QStringLiteral("EmailDocPath")).toString() + before.value(QStringLiteral("EmailDocFileName")).toString();
    ASSERT_TRUE(QFile::exists(oldFile));
    const QString newFolder = m_layout.documentsFolder + QStringLiteral("Companies/Millbrook Timber/Mail/Inbox/");
    const qsizetype filesBefore = QDir(newFolder).entryList(QDir::Files).size();
    emailExec(QStringLiteral("UPDATE Email SET FiledStatusID = 1, ReadyToFileYN = 1, CompanyID_TEMP = ?, CompanyContactID = NULL, "
                             "JobID = NULL WHERE EmailID = ?"),
              {millbrook, emailId});

    ASSERT_EQ(run({QStringLiteral("AUTO_FILEALL_FilingNeeded_MAILBOXID=1")}), 0) << logTexts().join(QLatin1Char('\n')).toStdString();

    const QVariantMap after = emailRow(emailId);
    EXPECT_EQ(after.value(QStringLiteral("FiledStatusID")).toInt(), 2) << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(after.value(QStringLiteral("EmailDocPath")).toString(), newFolder);
    EXPECT_TRUE(QFile::exists(newFolder + after.value(QStringLiteral("EmailDocFileName")).toString()));
    EXPECT_FALSE(QFile::exists(oldFile));
    EXPECT_EQ(QDir(newFolder).entryList(QDir::Files).size(), filesBefore + 1);
}

// A second import meets the message of an e-mail the office has filed and, as filing moves the mail
// in the store, offers the e-mail for filing again: a change of its row that reads the table first.
// Another program (the sqlite3 shell) holds the e-mail file's write lock: let go while the agent
// waits for it, the change is written and nothing is said; held for the whole run, the run says the
// file was locked, and the e-mail stays filed.
TEST_F(AgentBinary, AChangeThatReadsFirstWaitsForAnotherProgramWritingTheEmailFile)
{
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const QList<qint64> imported = emailIds(QStringLiteral("InboundYN <> 0"));
    ASSERT_FALSE(imported.isEmpty());
    const qint64 email = imported.first();
    {
        Result<Database> main = Database::open(m_layout.mainFile());
        ASSERT_TRUE(main);
        ASSERT_TRUE(main.value().execute(QStringLiteral("DELETE FROM Param WHERE ParamName = 'FileToOutlookYN'")));
        ASSERT_TRUE(main.value().execute(
            QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES ('FileToOutlookYN', '-1')")));
    }
    struct Case {
        const char *name;
        bool letGoWhileTheAgentWaits;
    };
    for (const Case c : {Case{"let go while the agent waits", true}, Case{"held for the whole run", false}}) {
        SCOPED_TRACE(c.name);
        // Filed, and the mark of the last import lost, so that the walk meets its message again.
        emailExec(QStringLiteral("UPDATE Email SET FiledStatusID = 2 WHERE EmailID = ?"), {email});
        emailExec(QStringLiteral("UPDATE zmtMailbox SET LastImportedMsgEntryID_Inbox = NULL, "
                                 "LastImportedMsgEntryID_SentItems = NULL"));
        WriteLockHolder other(m_layout.emailFile());
        ASSERT_TRUE(other.holding());
        std::optional<LetGoOnceWaiting> letGo;
        if (c.letGoWhileTheAgentWaits)
            m_whileRunning = [&](pid_t agent) { letGo.emplace(other, agent, agent); };
        const int exit = run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")});
        const bool sawTheWait = letGo && letGo->stop();
        m_whileRunning = nullptr;
        (void)other.release();
        const int status = emailRow(email).value(QStringLiteral("FiledStatusID")).toInt();
        if (c.letGoWhileTheAgentWaits) {
            EXPECT_EQ(exit, 0) << m_stderr.toStdString();
            EXPECT_TRUE(sawTheWait);
            EXPECT_FALSE(m_stderr.contains(QStringLiteral("locked"))) << m_stderr.toStdString();
            EXPECT_EQ(status, 1);
        } else {
            EXPECT_TRUE(m_stderr.contains(QStringLiteral("Another user or program (a filer, the agent) kept ") +
                                          m_layout.emailFile()))
                << m_stderr.toStdString();
            EXPECT_EQ(status, 2);
        }
    }
}

// The work database cut to nothing (a full disk, a copy that died) is replaced from its template
// and the import goes on; the run says so. Overwritten, with its template gone too, the run fails
// and says why, rather than import nothing and end as if all were well.
TEST_F(AgentBinary, ADamagedWorkDatabaseIsReplacedFromItsTemplateOrTheRunFails)
{
    const QString work = m_layout.agentFolder + defaultFileName(DatabaseKind::Work);
    const QString templ = m_layout.serverFolder + defaultFileName(DatabaseKind::Work);
    const QString said = QStringLiteral("The work database ") + work + QStringLiteral(" cannot be used (");
    ASSERT_TRUE(QFile::resize(work, 0));
    EXPECT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    EXPECT_TRUE(m_stdout.contains(QStringLiteral("12 messages imported"))) << m_stdout.toStdString();
    EXPECT_TRUE(m_stdout.contains(said + QStringLiteral("it is empty)"))) << m_stdout.toStdString();
    EXPECT_TRUE(logHasStart(said)) << logTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(emailIds(QStringLiteral("1 = 1")).size(), 12);

    {
        QFile file(work);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(16384, '\x7f'));
    }
    ASSERT_TRUE(QFile::remove(templ));
    const QString subject = QStringLiteral("Arrived after the damage");
    putMessage(demoStore(m_layout) + QStringLiteral("/Inbox/cur"), QStringLiteral("1800000009.M1P1.late:2,S"),
               fromPriya(subject.toUtf8(), "New mail."));
    EXPECT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 1) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(said)) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("file is not a database"))) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains(QStringLiteral("cannot be replaced from its template ") + templ)) << m_stderr.toStdString();
    EXPECT_FALSE(m_stdout.contains(QStringLiteral("messages imported"))) << m_stdout.toStdString();
}

// An e-mail file the filer has not upgraded yet, and a work file made before, lack the fields where
// the import records what an e-mail's holding files hold: the agent's run adds them, the import
// records every message file and attachment it writes, and filing takes them on that record.
TEST_F(AgentBinary, TheAgentRecordsWhatHoldingFilesHoldOnAFileTheFilerHasNotUpgraded)
{
    const QString work = m_layout.agentFolder + defaultFileName(DatabaseKind::Work);
    for (const auto &[file, fields] : {std::pair{m_layout.emailFile(), std::span<const TableField>(kEmailContentFields)},
                                       std::pair{work, std::span<const TableField>(kStagedContentFields)}}) {
        Result<Database> db = Database::open(file);
        ASSERT_TRUE(db) << db.errorText().toStdString();
        for (const TableField &f : fields) {
            const Result<qint64> dropped =
                db.value().execute(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(f.table), QLatin1String(f.field)));
            ASSERT_TRUE(dropped) << dropped.errorText().toStdString();
            ASSERT_FALSE(db.value().hasColumn(QStringLiteral("main"), QLatin1String(f.table), QLatin1String(f.field)));
        }
    }

    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    for (const auto &[file, fields] : {std::pair{m_layout.emailFile(), std::span<const TableField>(kEmailContentFields)},
                                       std::pair{work, std::span<const TableField>(kStagedContentFields)}}) {
        Result<Database> db = Database::open(file);
        ASSERT_TRUE(db);
        for (const TableField &f : fields)
            EXPECT_TRUE(db.value().hasColumn(QStringLiteral("main"), QLatin1String(f.table), QLatin1String(f.field))) << f.field;
    }
    const QList<QVariantMap> emails = emailDb().query(QStringLiteral("SELECT * FROM Email")).value();
    ASSERT_EQ(emails.size(), 12);
    int filed = 0;
    for (const QVariantMap &row : emails) {
        const QString path = row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = contentOf(path);
        ASSERT_FALSE(bytes.isEmpty());
        EXPECT_EQ(row.value(QStringLiteral("EmailDocSHA256")).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        EXPECT_EQ(row.value(QStringLiteral("EmailDocSize")).toLongLong(), bytes.size());
        filed += row.value(QStringLiteral("FiledStatusID")).toInt() == 2 ? 1 : 0;
    }
    EXPECT_GT(filed, 0);
    const QList<QVariantMap> attachments = emailDb().query(QStringLiteral("SELECT * FROM EmailFile")).value();
    ASSERT_FALSE(attachments.isEmpty());
    for (const QVariantMap &row : attachments) {
        const QString name = row.value(QStringLiteral("FileName")).toString();
        SCOPED_TRACE(name.toStdString());
        QStringList found;
        for (const QString &path : filesUnder(m_layout.root))
            if (QFileInfo(path).fileName() == name)
                found << path;
        ASSERT_EQ(found.size(), 1);
        const QByteArray bytes = contentOf(found.first());
        EXPECT_EQ(row.value(QStringLiteral("FileSHA256")).toString(),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
        EXPECT_EQ(row.value(QStringLiteral("FileSize")).toLongLong(), bytes.size());
    }
}

// An e-mail data file that cannot be read is reported as that, with its path, and not as a mailbox
// that is not there, whichever way the run finds its mailbox.
TEST_F(AgentBinary, AnEmailDataFileThatCannotBeReadIsReportedWithItsPath)
{
    const QString email = m_layout.emailFile();
    const QString kept = m_tmp.path() + QStringLiteral("/kept.db");
    ASSERT_TRUE(QFile::copy(email, kept));
    const auto overwrite = [&email](qint64 at, qint64 length) {
        QFile file(email);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(at));
        file.write(QByteArray(length, '\x6b'));
    };
    const std::pair<const char *, std::function<void()>> damages[] = {
        {"overwritten", [&] { overwrite(0, 65536); }},
        {"emptied", [&] { ASSERT_TRUE(QFile::resize(email, 0)); }},
        {"its pages scrambled", [&] { overwrite(4096, QFileInfo(email).size() - 4096); }},
    };
    for (const auto &[damage, apply] : damages) {
        for (const char *line : {"AUTO_IMPORT_MAILBOXID=1", "AUTO_IMPORT"}) {
            SCOPED_TRACE(std::string(damage) + " " + line);
            QFile::remove(email);
            ASSERT_TRUE(QFile::copy(kept, email));
            apply();
            EXPECT_EQ(run({QLatin1String(line)}), 1) << m_stderr.toStdString();
            EXPECT_TRUE(m_stderr.contains(QStringLiteral("The e-mail data file ") + email + QStringLiteral(" cannot be read: ")))
                << m_stderr.toStdString();
            EXPECT_FALSE(m_stderr.contains(QStringLiteral("No mailbox found"))) << m_stderr.toStdString();
            EXPECT_FALSE(m_stderr.contains(QStringLiteral("No MailboxID found"))) << m_stderr.toStdString();
        }
    }
}

// A settings file with an absurd line or a flood of sections is refused, with a message that names
// it, once; the run reads it as it would a missing file (here: no data files, so it ends).
TEST_F(AgentBinary, ASettingsFileWithAnAbsurdLineOrSectionCountIsRefusedNamingIt)
{
    const QString ini = m_layout.agentFolder + QStringLiteral("ZymAgent.Ini");
    QFile original(ini);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray settings = original.readAll();
    original.close();
    QByteArray flood;
    for (int i = 0; i < 300000; ++i)
        flood += "[S" + QByteArray::number(i) + "]\n";
    const std::pair<QByteArray, QString> cases[] = {
        {settings + "; " + QByteArray(4 * 1024 * 1024, 'x') + "\n",
         QStringLiteral("is refused: line %1 is 4194306 characters long").arg(settings.count('\n') + 1)},
        {settings + flood, QStringLiteral("is refused: it has more than 10000 sections")},
    };
    for (const auto &[text, why] : cases) {
        SCOPED_TRACE(why.toStdString());
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        EXPECT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 3) << m_stderr.toStdString();
        const QString refused = QStringLiteral("The settings file \"") + ini + QStringLiteral("\" ") + why;
        EXPECT_EQ(m_stderr.count(refused), 1) << m_stderr.left(4000).toStdString();
    }
}

// The plans' folder of the demo office, in its holding area.
QString plansFolder(const demo::OfficeLayout &layout)
{
    return layout.serverFolder + QStringLiteral("Doc_HoldingArea/Filing/");
}

// Writes the plan of an e-mail as a run that stopped would have left it: moves of (EmailFileID,
// source, destination), the message file's (EmailFileID 0) first.
void plantPlan(const demo::OfficeLayout &layout, qint64 emailId, const QList<std::tuple<qint64, QString, QString>> &moves)
{
    QJsonArray list;
    for (const auto &[id, from, to] : moves)
        list.append(QJsonObject{{QStringLiteral("Source"), from}, {QStringLiteral("Destination"), to},
                                {QStringLiteral("EmailFileID"), id}});
    ASSERT_TRUE(QDir().mkpath(plansFolder(layout)));
    QFile file(plansFolder(layout) + QString::number(emailId) + QStringLiteral(".plan"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("EmailID"), emailId}, {QStringLiteral("Moves"), list}}).toJson());
}

// The e-mail imported from the message with that unique name: its id, its holding folder and its
// message file there.
std::tuple<qint64, QString, QString> heldEmail(const demo::OfficeLayout &layout, const QString &uniqueName)
{
    const QVariantMap row = emailRowWhere(layout, QStringLiteral("OutlookMsgUniqueID = ?"), {uniqueName});
    const QString holding = row.value(QStringLiteral("EmailDocPath")).toString();
    return {row.value(QStringLiteral("EmailID")).toLongLong(), holding, holding + row.value(QStringLiteral("EmailDocFileName")).toString()};
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Plans planted in the plans' folder that name a company's documents (a signed contract in the
// company's folder or beside its filed mail, a message saved there by hand) as where an e-mail's
// files went. Whether the e-mail is ready or no longer allocated, and whether its own files are
// missing or its holding area holds the documents' very bytes, the filing run leaves every
// document where it is with its bytes, never brings one into the holding area nor names one in the
// e-mail's rows, and says which plan it refused.
TEST_F(AgentBinary, PlantedPlansLeaveTheCompanysDocumentsWhereTheyAre)
{
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const qint64 millbrook = companyId(QStringLiteral("Millbrook Timber Supplies"));
    const QString company = millbrookFolder();
    const QString mail = company + QStringLiteral("Mail/Inbox/");
    struct Case {
        bool ready;
        bool ownFilesThere;
        bool contractBesideMail;
    };
    QList<Case> cases;
    for (const bool ready : {false, true})
        for (const bool ownFilesThere : {false, true})
            for (const bool beside : {false, true})
                cases << Case{ready, ownFilesThere, beside};
    // The e-mails made ready are inbound ones, filed into the company's mail folder; the others
    // may be of either direction.
    QList<qint64> readyIds = emailIds(QStringLiteral("FiledStatusID = 1 AND InboundYN = 1"));
    QList<qint64> otherIds = emailIds(QStringLiteral("FiledStatusID = 1"));
    ASSERT_GE(readyIds.size(), 4);
    readyIds = readyIds.mid(0, 4);
    otherIds.removeIf([&readyIds](qint64 id) { return readyIds.contains(id); });
    ASSERT_GE(otherIds.size(), 4);
    struct Planted {
        qint64 emailId;
        Case c;
        QString contract;
        QByteArray contractBytes;
        QString handSaved;
        QByteArray handSavedBytes;
        QString heldMessage;
        QString heldContract;
    };
    QList<Planted> planted;
    for (int i = 0; i < cases.size(); ++i) {
        const Case c = cases[i];
        const qint64 emailId = c.ready ? readyIds.takeFirst() : otherIds.takeFirst();
        const QVariantMap row = emailRow(emailId);
        const QString holding = row.value(QStringLiteral("EmailDocPath")).toString();
        const QString name = QStringLiteral("contract-%1.pdf").arg(i);
        Planted p{emailId, c, (c.contractBesideMail ? mail : company) + name, "the only signed copy " + QByteArray::number(i),
                  mail + QStringLiteral("saved by hand %1.eml").arg(i), "a message saved by hand " + QByteArray::number(i),
                  holding + row.value(QStringLiteral("EmailDocFileName")).toString(), holding + name};
        writeBytes(p.contract, p.contractBytes);
        writeBytes(p.handSaved, p.handSavedBytes);
        emailExec(QStringLiteral("INSERT INTO EmailFile (EmailID, FileName) VALUES (?, ?)"), {emailId, name});
        const qint64 attachment = emailDb().queryValue(QStringLiteral("SELECT MAX(EmailFileID) FROM EmailFile")).value().toLongLong();
        if (c.ownFilesThere) {
            // The e-mail's own files, its message file as the import recorded it, with the
            // documents' bytes.
            writeBytes(p.heldMessage, p.handSavedBytes);
            writeBytes(p.heldContract, p.contractBytes);
            emailExec(QStringLiteral("UPDATE Email SET EmailDocSHA256 = ?, EmailDocSize = ? WHERE EmailID = ?"),
                      {QString::fromLatin1(QCryptographicHash::hash(p.handSavedBytes, QCryptographicHash::Sha256).toHex()),
                       p.handSavedBytes.size(), emailId});
        } else {
            ASSERT_TRUE(QFile::remove(p.heldMessage));
        }
        if (c.ready)
            makeReady(emailId, millbrook);
        else
            makeUnallocated(emailId);
        ASSERT_TRUE(waitPastChangeOf(p.handSaved));
        plantPlan(m_layout, emailId, {{0, p.heldMessage, p.handSaved}, {attachment, p.heldContract, p.contract}});
        planted << p;
    }

    ASSERT_NE(run({QStringLiteral("AUTO_FILEALL_FilingNeeded_MAILBOXID=1")}), -1);

    const QString log = logTexts().join(QLatin1Char('\n'));
    for (const Planted &p : std::as_const(planted)) {
        SCOPED_TRACE(QStringLiteral("e-mail %1: %2, %3, contract %4")
                         .arg(p.emailId)
                         .arg(p.c.ready ? QStringLiteral("ready") : QStringLiteral("no longer allocated"),
                              p.c.ownFilesThere ? QStringLiteral("its files with the documents' bytes") : QStringLiteral("its files missing"),
                              p.c.contractBesideMail ? QStringLiteral("beside the mail") : QStringLiteral("in the company folder"))
                         .toStdString());
        EXPECT_EQ(contentOf(p.contract), p.contractBytes) << log.toStdString();
        EXPECT_EQ(contentOf(p.handSaved), p.handSavedBytes) << log.toStdString();
        const QVariantMap row = emailRow(p.emailId);
        const bool filed = row.value(QStringLiteral("FiledStatusID")).toInt() == 2;
        if (!p.c.ownFilesThere) {
            EXPECT_FALSE(QFile::exists(p.heldMessage));
            EXPECT_FALSE(QFile::exists(p.heldContract));
        }
        EXPECT_NE(row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString(),
                  p.handSaved);
        // A plan that would take a document is refused, said naming it, and set aside; one that
        // finds the e-mail's own files where they were moves none of them and goes.
        const QString plan = plansFolder(m_layout) + QString::number(p.emailId) + QStringLiteral(".plan");
        EXPECT_FALSE(QFile::exists(plan));
        if (!filed && !p.c.ownFilesThere) {
            EXPECT_TRUE(log.contains(plan)) << log.toStdString();
            EXPECT_EQ(QDir(plansFolder(m_layout)).entryList({QString::number(p.emailId) + QStringLiteral(".plan.refused-*")}).size(), 1);
        }
    }
}

// What a company's document owner does to it after a plan naming it was planted, as anyone who can
// write the file can, each of which gives the document a change time later than the plan's.
enum class DocumentChange { Chmod, Touch, SavedAgain };

void changeDocument(const QString &path, DocumentChange change)
{
    switch (change) {
    case DocumentChange::Chmod:
        ASSERT_TRUE(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner));
        return;
    case DocumentChange::Touch: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime));
        return;
    }
    case DocumentChange::SavedAgain: {
        // As editors save: a new file beside it, renamed over it.
        const QString saved = path + QStringLiteral(".saving");
        writeBytes(saved, contentOf(path) + " (saved again)");
        ASSERT_EQ(::rename(QFile::encodeName(saved).constData(), QFile::encodeName(path).constData()), 0);
        return;
    }
    }
}

// A plan planted in the holding area shaped like one a stopped run leaves (the message from the
// e-mail's holding file, the attachment from its holding folder under its row's name, each going
// beside the message's destination) whose attachment goes to a company's document, which its
// owner then changes (chmod, touch, saved again) after the plan. Whether the run would put the
// plan back, find the document's very bytes in the holding area, take a document saved by hand
// into the company's mail folder over as the e-mail's attachment, or is a run that only imports,
// the document stays where it is with its bytes, no row names it, and the holding area never
// receives it. The plan is refused once, by name, and set aside; where the document's bytes are in
// the e-mail's holding file it takes nothing, puts the message back and goes. The e-mail's
// attachment is one the import recorded, with bytes of its own.
TEST_F(AgentBinary, APlanTakesNoDocumentWhateverItsOwnerDidToItSince)
{
    enum class Mode { PutBack, SameBytes, TakeOver, ImportOnly };
    struct Case {
        std::string name;
        Mode mode;
        DocumentChange change;
    };
    QList<Case> cases;
    for (const auto &[change, changeName] : {std::pair{DocumentChange::Chmod, "chmod"}, std::pair{DocumentChange::Touch, "touch"},
                                             std::pair{DocumentChange::SavedAgain, "saved again"}}) {
        for (const auto &[mode, modeName] : {std::pair{Mode::PutBack, "put back"}, std::pair{Mode::SameBytes, "same bytes"},
                                             std::pair{Mode::TakeOver, "taken over"},
                                             std::pair{Mode::ImportOnly, "cleared by an import"}})
            cases << Case{std::string(modeName) + ", " + changeName, mode, change};
    }
    for (int i = 0; i < cases.size(); ++i)
        putMessage(demoStore(m_layout) + QStringLiteral("/Inbox/cur"), QStringLiteral("18000002%1.M1P1.owner:2,S").arg(i, 2, 10, QLatin1Char('0')),
                   fromPriya("Drawings " + QByteArray::number(i), "the drawings"));
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const qint64 millbrook = companyId(QStringLiteral("Millbrook Timber Supplies"));
    const QString company = millbrookFolder();
    const QString mail = company + QStringLiteral("Mail/Inbox/");
    struct Planted {
        Case c;
        qint64 emailId;
        QString document;
        QByteArray documentBytes;
    };
    QList<Planted> planted;
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const auto [emailId, holding, heldMessage] = heldEmail(m_layout, QStringLiteral("18000002%1.M1P1.owner").arg(i, 2, 10, QLatin1Char('0')));
        ASSERT_GT(emailId, 0);
        // The e-mail's attachment, recorded as the import records it.
        const QString attachmentName = QStringLiteral("drawings-%1.pdf").arg(i);
        const QByteArray attachmentBytes = "the drawings " + QByteArray::number(i);
        const QString heldAttachment = holding + attachmentName;
        ASSERT_FALSE(QFile::exists(heldAttachment));
        emailExec(QStringLiteral("INSERT INTO EmailFile (EmailID, FileName, FileSHA256, FileSize) VALUES (?, ?, ?, ?)"),
                  {emailId, attachmentName,
                   QString::fromLatin1(QCryptographicHash::hash(attachmentBytes, QCryptographicHash::Sha256).toHex()),
                   attachmentBytes.size()});
        const qint64 attachment = emailDb().queryValue(QStringLiteral("SELECT MAX(EmailFileID) FROM EmailFile")).value().toLongLong();
        // The document: a contract in the company's folder, where a plan put back; a document
        // saved by hand beside the company's mail, where the e-mail's filing would put files.
        const bool inMail = c.mode == Mode::TakeOver || c.mode == Mode::ImportOnly;
        Planted p{c, emailId, (inMail ? mail + QStringLiteral("signed-order-%1.pdf") : company + QStringLiteral("contract-%1.pdf")).arg(i),
                  "%PDF the only signed copy " + QByteArray::number(i)};
        writeBytes(p.document, p.documentBytes);
        if (c.mode == Mode::PutBack || c.mode == Mode::TakeOver)
            makeReady(emailId, millbrook);
        else
            makeUnallocated(emailId);
        const QString messageThere = QFileInfo(p.document).path() + QStringLiteral("/drawings-%1.eml").arg(i);
        plantPlan(m_layout, emailId, {{0, heldMessage, messageThere}, {attachment, heldAttachment, p.document}});
        ASSERT_TRUE(waitPastChangeOf(plansFolder(m_layout) + QString::number(emailId) + QStringLiteral(".plan")));
        // The message went beside the document after the plan, as the plan's own run moves it,
        // unless the e-mail is still to be filed.
        if (c.mode != Mode::TakeOver) {
            ASSERT_TRUE(QFile::rename(heldMessage, messageThere));
        }
        changeDocument(p.document, c.change);
        p.documentBytes = contentOf(p.document);
        if (c.mode == Mode::SameBytes)
            writeBytes(heldAttachment, p.documentBytes);
        planted << p;
    }

    ASSERT_NE(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), -1);
    const QString importLog = logTexts().join(QLatin1Char('\n'));
    ASSERT_NE(run({QStringLiteral("AUTO_FILEALL_FilingNeeded_MAILBOXID=1")}), -1);
    const QString fileLog = logTexts().join(QLatin1Char('\n'));
    const QString log = importLog + QLatin1Char('\n') + fileLog;

    QStringList held;
    for (const QString &path : filesUnder(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea/")))
        held << QString::fromLatin1(contentOf(path).toHex());
    for (const Planted &p : std::as_const(planted)) {
        SCOPED_TRACE(p.c.name);
        EXPECT_EQ(contentOf(p.document), p.documentBytes) << log.toStdString();
        const QString name = QFileInfo(p.document).fileName();
        EXPECT_EQ(emailDb()
                      .queryValue(QStringLiteral("SELECT (SELECT COUNT(*) FROM EmailFile WHERE FileName = ?) + "
                                                 "(SELECT COUNT(*) FROM Email WHERE EmailDocFileName = ?)"),
                                  {name, name})
                      .value()
                      .toLongLong(),
                  0);
        EXPECT_EQ(held.count(QString::fromLatin1(p.documentBytes.toHex())), p.c.mode == Mode::SameBytes ? 1 : 0);
        EXPECT_NE(emailRow(p.emailId).value(QStringLiteral("FiledStatusID")).toInt(), 2);
        // A plan that would take the document is refused once, naming it, and set aside; one that
        // finds the document's bytes in the e-mail's own holding file leaves both where they are
        // and puts the message back, and goes.
        const QString plan = plansFolder(m_layout) + QString::number(p.emailId) + QStringLiteral(".plan");
        EXPECT_FALSE(QFile::exists(plan));
        const qsizetype setAside =
            QDir(plansFolder(m_layout)).entryList({QString::number(p.emailId) + QStringLiteral(".plan.refused-*")}).size();
        EXPECT_EQ(setAside, p.c.mode == Mode::SameBytes ? 0 : 1);
        // Said by the run that refused it, and by no run after.
        const bool refusedOnImport = importLog.contains(plan + QStringLiteral(" names"));
        const bool refusedOnFiling = fileLog.contains(plan + QStringLiteral(" names"));
        if (p.c.mode == Mode::SameBytes) {
            EXPECT_FALSE(refusedOnImport || refusedOnFiling) << log.toStdString();
        } else {
            EXPECT_NE(refusedOnImport, refusedOnFiling) << log.toStdString();
        }
    }
}

// A company keeps a delivery note saved by hand beside its filed mail; a client e-mails the very
// same PDF, which the e-mail's own holding attachment holds (its bytes recorded by the import); a
// plan shaped like one a stopped run leaves names the company's copy as where the attachment went,
// and the message went beside it. Put back (the e-mail no longer allocated) or carried out (the
// e-mail ready for that company), the plan neither removes the company's copy nor takes it over:
// it stays where it was with its bytes and no row names it, and the e-mail keeps its own copy, in
// the holding area or filed beside its message under a name of its own.
TEST_F(AgentBinary, APlanNeitherRemovesNorTakesOverACompanysCopyOfTheSameBytes)
{
    enum class Mode { PutBack, CarriedOut };
    const struct {
        const char *name;
        Mode mode;
    } cases[] = {{"put back", Mode::PutBack}, {"carried out", Mode::CarriedOut}};
    for (int i = 0; i < 2; ++i)
        putMessage(demoStore(m_layout) + QStringLiteral("/Inbox/cur"), QStringLiteral("18000003%1.M1P1.note:2,S").arg(i),
                   fromPriya("Delivery " + QByteArray::number(i), "the delivery note"));
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const qint64 millbrook = companyId(QStringLiteral("Millbrook Timber Supplies"));
    const QString mail = millbrookFolder() + QStringLiteral("Mail/Inbox/");
    struct Planted {
        qint64 emailId;
        qint64 attachment;
        QString heldMessage;
        QByteArray messageBytes;
        QString heldAttachment;
        QString companysCopy;
        QString messageThere;
    };
    const QByteArray note = "%PDF-1.4 delivery note 4711, as the client sent it";
    QList<Planted> planted;
    for (int i = 0; i < 2; ++i) {
        const auto [emailId, holding, heldMessage] = heldEmail(m_layout, QStringLiteral("18000003%1.M1P1.note").arg(i));
        ASSERT_GT(emailId, 0);
        // The e-mail's own attachment, recorded as the import records it.
        const QString attachmentName = QStringLiteral("delivery-note-%1.pdf").arg(i);
        writeBytes(holding + attachmentName, note);
        emailExec(QStringLiteral("INSERT INTO EmailFile (EmailID, FileName, FileSHA256, FileSize) VALUES (?, ?, ?, ?)"),
                  {emailId, attachmentName, QString::fromLatin1(QCryptographicHash::hash(note, QCryptographicHash::Sha256).toHex()),
                   note.size()});
        const qint64 attachment = emailDb().queryValue(QStringLiteral("SELECT MAX(EmailFileID) FROM EmailFile")).value().toLongLong();
        Planted p{emailId, attachment, heldMessage, contentOf(heldMessage), holding + attachmentName,
                  mail + QStringLiteral("Delivery note %1.pdf").arg(i), mail + QStringLiteral("delivery-%1.eml").arg(i)};
        writeBytes(p.companysCopy, note);
        plantPlan(m_layout, emailId, {{0, p.heldMessage, p.messageThere}, {attachment, p.heldAttachment, p.companysCopy}});
        ASSERT_TRUE(QFile::rename(p.heldMessage, p.messageThere));
        if (cases[i].mode == Mode::PutBack)
            makeUnallocated(emailId);
        else
            makeReady(emailId, millbrook);
        planted << p;
    }

    ASSERT_NE(run({QStringLiteral("AUTO_FILEALL_FilingNeeded_MAILBOXID=1")}), -1);

    const QString log = logTexts().join(QLatin1Char('\n'));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(cases[i].name);
        const Planted &p = planted[i];
        EXPECT_EQ(contentOf(p.companysCopy), note) << log.toStdString();
        const QString companysName = QFileInfo(p.companysCopy).fileName();
        EXPECT_EQ(emailDb()
                      .queryValue(QStringLiteral("SELECT COUNT(*) FROM EmailFile WHERE FileName = ?"), {companysName})
                      .value()
                      .toLongLong(),
                  0);
        EXPECT_FALSE(QFile::exists(plansFolder(m_layout) + QString::number(p.emailId) + QStringLiteral(".plan"))) << log.toStdString();
        const QVariantMap row = emailRow(p.emailId);
        const QString ownName = emailDb()
                                    .queryValue(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailFileID = ?"), {p.attachment})
                                    .value()
                                    .toString();
        if (cases[i].mode == Mode::PutBack) {
            EXPECT_NE(row.value(QStringLiteral("FiledStatusID")).toInt(), 2);
            EXPECT_EQ(contentOf(p.heldAttachment), note);
            EXPECT_EQ(contentOf(p.heldMessage), p.messageBytes);
            EXPECT_FALSE(QFile::exists(p.messageThere));
        } else {
            EXPECT_EQ(row.value(QStringLiteral("FiledStatusID")).toInt(), 2) << log.toStdString();
            EXPECT_EQ(row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString(),
                      p.messageThere);
            EXPECT_NE(ownName, companysName);
            EXPECT_EQ(contentOf(mail + ownName), note);
            EXPECT_FALSE(QFile::exists(p.heldAttachment));
        }
    }
}

// Links in the shared folders lead no file in or out of the office: a link in the holding area
// to a folder elsewhere as the source of a plan (filing would bring the outside file in and
// delete it there), or as the place a filed message goes back to (it would leave the office), a
// link in a company's mail folder as a plan's destination (the message would go where the planter
// chose), and then the plans' folder itself replaced by a link (plans would be written there). Each
// plan is refused and set aside, and an e-mail whose files are where its rows name them is filed
// from there.
TEST_F(AgentBinary, LinksInTheSharedFoldersLeadNoFileInOrOutOfTheOffice)
{
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const qint64 millbrook = companyId(QStringLiteral("Millbrook Timber Supplies"));
    const QString mail = m_layout.documentsFolder + QStringLiteral("Companies/Millbrook Timber/Mail/Inbox/");
    const QString outside = m_tmp.path() + QStringLiteral("/outside/");
    const QList<qint64> open = emailIds(QStringLiteral("FiledStatusID = 1 AND InboundYN = 1"));
    ASSERT_GE(open.size(), 4);
    const QString holding = emailRow(open[0]).value(QStringLiteral("EmailDocPath")).toString();
    const auto ready = [&](qint64 emailId) { makeReady(emailId, millbrook); };
    const auto held = [&](qint64 emailId) {
        const QVariantMap row = emailRow(emailId);
        return row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("EmailDocFileName")).toString();
    };
    for (const char *folder : {"a", "b", "c"})
        ASSERT_TRUE(QDir().mkpath(outside + QLatin1String(folder)));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("a"), holding + QStringLiteral("lnk-a")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("b"), holding + QStringLiteral("lnk-b")));
    ASSERT_TRUE(QDir().mkpath(mail));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("c"), mail + QStringLiteral("lnk-c")));

    // An outside file brought in through the holding area's link.
    const QString secret = outside + QStringLiteral("a/private.eml");
    writeBytes(secret, "private");
    ready(open[0]);
    plantPlan(m_layout, open[0], {{0, holding + QStringLiteral("lnk-a/private.eml"), mail + QStringLiteral("private.eml")}});
    // A company's filed message sent back out through it.
    const QString filedThere = mail + QStringLiteral("filed there.eml");
    writeBytes(filedThere, "filed there");
    emailExec(QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0, CompanyID_TEMP = NULL, EmailDocPath = ?, "
                             "EmailDocFileName = 'filed there.eml' WHERE EmailID = ?"),
              {holding + QStringLiteral("lnk-b/"), open[1]});
    ASSERT_TRUE(waitPastChangeOf(filedThere));
    plantPlan(m_layout, open[1], {{0, holding + QStringLiteral("lnk-b/filed there.eml"), filedThere}});
    // The e-mail's message renamed into a folder the planter chose.
    ready(open[2]);
    const QString message = held(open[2]);
    plantPlan(m_layout, open[2], {{0, message, mail + QStringLiteral("lnk-c/taken.eml")}});
    const QStringList companyFiles = QDir(mail).entryList(QDir::Files, QDir::Name);
    const QByteArray firstMessage = contentOf(held(open[0]));
    const QByteArray thirdMessage = contentOf(message);

    // Each plan is refused, said and set aside; the two ready e-mails, whose files are where their
    // rows name them, are filed from there into the company's folder with their attachments, and
    // nothing else moves.
    ASSERT_NE(run({QStringLiteral("AUTO_FILEALL_FilingNeeded_MAILBOXID=1")}), -1);
    const QString log = logTexts().join(QLatin1Char('\n'));
    EXPECT_EQ(contentOf(secret), QByteArray("private")) << log.toStdString();
    EXPECT_EQ(contentOf(filedThere), QByteArray("filed there")) << log.toStdString();
    EXPECT_EQ(filesUnder(outside), QStringList{secret}) << log.toStdString();
    QStringList expected = companyFiles;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString plan = plansFolder(m_layout) + QString::number(open[i]) + QStringLiteral(".plan");
        EXPECT_TRUE(log.contains(plan)) << log.toStdString();
        EXPECT_FALSE(QFile::exists(plan));
        EXPECT_EQ(QDir(plansFolder(m_layout)).entryList({QString::number(open[i]) + QStringLiteral(".plan.refused-*")}).size(), 1);
        if (i == 1) {
            EXPECT_NE(emailRow(open[i]).value(QStringLiteral("FiledStatusID")).toInt(), 2);
            continue;
        }
        EXPECT_EQ(emailRow(open[i]).value(QStringLiteral("FiledStatusID")).toInt(), 2) << log.toStdString();
        const QString filed = held(open[i]);
        EXPECT_EQ(QFileInfo(filed).path() + QLatin1Char('/'), mail);
        EXPECT_EQ(contentOf(filed), i == 0 ? firstMessage : thirdMessage);
        expected << QFileInfo(filed).fileName();
        for (const QVariantMap &attachment :
             emailDb().query(QStringLiteral("SELECT FileName FROM EmailFile WHERE EmailID = ?"), {open[i]}).value())
            expected << attachment.value(QStringLiteral("FileName")).toString();
    }
    expected.sort();
    QStringList inMail = QDir(mail).entryList(QDir::Files, QDir::Name);
    inMail.sort();
    EXPECT_EQ(inMail, expected) << log.toStdString();

    // The plans' folder replaced by a link to a folder elsewhere: the next filing writes no plan
    // there, and the e-mail stays ready with its message where it was.
    ASSERT_TRUE(QDir(plansFolder(m_layout)).removeRecursively());
    const QString plansElsewhere = outside + QStringLiteral("plans");
    ASSERT_TRUE(QDir().mkpath(plansElsewhere));
    ASSERT_TRUE(QFile::link(plansElsewhere, QDir::cleanPath(plansFolder(m_layout))));
    ready(open[3]);
    const QString fourth = held(open[3]);
    ASSERT_NE(run({QStringLiteral("AUTO_FILEALL_FilingNeeded_MAILBOXID=1")}), -1);
    EXPECT_EQ(filesUnder(plansElsewhere), QStringList());
    EXPECT_TRUE(QFile::exists(fourth));
    EXPECT_EQ(emailRow(open[3]).value(QStringLiteral("FiledStatusID")).toInt(), 1);
    EXPECT_TRUE(logTexts().join(QLatin1Char('\n')).contains(QStringLiteral("is a link or a file, not a folder")))
        << logTexts().join(QLatin1Char('\n')).toStdString();
}

// A plan file of 100 GB (sparse: no disk used) in the plans' folder is refused by name, unread,
// and the run goes on to import the mailbox's new mail.
TEST_F(AgentBinary, AHugePlanFileIsReportedAndMailStillImports)
{
    ASSERT_EQ(run({QStringLiteral("AUTO_IMPORT_MAILBOXID=1")}), 0) << m_stderr.toStdString();
    const QList<qint64> open = emailIds(QStringLiteral("FiledStatusID = 1"));
    ASSERT_FALSE(open.isEmpty());
    ASSERT_TRUE(QDir().mkpath(plansFolder(m_layout)));
    const QString plan = plansFolder(m_layout) + QString::number(open.first()) + QStringLiteral(".plan");
    {
        QFile file(plan);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(100LL * 1024 * 1024 * 1024));
    }
    putMessage(demoStore(m_layout) + QStringLiteral("/Inbox/cur"), QStringLiteral("1800000009.M1P1.after:2,S"),
               fromPriya("Arrived after the plan", "still imported"));

    ASSERT_NE(run({QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=1")}), -1);
    const QString log = logTexts().join(QLatin1Char('\n'));
    EXPECT_TRUE(log.contains(plan + QStringLiteral(" is 107374182400 bytes long"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("bad_alloc"))) << log.toStdString();
    const QVariantMap row = emailRowWhere(m_layout, QStringLiteral("OutlookMsgUniqueID = ?"), {QStringLiteral("1800000009.M1P1.after")});
    EXPECT_EQ(row.value(QStringLiteral("EmailSubject")).toString(), QStringLiteral("Arrived after the plan")) << log.toStdString();
    // Kept whole for the administrator, under a name no run reads again.
    EXPECT_FALSE(QFile::exists(plan));
    const QStringList setAside = QDir(plansFolder(m_layout)).entryList({QFileInfo(plan).fileName() + QStringLiteral(".refused-*")});
    ASSERT_EQ(setAside.size(), 1);
    EXPECT_EQ(QFileInfo(plansFolder(m_layout) + setAside.first()).size(), 100LL * 1024 * 1024 * 1024);
}

} // namespace
} // namespace zym::test
