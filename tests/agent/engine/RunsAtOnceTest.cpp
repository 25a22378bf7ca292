// Tests of agent runs at once on a demo office with two mailboxes: a run of the other mailbox, of the same one after the lock file was taken away, or a kill, at each step of an import held there.
#include "common/LogWriter.h"
#include "demo/MailMessage.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/files/LockFile.h"
#include "platform/process/LoginName.h"
#include "tests/support/StoppedStart.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WriteLockHolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <ostream>
#include <vector>

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace zym::test {
namespace {

// The steps of an import (of mailbox 1) at which it is held, and what the run holds there.
enum class Step { BeforeTheStaging, BetweenTheStagingAndTheStore, DuringTheStore, DuringTheCleanUp };

struct StepCase {
    Step step;
    const char *name;
    // Whether the run holds the work database's staging tables there: another run's import waits.
    bool holdsTheTurn;
};

const StepCase kSteps[] = {
    {Step::BeforeTheStaging, "BeforeTheStaging", false},
    {Step::BetweenTheStagingAndTheStore, "BetweenTheStagingAndTheStore", true},
    {Step::DuringTheStore, "DuringTheStore", true},
    {Step::DuringTheCleanUp, "DuringTheCleanUp", true},
};

std::string stepName(const ::testing::TestParamInfo<StepCase> &info) { return info.param.name; }

void PrintTo(const StepCase &step, std::ostream *out) { *out << step.name; }

// The demo office with a second mailbox (its own user, Maildir and zmtMailbox row) and new mail
// with a drawing attached in both, the agent program in the program folder.
class RunsAtOnce : public ::testing::Test {
protected:
    static constexpr int kNewMessages = 30;

    void SetUp() override
    {
        const Result<QString> login = processLoginName();
        ASSERT_TRUE(login);
        const QString root = m_tmp.path() + QStringLiteral("/office");
        ASSERT_TRUE(demo::buildDemoOffice(root, login.value(), QDateTime::currentDateTime()).ok());
        m_layout = demo::OfficeLayout::under(root);
        m_agent = m_layout.agentFolder + QStringLiteral("ZymAgent");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_AGENT), m_agent));
        // A workstation that has run the agent before has its work database; a first run copies it
        // from the template and then waits for the copy to settle.
        const QString work = QStringLiteral("ZymTemp.db");
        ASSERT_TRUE(QFile::copy(m_layout.serverFolder + work, m_layout.agentFolder + work));
        m_stores = {{1, QStringLiteral("alex.morgan")}};
        addMailboxes(1);
        for (const auto &[mailbox, store] : m_stores.asKeyValueRange())
            deliver(mailbox, kNewMessages);
    }

    // More mailboxes, each with a user of its own.
    void addMailboxes(int count)
    {
        demo::OfficeBuilder office(m_layout.root);
        for (int i = 0; i < count; ++i) {
            const qint32 next = static_cast<qint32>(m_stores.size()) + 1;
            const QString store = QStringLiteral("colleague%1").arg(next);
            const Result<qint64> user = office.addUser(store, QStringLiteral("Colleague"), QString::number(next),
                                                       store + QStringLiteral("@harbourvale.example"), false);
            ASSERT_TRUE(user) << user.errorText().toStdString();
            const Result<qint64> mailbox =
                office.addMailbox(user.value(), QStringLiteral("Colleague %1").arg(next), store + QStringLiteral("@harbourvale.example"), store);
            ASSERT_TRUE(mailbox) << mailbox.errorText().toStdString();
            ASSERT_EQ(mailbox.value(), next);
            m_stores.insert(next, store);
        }
    }

    // New mail in the mailbox's Inbox, each message with a drawing of its own, received an hour ago
    // (or that many seconds ago).
    void deliver(qint32 mailbox, int count, int secondsAgo = 3600)
    {
        demo::OfficeBuilder office(m_layout.root);
        const QDateTime received = QDateTime::currentDateTime().addSecs(-secondsAgo);
        for (int i = 0; i < count; ++i) {
            const int n = ++m_delivered;
            demo::MailMessage message;
            message.from(QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example"))
                .to(m_stores.value(mailbox), m_stores.value(mailbox) + QStringLiteral("@harbourvale.example"))
                .subject(QStringLiteral("Drawing issue %1").arg(n))
                .date(received)
                .messageId(QStringLiteral("drawing-%1@northgate-dev.example").arg(n))
                .body(QStringLiteral("Drawing %1 for mailbox %2 is attached.").arg(n).arg(mailbox))
                .attach(QStringLiteral("drawing-%1.pdf").arg(n), QStringLiteral("application/pdf"), "%PDF-1.4 drawing " + QByteArray::number(n));
            const Result<QString> name = office.deliver(m_stores.value(mailbox), QStringLiteral("Inbox"), message, true);
            ASSERT_TRUE(name) << name.errorText().toStdString();
        }
    }

    // The messages of a mailbox's store by their unique names (the ids the import stores), in any
    // of its folders: the import moves Inbox mail into the hold folder and filing moves it on,
    // each keeping its name.
    QStringList messagesOf(qint32 mailbox) const
    {
        QStringList names;
        QDirIterator it(m_layout.mailFolder + m_stores.value(mailbox), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            const QString sub = file.dir().dirName();
            if (sub == QLatin1String("cur") || sub == QLatin1String("new"))
                names << file.fileName().section(QLatin1Char(':'), 0, 0);
        }
        names.sort();
        return names;
    }

    QString line(qint32 mailbox) const { return QStringLiteral("AUTO_IMPORT_ImportNeeded_MAILBOXID=%1").arg(mailbox); }

    // A run of the mailbox (its import, or the command line given), of the agent given or the
    // office's own.
    void start(QProcess &process, qint32 mailbox, const QString &agent = QString(), const QString &commandLine = QString())
    {
        process.setWorkingDirectory(agent.isEmpty() ? m_layout.agentFolder : QFileInfo(agent).path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(agent.isEmpty() ? m_agent : agent, {commandLine.isEmpty() ? line(mailbox) : commandLine});
        ASSERT_TRUE(process.waitForStarted(30000));
    }

    // The run's exit status once it has ended, and what it wrote.
    static std::pair<int, QString> ended(QProcess &process)
    {
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
    }

    std::pair<int, QString> run(qint32 mailbox)
    {
        QProcess process;
        start(process, mailbox);
        return ended(process);
    }

    // An import of the mailbox held at the step; started from the program folder of the agent
    // given, the office's own by default.
    bool startHeld(QProcess &process, qint32 mailbox, Step step, const QString &agent = QString())
    {
        return startHeldAt(process, mailbox, stopAt(step, mailbox), agent);
    }
    // The same, held where the stop library's words say.
    bool startHeldAt(QProcess &process, qint32 mailbox, const QString &stop, const QString &agent = QString())
    {
        process.setWorkingDirectory(agent.isEmpty() ? m_layout.agentFolder : QFileInfo(agent).path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        return startStopped(process, agent.isEmpty() ? m_agent : agent, {line(mailbox)}, QStringLiteral(ZYM_TEST_STOPAT), stop);
    }

    // A second program folder, as another workstation has it (its own settings and work
    // database); its agent program.
    QString secondProgramFolder()
    {
        const QString folder = m_layout.root + QStringLiteral("programs/agent2/");
        EXPECT_TRUE(QDir().mkpath(folder));
        for (const QString &name : QDir(m_layout.agentFolder).entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(m_layout.agentFolder + name, folder + name)) << name.toStdString();
        EXPECT_TRUE(QFile::setPermissions(folder + QStringLiteral("ZymAgent"), QFile::permissions(m_agent)));
        return folder + QStringLiteral("ZymAgent");
    }

    static QString canonical(const QString &path) { return QFileInfo(path).canonicalFilePath(); }
    QString holdingArea() const { return canonical(m_layout.serverFolder + QStringLiteral("Doc_HoldingArea")); }
    QString inboundHolding(qint32 mailbox) const { return holdingArea() + QStringLiteral("/Mail/Inbox/MB%1").arg(mailbox, 2, 10, QLatin1Char('0')); }
    QString lockFile(qint32 mailbox) const { return holdingArea() + QStringLiteral("/ZymAgent_MB%1.lock").arg(mailbox, 2, 10, QLatin1Char('0')); }
    QString workLock() const { return canonical(m_layout.agentFolder) + QStringLiteral("/ZymTemp.db.lock"); }
    QString logFile() const { return m_layout.logFolder + QStringLiteral("agent/Log2.txt"); }
    // The records of new holding files in the folder.
    static QStringList recordsIn(const QString &folder)
    {
        return QDir(folder).entryList({QStringLiteral(".new-files*")}, QDir::Files | QDir::Hidden | QDir::System);
    }

    // Where the stop library holds the import: as it opens the lock file of the staging tables to
    // take its turn at them; as it puts the holding files on the disk, the passes having staged
    // every message and made every file, before the store begins; as the store, holding the e-mail
    // file's write lock, writes the first row of the new batch; and as the run, its e-mails stored,
    // takes away the record of its new holding files.
    QString stopAt(Step step, qint32 mailbox) const
    {
        switch (step) {
        case Step::BeforeTheStaging:
            return QStringLiteral("open:%1:1").arg(workLock());
        case Step::BetweenTheStagingAndTheStore:
            return QStringLiteral("syncfs:%1:1").arg(inboundHolding(mailbox));
        case Step::DuringTheStore:
            return QStringLiteral("open:%1-journal:1").arg(canonical(m_layout.emailFile()));
        case Step::DuringTheCleanUp:
            break;
        }
        return QStringLiteral("unlink:%1/.new-files:1").arg(inboundHolding(mailbox));
    }

    // Waits until the agent log says the text, while the process runs; false when it ended first.
    bool awaitLogLine(const QString &text, QProcess &process)
    {
        const QString log = m_layout.logFolder + QStringLiteral("agent/Log2.txt");
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (contentOf(log).contains(text.toUtf8()))
                return true;
            if (process.waitForFinished(20))
                return false;
        }
        return false;
    }
    bool awaitWaiting(qint32 mailbox, QProcess &process)
    {
        return awaitLogLine(QStringLiteral("the import of mailbox %1 waits for it to end").arg(mailbox), process);
    }

    qint64 count(const QString &sql, const QVariantList &binds = {})
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db);
        const Result<QVariant> value = db ? db.value().queryValue(sql, binds) : Result<QVariant>(db.error());
        EXPECT_TRUE(value) << value.errorText().toStdString();
        return value ? value.value().toLongLong() : -1;
    }

    // Every message of each mailbox is stored once, as an e-mail of its own mailbox, with its
    // attachment once, its files in the mailbox's own holding folder; no holding file is left that
    // no row names, and no record of new files is left (unless strays are allowed: a run that
    // stopped leaves its files to the next pass over the folder).
    enum class Strays { None, Allowed };
    void expectEveryMessageOnce(const QList<qint32> &only = {}, Strays strays = Strays::None)
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        ASSERT_TRUE(db);
        const QList<qint32> mailboxes = only.isEmpty() ? m_stores.keys() : only;
        for (const qint32 mailbox : mailboxes) {
            SCOPED_TRACE(mailbox);
            const Result<QList<QVariantMap>> rows = db.value().query(
                QStringLiteral("SELECT OutlookMsgUniqueID, EmailDocPath FROM Email WHERE MailboxID = ? ORDER BY OutlookMsgUniqueID"), {mailbox});
            ASSERT_TRUE(rows);
            QStringList stored;
            for (const QVariantMap &row : rows.value()) {
                stored << row.value(QStringLiteral("OutlookMsgUniqueID")).toString();
                const QString folder = row.value(QStringLiteral("EmailDocPath")).toString();
                EXPECT_TRUE(folder.contains(QStringLiteral("/MB%1/").arg(mailbox, 2, 10, QLatin1Char('0'))) ||
                            folder.startsWith(m_layout.documentsFolder))
                    << folder.toStdString();
            }
            EXPECT_EQ(stored, messagesOf(mailbox));
            // One drawing each, and the demo mailbox's three attachments.
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM EmailFile f JOIN Email e USING (EmailID) WHERE e.MailboxID = ?"), {mailbox}),
                      stored.size() - (mailbox == 1 ? 12 : 0) + (mailbox == 1 ? 3 : 0));
        }
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT EmailID, FileName FROM EmailFile GROUP BY EmailID, FileName HAVING COUNT(*) > 1)")), 0);
        const Result<QList<QVariantMap>> named = db.value().query(QStringLiteral(
            "SELECT EmailID, EmailDocPath || EmailDocFileName AS Path FROM Email UNION ALL "
            "SELECT e.EmailID, e.EmailDocPath || f.FileName FROM EmailFile f JOIN Email e USING (EmailID)"));
        ASSERT_TRUE(named);
        QSet<QString> paths;
        // No file is named by the rows of two e-mails.
        QHash<QString, qint64> namedBy;
        for (const QVariantMap &row : named.value()) {
            const QString path = row.value(QStringLiteral("Path")).toString();
            EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
            const QString file = canonical(path);
            if (file.isEmpty())
                continue;
            paths.insert(file);
            const qint64 emailId = row.value(QStringLiteral("EmailID")).toLongLong();
            EXPECT_EQ(namedBy.value(file, emailId), emailId) << "the rows of two e-mails name " << path.toStdString();
            namedBy.insert(file, emailId);
        }
        for (const qint32 mailbox : strays == Strays::None ? mailboxes : QList<qint32>()) {
            for (const QString &direction : {QStringLiteral("Inbox"), QStringLiteral("Sent Items")}) {
                const QString folder = holdingArea() + QStringLiteral("/Mail/%1/MB%2").arg(direction).arg(mailbox, 2, 10, QLatin1Char('0'));
                for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
                    EXPECT_TRUE(paths.contains(file.canonicalFilePath())) << "a holding file no row names: " << file.filePath().toStdString();
            }
        }
    }

    TempFolder m_tmp;
    demo::OfficeLayout m_layout;
    QString m_agent;
    QMap<qint32, QString> m_stores;
    int m_delivered = 0;
    QString m_secondOutput;
};

