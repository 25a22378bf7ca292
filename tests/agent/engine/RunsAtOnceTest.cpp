// Tests of agent runs at once on a demo office with two mailboxes: a run of the other mailbox, of the same one after the lock file was taken away, or a kill, at each step of an import held there.
#include "common/LogWriter.h"
#include "demo/MailMessage.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/process/LoginName.h"
#include "tests/support/StoppedStart.h"
#include "tests/support/TestSupport.h"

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

#include <sys/types.h>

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

    // New mail in the mailbox's Inbox, each message with a drawing of its own, received an hour ago.
    void deliver(qint32 mailbox, int count)
    {
        demo::OfficeBuilder office(m_layout.root);
        const QDateTime received = QDateTime::currentDateTime().addSecs(-3600);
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

    void start(QProcess &process, qint32 mailbox, const QString &agent = QString())
    {
        process.setWorkingDirectory(agent.isEmpty() ? m_layout.agentFolder : QFileInfo(agent).path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(agent.isEmpty() ? m_agent : agent, {line(mailbox)});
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
        process.setWorkingDirectory(agent.isEmpty() ? m_layout.agentFolder : QFileInfo(agent).path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        return startStopped(process, agent.isEmpty() ? m_agent : agent, {line(mailbox)}, QStringLiteral(ZYM_TEST_STOPAT),
                            stopAt(step, mailbox));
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

// A run that waits for the import turn says so where it was started, on its standard output: its
// mailbox, the run that holds the turn and how long it waits at most; and again when it goes on.
// Meanwhile a run of a third mailbox starts from another workstation's program folder (its own work
// database, the office's log) and ends: the waiting run's line stays in the log, which only a run
// alone with it resets.
TEST_F(RunsAtOnce, ARunWaitingForTheImportTurnIsHeardAndItsLinesOutliveAnotherRunsStart)
{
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
    const QString log = m_layout.logFolder + QStringLiteral("agent/Log2.txt");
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
}

INSTANTIATE_TEST_SUITE_P(Steps, RunsAtOnceAtAStep, ::testing::ValuesIn(kSteps), stepName);
// The steps at which the import holds the staging tables.
std::vector<StepCase> stepsHoldingTheTables()
{
    std::vector<StepCase> steps;
    std::copy_if(std::begin(kSteps), std::end(kSteps), std::back_inserter(steps), [](const StepCase &c) { return c.holdsTheTurn; });
    return steps;
}
INSTANTIATE_TEST_SUITE_P(Steps, RunsAtOnceHoldingTheTables, ::testing::ValuesIn(stepsHoldingTheTables()), stepName);

// How a mailbox's lock file is taken away from the run that holds it.
enum class TakenAway { Removed, Replaced };

struct LockCase {
    StepCase step;
    TakenAway how;
};

void PrintTo(const LockCase &c, std::ostream *out) { *out << c.step.name << (c.how == TakenAway::Removed ? ", removed" : ", replaced"); }

std::string lockCaseName(const ::testing::TestParamInfo<LockCase> &info)
{
    return std::string(info.param.step.name) + (info.param.how == TakenAway::Removed ? "_Removed" : "_Replaced");
}

class RunsAtOnceLockTakenAway : public RunsAtOnce, public ::testing::WithParamInterface<LockCase> {};

// The import of mailbox 1 is held at the step and its lock file is removed, or replaced by another
// file (a copy from a backup), and a second run of mailbox 1 starts: it takes the lock anew and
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
    if (GetParam().how == TakenAway::Removed) {
        ASSERT_TRUE(QFile::remove(lock));
    } else {
        const QString copy = m_tmp.write(QStringLiteral("backup/ZymAgent_MB01.lock"), "a copy from last night's backup\n");
        ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(lock).constData()), 0);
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
    // staging tables, or nothing once that run has ended.
    const QString why = step.holdsTheTurn ? QStringLiteral(" was replaced by another file while this run held it")
                                          : QStringLiteral(" was removed while this run held it");
    EXPECT_TRUE(firstOutput.contains(lock + why)) << firstOutput.toStdString();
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

} // namespace
} // namespace zym::test