class RunsAtOnceAtAStep : public RunsAtOnce, public ::testing::WithParamInterface<StepCase> {
protected:
    // The import of mailbox 1 held at the step, and a run of mailbox 2 started beside it from the
    // same program folder: where the first holds the staging tables, the second is seen waiting
    // for them.
    void holdTheFirstAndStartTheSecond(QProcess &first, QProcess &second)
    {
        ASSERT_TRUE(startHeld(first, 1, GetParam().step)) << first.readAll().toStdString();
        start(second, 2);
        if (GetParam().holdsTheTurn) {
            ASSERT_TRUE(awaitWaiting(2, second)) << second.readAll().toStdString();
        }
    }
};

// The import of mailbox 1 is held at the step; a run of mailbox 2 starts from the same program
// folder. Where the first holds the staging tables, the second says that it waits for them and
// does; each run imports its own mailbox's mail, every message once, and both end well. A further
// run of each finds nothing more to do.
TEST_P(RunsAtOnceAtAStep, ARunOfAnotherMailboxImportsItsOwnMailBesideIt)
{
    QProcess first;
    QProcess second;
    holdTheFirstAndStartTheSecond(first, second);
    if (HasFatalFailure())
        return;
    if (!GetParam().holdsTheTurn) {
        const auto [exit, output] = ended(second);
        EXPECT_EQ(exit, 0) << output.toStdString();
    }
    letGoOn(first);
    const auto [firstExit, firstOutput] = ended(first);
    EXPECT_EQ(firstExit, 0) << firstOutput.toStdString();
    if (GetParam().holdsTheTurn) {
        const auto [exit, output] = ended(second);
        EXPECT_EQ(exit, 0) << output.toStdString();
    }
    expectEveryMessageOnce();
    for (const qint32 mailbox : {1, 2}) {
        const auto [exit, output] = run(mailbox);
        EXPECT_EQ(exit, 0) << output.toStdString();
    }
    expectEveryMessageOnce();
}

// The import of mailbox 1 is held at the step while a run of mailbox 2 starts, and is killed
// there. The second run imports its mail and ends well; the next run of mailbox 1 imports every
// message of its own once, and what the killed run left in the holding area goes.
TEST_P(RunsAtOnceAtAStep, ARunKilledThereLeavesTheOtherMailboxsRunAndTheNextRunWhole)
{
    QProcess first;
    QProcess second;
    holdTheFirstAndStartTheSecond(first, second);
    if (HasFatalFailure())
        return;
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    const auto [exit, output] = ended(second);
    EXPECT_EQ(exit, 0) << output.toStdString();
    expectEveryMessageOnce({2});

    const auto [again, againOutput] = run(1);
    EXPECT_EQ(again, 0) << againOutput.toStdString();
    expectEveryMessageOnce();
    const auto [last, lastOutput] = run(2);
    EXPECT_EQ(last, 0) << lastOutput.toStdString();
    expectEveryMessageOnce();
}

// The import of mailbox 1 is held at the step while a run of mailbox 2 waits for the staging
// tables, and the lock file of the staging tables is taken away: the second run takes the tables
// and imports its own mail alone, storing no row of the first; the first notices that it no longer
// holds them before it stores or cleans up anything more, and ends saying so. The next run of
// mailbox 1 imports what is left, every message once.
class RunsAtOnceHoldingTheTables : public RunsAtOnceAtAStep {};

TEST_P(RunsAtOnceHoldingTheTables, TheStagingTablesLockTakenAwayStopsTheRunThatHeldThem)
{
    QProcess first;
    QProcess second;
    holdTheFirstAndStartTheSecond(first, second);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(QFile::remove(workLock()));
    // Held in its store, the first run keeps the e-mail file's write lock, which the second run's
    // store waits for: the first goes on at once. Otherwise the second run ends first.
    const bool inTheStore = GetParam().step == Step::DuringTheStore;
    if (inTheStore)
        letGoOn(first);
    const auto [secondExit, secondOutput] = ended(second);
    EXPECT_EQ(secondExit, 0) << secondOutput.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE MailboxID <> 2 AND BatchID IN "
                                   "(SELECT BatchID FROM Email WHERE MailboxID = 2)")),
              0);
    if (!inTheStore)
        letGoOn(first);
    const auto [firstExit, firstOutput] = ended(first);
    EXPECT_EQ(firstExit, 1) << firstOutput.toStdString();
    // The name is gone, or the second run's lock stands there now.
    EXPECT_TRUE(firstOutput.contains(workLock() + QStringLiteral(" was removed while this run held it")) ||
                firstOutput.contains(workLock() + QStringLiteral(" was replaced by another file while this run held it")))
        << firstOutput.toStdString();

    for (const qint32 mailbox : {1, 2}) {
        const auto [exit, output] = run(mailbox);
        EXPECT_EQ(exit, 0) << output.toStdString();
    }
    expectEveryMessageOnce();
}

// What stands at the name of the log's lock file before the runs begin.
enum class AtTheLogsLock { Nothing, ALinkToADocument, APipe, AFolder };

std::string atTheLogsLockName(const ::testing::TestParamInfo<AtTheLogsLock> &info)
{
    switch (info.param) {
    case AtTheLogsLock::Nothing:
        return "Nothing";
    case AtTheLogsLock::ALinkToADocument:
        return "ALinkToADocument";
    case AtTheLogsLock::APipe:
        return "APipe";
    case AtTheLogsLock::AFolder:
        break;
    }
    return "AFolder";
}

class RunsAtOnceBesideWhatStandsAtTheLogsLock : public RunsAtOnce, public ::testing::WithParamInterface<AtTheLogsLock> {};

// A run that waits for the import turn says so where it was started, on its standard output: its
// mailbox, the run that holds the turn and how long it waits at most; and again when it goes on.
// Meanwhile a run of a third mailbox starts from another workstation's program folder (its own work
// database, the office's log) and ends: the waiting run's line stays in the log, which only a run
// alone with it resets. So also where something that is no lock file stood at the name of the log's
// lock file before the runs began (a link to a document, a pipe, a folder): the document keeps its
// bytes, and the folder stays.
TEST_P(RunsAtOnceBesideWhatStandsAtTheLogsLock, ARunWaitingForTheImportTurnIsHeardAndItsLinesOutliveAnotherRunsStart)
{
    const QByteArray documentBytes = "Drawing register, harbour wall\n";
    const QString document = m_tmp.write(QStringLiteral("documents/register.txt"), documentBytes);
    const QString hold = logFile() + QStringLiteral(".lock");
    ASSERT_TRUE(QDir().mkpath(m_layout.logFolder + QStringLiteral("agent")));
    switch (GetParam()) {
    case AtTheLogsLock::Nothing:
        break;
    case AtTheLogsLock::ALinkToADocument:
        ASSERT_TRUE(QFile::link(document, hold));
        break;
    case AtTheLogsLock::APipe:
        ASSERT_EQ(::mkfifo(QFile::encodeName(hold).constData(), 0644), 0);
        break;
    case AtTheLogsLock::AFolder:
        ASSERT_TRUE(QDir().mkpath(hold));
        break;
    }
    addMailboxes(1);
    deliver(3, 5);
    QProcess first;
    ASSERT_TRUE(startHeld(first, 1, Step::BetweenTheStagingAndTheStore)) << first.readAll().toStdString();
    QProcess second;
    second.setWorkingDirectory(m_layout.agentFolder);
    second.start(m_agent, {line(2)});
    ASSERT_TRUE(second.waitForStarted(30000));
    const QString waits = QStringLiteral("Another run of the agent (process %1 on ").arg(first.processId());
    const QString waiting = QStringLiteral("the import of mailbox 2 waits for it to end, at most 300 seconds.");
    QString said;
    const QDeadlineTimer deadline(60000);
    while (!said.contains(waiting) && !deadline.hasExpired() && !second.waitForFinished(20))
        said += QString::fromLocal8Bit(second.readAllStandardOutput());
    ASSERT_TRUE(said.contains(waiting)) << said.toStdString() << second.readAllStandardError().toStdString();
    EXPECT_TRUE(said.contains(waits)) << said.toStdString();

    // The run writes the line into the log after its standard output: it is waited for there as
    // it was waited for on the output.
    const QString log = logFile();
    QByteArray before = contentOf(log);
    const QDeadlineTimer logWait(60000);
    while (!before.contains(waiting.toUtf8()) && !logWait.hasExpired() && !second.waitForFinished(20))
        before = contentOf(log);
    ASSERT_TRUE(before.contains(waiting.toUtf8())) << before.toStdString();
    QProcess third;
    start(third, 3, secondProgramFolder());
    const auto [thirdExit, thirdOutput] = ended(third);
    EXPECT_EQ(thirdExit, 0) << thirdOutput.toStdString();
    // The third run wrote into the same log, after what was there.
    const QByteArray logged = contentOf(log);
    EXPECT_TRUE(logged.startsWith(before)) << logged.toStdString();
    EXPECT_GT(logged.size(), before.size());

    letGoOn(first);
    const auto [firstExit, firstOutput] = ended(first);
    EXPECT_EQ(firstExit, 0) << firstOutput.toStdString();
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    said += QString::fromLocal8Bit(second.readAllStandardOutput());
    EXPECT_TRUE(said.contains(QStringLiteral("The work database is free: the import of mailbox 2 goes on after waiting")))
        << said.toStdString();
    expectEveryMessageOnce();
    EXPECT_EQ(contentOf(document), documentBytes);
    EXPECT_EQ(QFileInfo(hold).isDir(), GetParam() == AtTheLogsLock::AFolder);
}

INSTANTIATE_TEST_SUITE_P(LogsLock, RunsAtOnceBesideWhatStandsAtTheLogsLock,
                         ::testing::Values(AtTheLogsLock::Nothing, AtTheLogsLock::ALinkToADocument, AtTheLogsLock::APipe,
                                           AtTheLogsLock::AFolder),
                         atTheLogsLockName);

INSTANTIATE_TEST_SUITE_P(Steps, RunsAtOnceAtAStep, ::testing::ValuesIn(kSteps), stepName);
// The steps at which the import holds the staging tables.
std::vector<StepCase> stepsHoldingTheTables()
{
    std::vector<StepCase> steps;
    std::copy_if(std::begin(kSteps), std::end(kSteps), std::back_inserter(steps), [](const StepCase &c) { return c.holdsTheTurn; });
    return steps;
}
INSTANTIATE_TEST_SUITE_P(Steps, RunsAtOnceHoldingTheTables, ::testing::ValuesIn(stepsHoldingTheTables()), stepName);

// How a mailbox's lock file is taken away from the run that holds it: removed, replaced by another
// file, or moved away with its folder (the holding area renamed, a new one made in its place).
enum class TakenAway { Removed, Replaced, FolderMoved };

const char *takenAwayName(TakenAway how)
{
    switch (how) {
    case TakenAway::Removed:
        return "Removed";
    case TakenAway::Replaced:
        return "Replaced";
    case TakenAway::FolderMoved:
        break;
    }
    return "FolderMoved";
}

struct LockCase {
    StepCase step;
    TakenAway how;
};

void PrintTo(const LockCase &c, std::ostream *out) { *out << c.step.name << ", " << takenAwayName(c.how); }

std::string lockCaseName(const ::testing::TestParamInfo<LockCase> &info)
{
    return std::string(info.param.step.name) + "_" + takenAwayName(info.param.how);
}

class RunsAtOnceLockTakenAway : public RunsAtOnce, public ::testing::WithParamInterface<LockCase> {};

// The import of mailbox 1 is held at the step and its lock file is removed, or replaced by another
// file (a copy from a backup), or the holding area with the lock file in it is renamed and a new
// one made in its place, and a second run of mailbox 1 starts: it takes the lock anew and
// goes on alone. The first notices that its lock is lost before it stores, files or cleans up
// anything more, ends with a non-zero status and says why, and leaves the second run's lock
// standing; what it wrote is not lost: every message of the mailbox ends imported once.
TEST_P(RunsAtOnceLockTakenAway, TheRunStopsAndTheNextRunOfTheMailboxGoesOnAlone)
{
    const StepCase step = GetParam().step;
    QProcess first;
    ASSERT_TRUE(startHeld(first, 1, step.step)) << first.readAll().toStdString();
    const QString lock = lockFile(1);
    ASSERT_TRUE(QFile::exists(lock));
    switch (GetParam().how) {
    case TakenAway::Removed:
        ASSERT_TRUE(QFile::remove(lock));
        break;
    case TakenAway::Replaced: {
        const QString copy = m_tmp.write(QStringLiteral("backup/ZymAgent_MB01.lock"), "a copy from last night's backup\n");
        ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(lock).constData()), 0);
        break;
    }
    case TakenAway::FolderMoved: {
        const QString area = holdingArea();
        ASSERT_TRUE(QDir().rename(area, area + QStringLiteral(".old")));
        ASSERT_TRUE(QDir().mkpath(area));
        break;
    }
    }
    QProcess second;
    start(second, 1);
    if (step.holdsTheTurn) {
        ASSERT_TRUE(awaitWaiting(1, second)) << second.readAll().toStdString();
    } else {
        const auto [exit, output] = ended(second);
        EXPECT_EQ(exit, 0) << output.toStdString();
        m_secondOutput = output;
        expectEveryMessageOnce({1});
    }
    letGoOn(first);
    const auto [firstExit, firstOutput] = ended(first);
    EXPECT_EQ(firstExit, 1) << firstOutput.toStdString();
    // What stands at the name when the first run looks: the second run's lock, which waits for the
    // staging tables, or nothing once that run has ended; or its own lock file still, in the folder
    // moved away.
    if (GetParam().how == TakenAway::FolderMoved) {
        EXPECT_TRUE(firstOutput.contains(QStringLiteral("the folder of the lock file %1 was moved while this run held it").arg(lock)))
            << firstOutput.toStdString();
    } else {
        const QString why = step.holdsTheTurn ? QStringLiteral(" was replaced by another file while this run held it")
                                              : QStringLiteral(" was removed while this run held it");
        EXPECT_TRUE(firstOutput.contains(lock + why)) << firstOutput.toStdString();
    }
    QString secondOutput = m_secondOutput;
    if (step.holdsTheTurn) {
        const auto [exit, output] = ended(second);
        EXPECT_EQ(exit, 0) << output.toStdString();
        secondOutput = output;
    }
    // The mailbox's mail is stored by the run that holds the lock; the first stores nothing unless
    // it had done so before the lock was taken away.
    const QString imported = QStringLiteral("Mailbox 1: %1 messages imported").arg(12 + kNewMessages);
    const bool storedFirst = step.step == Step::DuringTheCleanUp;
    EXPECT_EQ(firstOutput.contains(imported), storedFirst) << firstOutput.toStdString();
    EXPECT_EQ(secondOutput.contains(imported), !storedFirst) << secondOutput.toStdString();
    expectEveryMessageOnce({1});
    EXPECT_FALSE(QFile::exists(lock));

    for (const qint32 mailbox : {1, 2}) {
        const auto [exit, output] = run(mailbox);
        EXPECT_EQ(exit, 0) << output.toStdString();
    }
    expectEveryMessageOnce();
}

std::vector<LockCase> lockCases()
{
    std::vector<LockCase> cases;
    for (const StepCase &step : kSteps) {
        for (const TakenAway how : {TakenAway::Removed, TakenAway::Replaced})
            cases.push_back({step, how});
        // The e-mails a run stored before its folder was moved name files that went with it: the
        // folder is moved from runs that have stored nothing yet.
        if (step.step == Step::BeforeTheStaging || step.step == Step::BetweenTheStagingAndTheStore)
            cases.push_back({step, TakenAway::FolderMoved});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Steps, RunsAtOnceLockTakenAway, ::testing::ValuesIn(lockCases()), lockCaseName);

// A second program folder (another workstation's, with its own work database) beside the first: the
// import of mailbox 2 started there while the import of mailbox 1 is held between its staging and
// its store goes on at once, without waiting, and both end well with every message once.
TEST_F(RunsAtOnce, ARunFromAnotherProgramFolderDoesNotWaitForTheStagingTables)
{
    const QString otherAgent = secondProgramFolder();
    QProcess first;
    ASSERT_TRUE(startHeld(first, 1, Step::BetweenTheStagingAndTheStore)) << first.readAll().toStdString();
    QProcess second;
    start(second, 2, otherAgent);
    const auto [secondExit, secondOutput] = ended(second);
    EXPECT_EQ(secondExit, 0) << secondOutput.toStdString();
    expectEveryMessageOnce({2});
    letGoOn(first);
    const auto [firstExit, firstOutput] = ended(first);
    EXPECT_EQ(firstExit, 0) << firstOutput.toStdString();
    expectEveryMessageOnce();
}

// Two workstations' runs of one mailbox: the run from the first program folder is held as its
// store is about to begin, its lock file is removed, and a run from the second takes the lock
// anew and stages the mailbox's messages (with the message files the first has written), held as
// its own store is about to begin. The first goes on, finds its lock lost before it commits and
// stops, storing nothing and leaving every file it wrote: the second stores its e-mails, each
// naming a file that is there, and every message ends once.
TEST_F(RunsAtOnce, ARunThatLostItsLockLeavesItsFilesToTheRunThatTookIt)
{
    const QString otherAgent = secondProgramFolder();
    QProcess first;
    ASSERT_TRUE(startHeld(first, 1, Step::BetweenTheStagingAndTheStore)) << first.readAll().toStdString();
    ASSERT_TRUE(QFile::remove(lockFile(1)));
    QProcess second;
    ASSERT_TRUE(startHeld(second, 1, Step::BetweenTheStagingAndTheStore, otherAgent)) << second.readAll().toStdString();
    letGoOn(first);
    const auto [firstExit, firstOutput] = ended(first);
    EXPECT_EQ(firstExit, 1) << firstOutput.toStdString();
    EXPECT_TRUE(firstOutput.contains(lockFile(1) + QStringLiteral(" was replaced by another file while this run held it")))
        << firstOutput.toStdString();
    letGoOn(second);
    const auto [secondExit, secondOutput] = ended(second);
    EXPECT_EQ(secondExit, 0) << secondOutput.toStdString();
    EXPECT_TRUE(secondOutput.contains(QStringLiteral("Mailbox 1: %1 messages imported").arg(12 + kNewMessages))) << secondOutput.toStdString();
    expectEveryMessageOnce({1}, Strays::Allowed);

    for (const qint32 mailbox : {1, 2}) {
        const auto [exit, output] = run(mailbox);
        EXPECT_EQ(exit, 0) << output.toStdString();
    }
    expectEveryMessageOnce();
}

// A busy hour's shape, in seconds: four mailboxes, their scheduled runs (import and filing)
// started in turn, a few at a moment, so that several are at work at once, while mail arrives in
// every mailbox; now and then a run is killed a moment after it started. Once the runs have ended,
// one more run of each mailbox leaves every message imported once, in its own mailbox, each
// holding file named by its row.
TEST_F(RunsAtOnce, ABusyHourOfOverlappingAndKilledRunsImportsEveryMessageOnce)
{
    addMailboxes(2);
    for (const qint32 mailbox : {3, 4})
        deliver(mailbox, kNewMessages);
    std::list<QProcess> runs;
    QRandomGenerator random(20240611);
    int started = 0;
    int killed = 0;
    const QDeadlineTimer hour(15000);
    while (!hour.hasExpired()) {
        for (qint32 mailbox = 1; mailbox <= 4; ++mailbox) {
            if (random.bounded(3) == 0)
                continue;
            QProcess &process = runs.emplace_back();
            process.setWorkingDirectory(m_layout.agentFolder);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(m_agent, {QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID=%1").arg(mailbox)});
            ASSERT_TRUE(process.waitForStarted(30000));
            ++started;
        }
        if (random.bounded(4) == 0) {
            QThread::msleep(random.bounded(20, 300));
            ::kill(static_cast<pid_t>(runs.back().processId()), SIGKILL);
            ++killed;
        }
        for (qint32 mailbox = 1; mailbox <= 4; ++mailbox)
            deliver(mailbox, random.bounded(0, 8));
        QThread::msleep(random.bounded(100, 600));
        for (QProcess &run : runs)
            (void)run.waitForFinished(0);
    }
    QMap<int, int> ends;
    for (QProcess &run : runs) {
        ASSERT_TRUE(run.state() == QProcess::NotRunning || run.waitForFinished(180000));
        // A run ends well, gives way, finds its mailbox busy, or was killed: never with errors.
        const int end = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
        ++ends[end];
        if (end >= 0) {
            EXPECT_TRUE(end == 0 || end == 4) << end << ": " << run.readAll().toStdString();
        }
    }
    for (const qint32 mailbox : {1, 2, 3, 4}) {
        QProcess last;
        last.setWorkingDirectory(m_layout.agentFolder);
        last.setProcessChannelMode(QProcess::MergedChannels);
        last.start(m_agent, {QStringLiteral("AUTO_IMPORT_ImportNeeded_FILEALL_MAILBOXID=%1").arg(mailbox)});
        const auto [exit, output] = ended(last);
        EXPECT_EQ(exit, 0) << output.toStdString();
    }
    expectEveryMessageOnce();
    std::printf("%d runs started, %d killed, %d messages delivered; ended well %d, busy %d, killed %d\n", started, killed,
                m_delivered, ends.value(0), ends.value(4), ends.value(-1));
}

// A failed run's log is kept (moved aside by the next run alone with it) whatever follows the line
// that says it failed: a run of mailbox 3, whose mail folder has gone, fails while the run of
// mailbox 2 is at work, and that run's lines follow; or the run fails alone and NUL bytes follow,
// as a crash can leave them. The next run, of mailbox 1, keeps the failure and its reason.
TEST_F(RunsAtOnce, AFailedRunsLogIsKeptWhateverFollowsItsLine)
{
    addMailboxes(1);
    ASSERT_TRUE(QDir(m_layout.mailFolder + m_stores.value(3)).removeRecursively());
    const QString failedLine = QStringLiteral("The run ended with errors (exit status 1)");
    for (const bool anotherRunAfter : {true, false}) {
        SCOPED_TRACE(anotherRunAfter ? "another mailbox's lines after it" : "NUL bytes after it");
        QProcess second;
        if (anotherRunAfter) {
            ASSERT_TRUE(startHeld(second, 2, Step::BeforeTheStaging)) << second.readAll().toStdString();
        }
        const auto [failedExit, failedOutput] = run(3);
        EXPECT_EQ(failedExit, 1) << failedOutput.toStdString();
        ASSERT_TRUE(contentOf(logFile()).contains(failedLine.toUtf8())) << contentOf(logFile()).toStdString();
        if (anotherRunAfter) {
            letGoOn(second);
            const auto [exit, output] = ended(second);
            EXPECT_EQ(exit, 0) << output.toStdString();
        } else {
            QFile log(logFile());
            ASSERT_TRUE(log.open(QIODevice::Append));
            ASSERT_EQ(log.write(QByteArray(4096, '\0')), 4096);
        }
        // The failure's line is not the log's last.
        const QByteArray before = contentOf(logFile());
        EXPECT_FALSE(before.trimmed().endsWith(failedLine.toUtf8()) || before.trimmed().contains(failedLine.toUtf8() + ": No"))
            << before.right(400).toStdString();

        const auto [exit, output] = run(1);
        EXPECT_EQ(exit, 0) << output.toStdString();
        QStringList kept;
        for (const QFileInfo &file : QDir(m_layout.logFolder + QStringLiteral("agent")).entryInfoList({QStringLiteral("Log2*.txt")}, QDir::Files)) {
            if (file.fileName() != QLatin1String("Log2.txt") && contentOf(file.filePath()) == before)
                kept << file.fileName();
        }
        EXPECT_EQ(kept.size(), 1) << "the log as it stood before the run of mailbox 1 is in no file: " << before.right(400).toStdString();
        // Out of the way of the next case's.
        for (const QString &name : kept)
            ASSERT_TRUE(QFile::rename(m_layout.logFolder + QStringLiteral("agent/") + name,
                                      m_tmp.filePath(QStringLiteral("kept-%1-").arg(anotherRunAfter) + name)));
    }
}

// A run of mailbox 2 is killed as it is about to take away its record of new holding files, its
// e-mails stored: the record stays behind in the mailbox's holding folder. The next run of the
// mailbox takes it away whether it finds new mail or not (an import that finds none: the newest
// mail, just come, is stored; a filing run), and keeps the files the stored e-mails name.
TEST_F(RunsAtOnce, ARecordOfNewFilesAKilledRunLeftGoesWithTheNextRunWithoutNewMail)
{
    for (const QString &next : {QStringLiteral("AUTO_IMPORT_MAILBOXID=2"), QStringLiteral("AUTO_FILEALL_MAILBOXID=2")}) {
        SCOPED_TRACE(next.toStdString());
        deliver(2, 3, 0);
        QProcess killed;
        ASSERT_TRUE(startHeld(killed, 2, Step::DuringTheCleanUp)) << killed.readAll().toStdString();
        ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
        ASSERT_TRUE(killed.waitForFinished(30000));
        ASSERT_FALSE(recordsIn(inboundHolding(2)).isEmpty());

        QProcess process;
        start(process, 2, QString(), next);
        const auto [exit, output] = ended(process);
        EXPECT_EQ(exit, 0) << output.toStdString();
        EXPECT_EQ(recordsIn(inboundHolding(2)), QStringList());
        expectEveryMessageOnce({2});
        if (next.contains(QLatin1String("IMPORT"))) {
            EXPECT_TRUE(contentOf(logFile()).contains("** Import Not Required - No New Emails **")) << contentOf(logFile()).toStdString();
        }
    }
}

// What a run of mailbox 2 that ended part way left in the mailbox's holding folders, a record of
// new files and a file it names that no e-mail's row names there, as the run wrote them, is
// cleared by the next run of the mailbox (a filing run with nothing to file, and an import that
// finds no new mail): in the Sent Items holding folder as in the Inbox one, though the file's name
// is that of another e-mail's attachment lying in another folder (an e-mail of mailbox 1, and one of
// mailbox 2 waiting in its Inbox holding folder). The e-mails' own files stay.
TEST_F(RunsAtOnce, WhatAnEndedRunLeftInEitherHoldingFolderGoesWhateverOtherFoldersKeepUnderItsNames)
{
    for (const qint32 mailbox : {1, 2}) {
        const auto [exit, output] = run(mailbox);
        ASSERT_EQ(exit, 0) << output.toStdString();
    }
    // Nothing for the filing runs to file: the attachments stay where they are.
    {
        Result<Database> email = Database::open(m_layout.emailFile());
        ASSERT_TRUE(email);
        ASSERT_TRUE(email.value().execute(QStringLiteral("UPDATE Email SET FiledStatusID = 3, ReadyToFileYN = 0")));
    }
    // An attachment's name and its file, of the first e-mail of the mailbox that has one.
    const auto attachmentOf = [this](qint32 mailbox) {
        Result<Database> db = Database::open(m_layout.emailFile());
        EXPECT_TRUE(db);
        const Result<QList<QVariantMap>> rows =
            db ? db.value().query(QStringLiteral("SELECT f.FileName, e.EmailDocPath FROM EmailFile f JOIN Email e USING (EmailID) "
                                                 "WHERE e.MailboxID = ? AND f.FileName IS NOT NULL ORDER BY f.EmailFileID LIMIT 1"),
                                  {mailbox})
               : Result<QList<QVariantMap>>(db.error());
        EXPECT_TRUE(rows && rows.value().size() == 1);
        const QVariantMap row = rows && !rows.value().isEmpty() ? rows.value().first() : QVariantMap();
        return std::pair{row.value(QStringLiteral("FileName")).toString(),
                         row.value(QStringLiteral("EmailDocPath")).toString() + row.value(QStringLiteral("FileName")).toString()};
    };
    const auto [otherMailboxsName, otherMailboxsFile] = attachmentOf(1);
    const auto [inboundName, inboundFile] = attachmentOf(2);
    ASSERT_FALSE(otherMailboxsName.isEmpty());
    ASSERT_FALSE(inboundName.isEmpty());
    const QByteArray otherMailboxsBytes = contentOf(otherMailboxsFile);
    const QByteArray inboundBytes = contentOf(inboundFile);
    ASSERT_FALSE(otherMailboxsBytes.isEmpty());
    ASSERT_FALSE(inboundBytes.isEmpty());
    const QString sentHolding = holdingArea() + QStringLiteral("/Mail/Sent Items/MB02");
    const QList<std::pair<QString, QString>> strays = {{inboundHolding(2), otherMailboxsName}, {sentHolding, inboundName}};

    for (const QString &next : {QStringLiteral("AUTO_FILEALL_MAILBOXID=2"), QStringLiteral("AUTO_IMPORT_MAILBOXID=2")}) {
        SCOPED_TRACE(next.toStdString());
        int n = 0;
        for (const auto &[folder, name] : strays) {
            // As a run writes them: the file, and the record of it beside it (no run holds it now).
            const QByteArray bytes = "written by a run of mailbox 2 that ended: " + QByteArray::number(++n);
            m_tmp.write(QDir(m_tmp.path()).relativeFilePath(folder + QLatin1Char('/') + name), bytes);
            const QByteArray line = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + ' ' +
                                    QByteArray::number(bytes.size()) + ' ' + QFile::encodeName(name) + '\n';
            m_tmp.write(QDir(m_tmp.path()).relativeFilePath(folder + QStringLiteral("/.new-files-%1-00000000deadbeef").arg(999990 + n)),
                        line);
        }
        QProcess process;
        start(process, 2, QString(), next);
        const auto [exit, output] = ended(process);
        EXPECT_EQ(exit, 0) << output.toStdString();
        for (const auto &[folder, name] : strays) {
            SCOPED_TRACE(folder.toStdString());
            EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + name));
            EXPECT_EQ(recordsIn(folder), QStringList());
        }
        EXPECT_EQ(contentOf(otherMailboxsFile), otherMailboxsBytes);
        EXPECT_EQ(contentOf(inboundFile), inboundBytes);
    }
}

// The account the runs of another user of the office run as: the system's account of nobody, which
// owns nothing of the office.
constexpr uid_t kOtherUid = 65534;
constexpr gid_t kOtherGid = 65534;

// A lock a run holds: the mailbox's run lock, the work database's import turn, the lock of the
// program folder's settings file.
enum class HeldLock { RunLock, ImportTurn, SettingsLock };

struct HeldLockCase {
    HeldLock lock;
    const char *name;
};

std::string heldLockName(const ::testing::TestParamInfo<HeldLockCase> &info) { return info.param.name; }

void PrintTo(const HeldLockCase &c, std::ostream *out) { *out << c.name; }

// Runs of the agent as two accounts of the office: this one (the test's own) and the other. The
// office has worked for a while (each mailbox imported and filed once, as this account: its
// holding folders and the company folders of the documents and the mail store are there), and its
// share is open to both, as an office sets up a share for all its users: every folder and file
// there may be written by either. New mail has come since. What a run makes there now has the mode
// its account's mask (022) leaves: others may read it, not write it. A run of this account is held
// where it holds the lock of the case, a run of the other account comes next.
class RunsAsTwoAccounts : public RunsAtOnce, public ::testing::WithParamInterface<HeldLockCase> {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a run as another account needs the right to switch to it, which only root has; this test runs as uid "
                         << ::geteuid();
        RunsAtOnce::SetUp();
        if (HasFatalFailure())
            return;
        QProcess probe;
        asTheOtherAccount(probe);
        probe.start(QStringLiteral("id"), {QStringLiteral("-u")});
        if (!probe.waitForFinished(30000) || probe.exitCode() != 0 || probe.readAll().trimmed() != QByteArray::number(kOtherUid))
            GTEST_SKIP() << "this machine does not let a program switch to the account " << kOtherUid;
        for (const qint32 mailbox : {1, 2}) {
            QProcess process;
            asThisAccount(process);
            start(process, mailbox, QString(), QStringLiteral("AUTO_IMPORT_ImportNeeded_FILEALL_MAILBOXID=%1").arg(mailbox));
            const auto [exit, output] = ended(process);
            ASSERT_EQ(exit, 0) << output.toStdString();
            // Later than the mail imported so far: its import moves the marks the settings file keeps.
            deliver(mailbox, 5, 1800);
        }
        openTheOfficeToBothAccounts();
    }

    void openTheOfficeToBothAccounts()
    {
        ASSERT_EQ(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_layout.root).constData(), 0777), 0);
        QDirIterator it(m_layout.root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            if (entry.isSymLink())
                continue;
            const mode_t mode = entry.isDir() || entry.isExecutable() ? 0777 : 0666;
            ASSERT_EQ(::chmod(QFile::encodeName(entry.filePath()).constData(), mode), 0) << entry.filePath().toStdString();
        }
    }

    static void asThisAccount(QProcess &process)
    {
        process.setChildProcessModifier([] { ::umask(022); });
    }
    static void asTheOtherAccount(QProcess &process)
    {
        process.setChildProcessModifier([] {
            ::umask(022);
            if (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGid, kOtherGid, kOtherGid) != 0 ||
                ::setresuid(kOtherUid, kOtherUid, kOtherUid) != 0)
                ::_exit(126);
        });
    }

    QString settingsFile() const { return m_layout.agentFolder + QStringLiteral("ZymAgent.Ini"); }
    // The lock file of the case, and where the stop library holds a run of mailbox 1 with it held:
    // as it opens the work database's lock file (it holds its mailbox, nothing more yet); as it
    // opens the work database's journal to empty the staging tables (the import turn just taken);
    // as it writes its name into the settings file's lock file, which it has just locked.
    QString lockOf(HeldLock lock) const
    {
        switch (lock) {
        case HeldLock::RunLock:
            return lockFile(1);
        case HeldLock::ImportTurn:
            return workLock();
        case HeldLock::SettingsLock:
            break;
        }
        return canonical(m_layout.agentFolder) + QStringLiteral("/ZymAgent.Ini.lock");
    }
    QString heldWith(HeldLock lock) const
    {
        switch (lock) {
        case HeldLock::RunLock:
            return QStringLiteral("open:%1:1").arg(workLock());
        case HeldLock::ImportTurn:
            return QStringLiteral("open:%1/ZymTemp.db-journal:1").arg(canonical(m_layout.agentFolder));
        case HeldLock::SettingsLock:
            break;
        }
        return QStringLiteral("write:%1:1").arg(lockOf(HeldLock::SettingsLock));
    }
    // The mailbox whose run needs the lock held for mailbox 1: its own for the run lock; another
    // for the locks every run of the program folder shares.
    static qint32 otherMailboxFor(HeldLock lock) { return lock == HeldLock::RunLock ? 1 : 2; }

    // A run of mailbox 1 as this account, held with the case's lock.
    void holdTheFirst(QProcess &first)
    {
        asThisAccount(first);
        ASSERT_TRUE(startHeldAt(first, 1, heldWith(GetParam().lock))) << first.readAll().toStdString();
        files::LockFile held(lockOf(GetParam().lock));
        ASSERT_EQ(held.tryLock(), files::LockFile::Outcome::Busy) << held.errorText().toStdString();
    }

    void startAsTheOther(QProcess &process, const QString &commandLine)
    {
        asTheOtherAccount(process);
        start(process, 0, QString(), commandLine);
    }
    std::pair<int, QString> runAsTheOther(qint32 mailbox)
    {
        QProcess process;
        startAsTheOther(process, QStringLiteral("AUTO_IMPORT_ImportNeeded_FILEALL_MAILBOXID=%1").arg(mailbox));
        return ended(process);
    }
    qint64 filed(qint32 mailbox) { return count(QStringLiteral("SELECT COUNT(*) FROM Email WHERE MailboxID = ? AND FiledStatusID = 2"), {mailbox}); }
};

// A run of this account is killed while it holds the case's lock: its lock file stays, readable
// but not writable by the other account. The next run, as the other account, of a mailbox that
// needs the lock takes it at once: it imports its mail, files it and writes its settings, and ends
// well; so does a run of mailbox 1 as the other account, and every message is imported once.
TEST_P(RunsAsTwoAccounts, ALockAKilledRunOfOneAccountHeldIsTakenByARunOfTheOther)
{
    QProcess first;
    holdTheFirst(first);
    if (HasFatalFailure())
        return;
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(30000));
    const QFileInfo left(lockOf(GetParam().lock));
    ASSERT_TRUE(left.exists());
    EXPECT_EQ(left.ownerId(), ::geteuid());
    EXPECT_EQ(left.permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());

    const qint32 mailbox = otherMailboxFor(GetParam().lock);
    const qint64 filedBefore = filed(mailbox);
    const QByteArray settingsBefore = contentOf(settingsFile());
    const auto [exit, output] = runAsTheOther(mailbox);
    EXPECT_EQ(exit, 0) << output.toStdString();
    expectEveryMessageOnce({mailbox}, Strays::Allowed);
    EXPECT_GT(filed(mailbox), filedBefore);
    // The settings file as the other account's run wrote it last, with the marks of the mail it imported.
    EXPECT_EQ(QFileInfo(settingsFile()).ownerId(), kOtherUid);
    EXPECT_NE(contentOf(settingsFile()), settingsBefore);

    const auto [again, againOutput] = runAsTheOther(mailbox == 1 ? 2 : 1);
    EXPECT_EQ(again, 0) << againOutput.toStdString();
    expectEveryMessageOnce();
}

// A run of this account is held while it holds the case's lock, and a run as the other account
// comes. For the mailbox's run lock it finds the mailbox busy, ends 4 and names the run that holds
// it; for the import turn it names that run and waits for it; for the settings lock it waits too.
// Once the first run goes on, both end well and every message is imported once.
TEST_P(RunsAsTwoAccounts, ALiveRunOfOneAccountIsNamedAndWaitedForByARunOfTheOther)
{
    QProcess first;
    holdTheFirst(first);
    if (HasFatalFailure())
        return;
    const QString named = QStringLiteral("(process %1 on ").arg(first.processId());
    const qint32 mailbox = otherMailboxFor(GetParam().lock);
    QProcess second;
    startAsTheOther(second, QStringLiteral("AUTO_IMPORT_ImportNeeded_FILEALL_MAILBOXID=%1").arg(mailbox));
    if (GetParam().lock == HeldLock::RunLock) {
        const auto [exit, output] = ended(second);
        EXPECT_EQ(exit, 4) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("Another run of the agent is working on mailbox 1 ") + named)) << output.toStdString();
    } else if (GetParam().lock == HeldLock::ImportTurn) {
        // Said where it was started: the log, the first run's file, is not the other account's to write.
        QString said;
        const QString waits = QStringLiteral("the import of mailbox %1 waits for it to end").arg(mailbox);
        const QDeadlineTimer deadline(60000);
        while (!said.contains(waits) && !deadline.hasExpired() && !second.waitForFinished(20))
            said += QString::fromLocal8Bit(second.readAll());
        ASSERT_TRUE(said.contains(waits)) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("Another run of the agent ") + named)) << said.toStdString();
    } else {
        const QDeadlineTimer deadline(60000);
        while (!threadAsleep(static_cast<pid_t>(second.processId()), static_cast<pid_t>(second.processId())) && !deadline.hasExpired() &&
               !second.waitForFinished(5)) {
        }
        ASSERT_EQ(second.state(), QProcess::Running) << second.readAll().toStdString();
    }
    letGoOn(first);
    const auto [firstExit, firstOutput] = ended(first);
    EXPECT_EQ(firstExit, 0) << firstOutput.toStdString();
    if (GetParam().lock != HeldLock::RunLock) {
        const auto [exit, output] = ended(second);
        EXPECT_EQ(exit, 0) << output.toStdString();
    }
    for (const qint32 next : {1, 2}) {
        const auto [again, againOutput] = runAsTheOther(next);
        EXPECT_EQ(again, 0) << againOutput.toStdString();
    }
    expectEveryMessageOnce();
}

INSTANTIATE_TEST_SUITE_P(Locks, RunsAsTwoAccounts,
                         ::testing::Values(HeldLockCase{HeldLock::RunLock, "RunLock"}, HeldLockCase{HeldLock::ImportTurn, "ImportTurn"},
                                           HeldLockCase{HeldLock::SettingsLock, "SettingsLock"}),
                         heldLockName);

} // namespace
} // namespace zym::test
