// Tests of the files an office's programs keep, with the real agent and the real filing screen: each stays writable by the other account where two accounts share the office, and the logs of failed runs keep to their bound.
#include "agent/core/AgentLog.h"
#include "demo/MailMessage.h"
#include "demo/OfficeBuilder.h"
#include "platform/db/Database.h"
#include "platform/process/LoginName.h"
#include "tests/support/OfficeAccounts.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/StoppedStart.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <ostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zym::test {
namespace {

// The demo office with a second mailbox (its own user and Maildir), the agent and the filing
// screen in their program folders, each mailbox imported and filed once: the folders the runs
// work in are there.
class OfficeRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const Result<QString> login = processLoginName();
        ASSERT_TRUE(login);
        m_login = login.value();
        ASSERT_TRUE(demo::buildDemoOffice(office(), m_login, QDateTime::currentDateTime()).ok());
        m_layout = demo::OfficeLayout::under(office());
        demo::OfficeBuilder builder(m_layout.root);
        const Result<qint64> user = builder.addUser(QStringLiteral("colleague2"), QStringLiteral("Colleague"), QStringLiteral("2"),
                                                    QStringLiteral("colleague2@harbourvale.example"), false);
        ASSERT_TRUE(user) << user.errorText().toStdString();
        const Result<qint64> mailbox = builder.addMailbox(user.value(), QStringLiteral("Colleague 2"),
                                                          QStringLiteral("colleague2@harbourvale.example"), QStringLiteral("colleague2"));
        ASSERT_TRUE(mailbox) << mailbox.errorText().toStdString();
        ASSERT_EQ(mailbox.value(), 2);
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_AGENT), agent()));
        const QString work = QStringLiteral("ZymTemp.db");
        ASSERT_TRUE(QFile::copy(m_layout.serverFolder + work, m_layout.agentFolder + work));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FILER), filer()));
        ASSERT_TRUE(QFile::setPermissions(filer(), QFile::permissions(QStringLiteral(ZYM_TEST_FILER))));
        for (const qint32 box : {1, 2}) {
            deliver(box, 3);
            QProcess run;
            start(run, QStringLiteral("AUTO_IMPORT_ImportNeeded_FILEALL_MAILBOXID=%1").arg(box));
            const auto [exit, output] = ended(run);
            ASSERT_EQ(exit, 0) << output.toStdString();
        }
    }

    QString office() const { return m_tmp.filePath(QStringLiteral("office")); }
    QString agent() const { return m_layout.agentFolder + QStringLiteral("ZymAgent"); }
    QString filer() const { return m_layout.filerFolder + QStringLiteral("ZymFiler"); }
    QString agentLog() const { return m_layout.logFolder + QStringLiteral("agent/Log2.txt"); }
    static QString store(qint32 mailbox) { return mailbox == 1 ? QStringLiteral("alex.morgan") : QStringLiteral("colleague2"); }

    // New mail in the mailbox's Inbox, received a little later each time.
    void deliver(qint32 mailbox, int count)
    {
        demo::OfficeBuilder builder(m_layout.root);
        for (int i = 0; i < count; ++i) {
            const int n = ++m_delivered;
            demo::MailMessage message;
            message.from(QStringLiteral("Tom Reilly"), QStringLiteral("tom.reilly@northgate-dev.example"))
                .to(store(mailbox), store(mailbox) + QStringLiteral("@harbourvale.example"))
                .subject(QStringLiteral("Site visit note %1").arg(n))
                .date(QDateTime::currentDateTime().addSecs(-7200 + 10 * n))
                .messageId(QStringLiteral("site-visit-%1@northgate-dev.example").arg(n))
                .body(QStringLiteral("Note %1 for mailbox %2.").arg(n).arg(mailbox));
            const Result<QString> name = builder.deliver(store(mailbox), QStringLiteral("Inbox"), message, false);
            ASSERT_TRUE(name) << name.errorText().toStdString();
        }
    }

    // A run of the agent with the command line, as this test's account unless an account is given.
    void start(QProcess &process, const QString &commandLine, const std::optional<OfficeAccount> &account = std::nullopt)
    {
        prepare(process, account);
        process.start(agent(), {commandLine});
        ASSERT_TRUE(process.waitForStarted(30000));
    }
    void prepare(QProcess &process, const std::optional<OfficeAccount> &account)
    {
        process.setWorkingDirectory(m_layout.agentFolder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setProcessEnvironment(environmentOf(account));
        if (account) {
            const OfficeAccount as = *account;
            process.setChildProcessModifier([as] {
                if (!becomeAccount(as, 002))
                    ::_exit(126);
            });
        }
    }
    // An environment of the account's own: its home and configuration folders, the office's user
    // for the login name (the accounts have no entry of their own in the system's list of users).
    QProcessEnvironment environmentOf(const std::optional<OfficeAccount> &account)
    {
        const QString home = m_tmp.filePath(QStringLiteral("home-%1").arg(account ? QLatin1String(account->name) : QLatin1String("test")));
        if (!QFileInfo::exists(home)) {
            EXPECT_TRUE(QDir().mkpath(home + QStringLiteral("/config")) && QDir().mkpath(home + QStringLiteral("/run")));
            if (account) {
                for (const QString &folder : {home, home + QStringLiteral("/config"), home + QStringLiteral("/run")})
                    EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), account->uid, account->gid), 0);
            }
            EXPECT_EQ(::chmod(QFile::encodeName(home + QStringLiteral("/run")).constData(), 0700), 0);
        }
        QProcessEnvironment environment = unattendedEnvironment(home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("USER"), m_login);
        environment.insert(QStringLiteral("LOGNAME"), m_login);
        return environment;
    }
    static std::pair<int, QString> ended(QProcess &process)
    {
        EXPECT_TRUE(process.waitForFinished(120000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
    }
    std::pair<int, QString> run(const QString &commandLine, const std::optional<OfficeAccount> &account = std::nullopt)
    {
        QProcess process;
        start(process, commandLine, account);
        return ended(process);
    }

    // The files in the folder whose names the pattern matches.
    static QStringList filesMatching(const QString &folder, const QString &pattern)
    {
        const QRegularExpression matching(pattern);
        QStringList found;
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (matching.match(name).hasMatch())
                found << name;
        }
        return found;
    }

    TempFolder m_tmp;
    demo::OfficeLayout m_layout;
    QString m_login;
    int m_delivered = 0;
};

// How the office's folders are set up for its group: folders 0775, files 0664, and each account's
// mask 002; with each folder set-group-id or not.
enum class Folders { Plain, SetGroupId };

void PrintTo(Folders folders, std::ostream *out) { *out << (folders == Folders::Plain ? "Plain" : "SetGroupId"); }

// The office shared by two accounts through the office's group, which the programs run as in
// turn and at once.
class SharedOffice : public OfficeRoad, public ::testing::WithParamInterface<Folders> {
protected:
    void SetUp() override
    {
        if (const std::string why = whyAccountsCannotBeUsed(); !why.empty())
            GTEST_SKIP() << why;
        OfficeRoad::SetUp();
        if (HasFatalFailure())
            return;
        shareTheOffice();
    }

    // Every folder and file of the office its group's, as an administrator sets a share up for the
    // users of an office. The logs, and the journals the data files keep beside them, are taken
    // away: the accounts make them anew, as on a new office.
    void shareTheOffice()
    {
        ASSERT_EQ(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755), 0);
        const mode_t folderMode = GetParam() == Folders::SetGroupId ? 02775 : 0775;
        std::vector<QString> entries{m_layout.root};
        QDirIterator it(m_layout.root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries.push_back(it.next());
        for (const QString &entry : entries) {
            const QFileInfo info(entry);
            if (info.isSymLink())
                continue;
            if (info.isFile() && (entry.endsWith(QLatin1String("-journal")) || entry.startsWith(m_layout.logFolder))) {
                ASSERT_TRUE(QFile::remove(entry)) << entry.toStdString();
                continue;
            }
            const mode_t mode = info.isDir() ? folderMode : info.isExecutable() ? 0775 : 0664;
            ASSERT_EQ(::chown(QFile::encodeName(entry).constData(), 0, kOfficeGroup), 0) << entry.toStdString();
            ASSERT_EQ(::chmod(QFile::encodeName(entry).constData(), mode), 0) << entry.toStdString();
        }
    }

    static const OfficeAccount &otherThan(const OfficeAccount &account)
    {
        return account.uid == kFirstAccount.uid ? kSecondAccount : kFirstAccount;
    }
    // The files both accounts write, each still writable by both.
    void expectWritableByBoth(const QStringList &files, const std::string &after)
    {
        for (const QString &file : files) {
            EXPECT_TRUE(QFileInfo::exists(file)) << after << ": " << file.toStdString();
            for (const OfficeAccount &account : {kFirstAccount, kSecondAccount})
                EXPECT_TRUE(writableBy(account, file)) << after << ": " << file.toStdString() << " by the " << account.name << " account";
        }
    }
    QStringList agentsFiles() const
    {
        return {m_layout.agentFolder + QStringLiteral("ZymAgent.Ini"), agentLog(), m_layout.agentFolder + QStringLiteral("ZymTemp.db"),
                m_layout.agentFolder + QStringLiteral("ZymTemp.db-journal")};
    }
    // The fallback files of a log no run could write: none.
    void expectNoFallbackLogs()
    {
        EXPECT_EQ(filesMatching(QFileInfo(agentLog()).path(), QStringLiteral("^Log2\\d{1,2}\\.txt$")), QStringList());
    }
    // Each message of the mailboxes' stores stored once.
    void expectEveryMessageOnce()
    {
        Result<Database> db = Database::open(m_layout.emailFile());
        ASSERT_TRUE(db);
        for (const qint32 mailbox : {1, 2}) {
            QStringList inStore;
            QDirIterator it(m_layout.mailFolder + store(mailbox), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QFileInfo file(it.next());
                if (file.dir().dirName() == QLatin1String("cur") || file.dir().dirName() == QLatin1String("new"))
                    inStore << file.fileName().section(QLatin1Char(':'), 0, 0);
            }
            const Result<QList<QVariantMap>> rows =
                db.value().query(QStringLiteral("SELECT OutlookMsgUniqueID FROM Email WHERE MailboxID = ?"), {mailbox});
            ASSERT_TRUE(rows);
            QStringList stored;
            for (const QVariantMap &row : rows.value())
                stored << row.value(QStringLiteral("OutlookMsgUniqueID")).toString();
            inStore.sort();
            stored.sort();
            EXPECT_EQ(stored, inStore) << "mailbox " << mailbox;
        }
    }

    // A session of the filing screen as the account, from the filer's program folder: the screen
    // shows its list without a box on the way, an e-mail not yet junked is allocated to Junk and
    // saved by a refresh, and the screen is asked to end, as the session ends, which saves, compacts
    // its work database and quits. Then the work database, the screen's settings file and its log
    // are writable by both accounts, and the work database is the account's, of the office's group.
    void useTheScreen(const OfficeAccount &account, int round, QStringList &junked)
    {
        const QStringList files = {m_layout.filerFolder + QStringLiteral("ZymTemp.db"),
                                   m_layout.filerFolder + QStringLiteral("ZymAgent.Ini"),
                                   m_layout.logFolder + QStringLiteral("filer/Log2.txt")};
        const std::string which = std::string("the screen of the ") + account.name + " account, " + std::to_string(round);
        SCOPED_TRACE(which);
        const QString folder = m_tmp.filePath(QStringLiteral("drive-%1").arg(round));
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), account.uid, account.gid), 0);
        ProgramDriver driver(folder, QStringLiteral(ZYM_TEST_FILERDRIVER));
        QString error;
        ASSERT_TRUE(driver.ready(&error)) << error.toStdString();
        for (const char *pipe : {"commands", "answers"})
            ASSERT_EQ(::chown(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(pipe)).constData(), account.uid, account.gid), 0);
        QProcess screen;
        screen.setWorkingDirectory(m_layout.filerFolder);
        screen.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment environment = environmentOf(account);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        screen.setProcessEnvironment(driver.environment(environment));
        const OfficeAccount as = account;
        screen.setChildProcessModifier([as] {
            if (!becomeAccount(as, 002))
                ::_exit(126);
        });
        screen.start(filer(), {});
        ASSERT_TRUE(screen.waitForStarted(30000));

        // The screen is there once its list holds the e-mails; a box on the way (the work
        // database that cannot be used) is answered and told.
        QStringList told;
        std::optional<QStringList> lines;
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired() && screen.state() == QProcess::Running) {
            const std::optional<QStringList> windows = driver.ask({QStringLiteral("windows")}, &error);
            ASSERT_TRUE(windows) << error.toStdString();
            if (!ProgramDriver::boxes(*windows).isEmpty()) {
                if (const std::optional<QStringList> box = driver.ask({QStringLiteral("answer"), QStringLiteral("OK")}, &error))
                    told << box->join(QLatin1Char('\t'));
            } else if (ProgramDriver::shows(*windows, QStringLiteral("MDIForm1"))) {
                lines = driver.ask({QStringLiteral("lines")}, &error);
                if (lines && !lines->join(QString()).isEmpty())
                    break;
            }
            QThread::msleep(100);
        }
        EXPECT_TRUE(told.isEmpty()) << told.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(lines && !lines->join(QString()).isEmpty()) << "the filing screen did not show";

        // An allocation: an e-mail of the list to Junk, saved by a refresh.
        QString subject;
        for (const QString &line : std::as_const(*lines)) {
            if (!line.isEmpty() && !junked.contains(line)) {
                subject = line;
                break;
            }
        }
        ASSERT_FALSE(subject.isEmpty()) << lines->join(QLatin1Char('|')).toStdString();
        junked << subject;
        ASSERT_TRUE(driver.ask({QStringLiteral("line"), subject}, &error)) << error.toStdString();
        ASSERT_TRUE(driver.ask({QStringLiteral("trigger"), QStringLiteral("mnuoptQuickFile_Junk")}, &error)) << error.toStdString();
        ASSERT_TRUE(driver.ask({QStringLiteral("click"), QStringLiteral("MDIForm1"), QStringLiteral("cmdRefresh")}, &error))
            << error.toStdString();
        ASSERT_TRUE(driver.ask({QStringLiteral("idle")}, &error)) << error.toStdString();
        const std::optional<QStringList> windows = driver.ask({QStringLiteral("windows")}, &error);
        ASSERT_TRUE(windows) << error.toStdString();
        EXPECT_EQ(ProgramDriver::boxes(*windows), QStringList());
        Result<Database> email = Database::open(m_layout.emailFile());
        ASSERT_TRUE(email);
        EXPECT_NE(email.value().queryValue(QStringLiteral("SELECT MAX(DiscardYN) FROM Email WHERE EmailSubject = ?"), {subject})
                      .valueOr(QVariant())
                      .toInt(),
                  0)
            << subject.toStdString();

        // Asked to end, as the session ends: it saves, compacts its work database and quits.
        ::kill(static_cast<pid_t>(screen.processId()), SIGTERM);
        ASSERT_TRUE(screen.waitForFinished(120000));
        EXPECT_EQ(screen.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(screen.exitCode(), 0);
        expectWritableByBoth(files, which);
        struct stat work {};
        ASSERT_EQ(::stat(QFile::encodeName(files.first()).constData(), &work), 0);
        EXPECT_EQ(work.st_uid, account.uid);
        EXPECT_EQ(work.st_gid, kOfficeGroup);
    }
    QString command(qint32 mailbox) const { return QStringLiteral("AUTO_IMPORT_ImportNeeded_FILEALL_MAILBOXID=%1").arg(mailbox); }
};

// Each account's runs, one after the other, end well, write their settings and start a log of
// their own lines in Log2.txt; then a run of one account is held after it began its log while a
// run of the other does its whole work, which adds its lines to that log; then runs of both go at
// once, round after round. After each, the settings file, the log and the work database (with its
// journal) are still writable by both accounts, no line went to a fallback file, and every message
// is stored once.
TEST_P(SharedOffice, EachAccountsAgentRunsInTurnAndAtOnceEndWellAndLeaveTheirFilesToTheOther)
{
    const QString settings = m_layout.agentFolder + QStringLiteral("ZymAgent.Ini");
    int number = 0;
    for (const OfficeAccount &account : {kFirstAccount, kSecondAccount, kFirstAccount, kSecondAccount}) {
        const qint32 mailbox = ++number % 2 + 1;
        const std::string which = std::string("run ") + std::to_string(number) + " in turn, by the " + account.name + " account";
        deliver(mailbox, 2);
        const QByteArray before = contentOf(settings);
        const auto [exit, output] = run(command(mailbox), account);
        ASSERT_EQ(exit, 0) << which << ": " << output.toStdString();
        EXPECT_NE(contentOf(settings), before) << which;
        EXPECT_TRUE(contentOf(agentLog()).contains("Finished Import..")) << which;
        expectWritableByBoth(agentsFiles(), which);
        expectNoFallbackLogs();
    }

    // Held as it takes its turn at the work database, after its log was begun.
    deliver(1, 2);
    deliver(2, 2);
    QProcess first;
    prepare(first, kFirstAccount);
    const QString turn = QFileInfo(m_layout.agentFolder + QStringLiteral("ZymTemp.db")).canonicalFilePath() + QStringLiteral(".lock");
    ASSERT_TRUE(startStopped(first, agent(), {command(1)}, QStringLiteral(ZYM_TEST_STOPAT), QStringLiteral("open:%1:1").arg(turn)))
        << first.readAll().toStdString();
    const QByteArray begun = contentOf(agentLog());
    const auto [secondExit, secondOutput] = run(command(2), kSecondAccount);
    EXPECT_EQ(secondExit, 0) << secondOutput.toStdString();
    letGoOn(first);
    const auto [firstExit, firstOutput] = ended(first);
    EXPECT_EQ(firstExit, 0) << firstOutput.toStdString();
    const QByteArray both = contentOf(agentLog());
    EXPECT_TRUE(both.startsWith(begun));
    EXPECT_EQ(both.count("Finished Import.."), 2) << both.toStdString();
    expectWritableByBoth(agentsFiles(), "the held run and the other account's beside it");
    expectNoFallbackLogs();

    for (int round = 1; round <= 3; ++round) {
        const std::string which = "round " + std::to_string(round) + " at once";
        deliver(1, 2);
        deliver(2, 2);
        QProcess runs[2];
        start(runs[0], command(round % 2 + 1), kFirstAccount);
        start(runs[1], command((round + 1) % 2 + 1), kSecondAccount);
        for (QProcess &process : runs) {
            const auto [exit, output] = ended(process);
            EXPECT_EQ(exit, 0) << which << ": " << output.toStdString();
        }
        EXPECT_TRUE(contentOf(agentLog()).contains("Finished Import..")) << which;
        expectWritableByBoth(agentsFiles(), which);
        expectNoFallbackLogs();
    }
    expectEveryMessageOnce();
}

// The filing screen of one account saves an allocation and quits, which compacts its work
// database; a screen of the other account opens from the same program folder without a word about
// that file, saves an allocation of its own and quits; and the first account's screen once more.
// After each, the work database, the screen's settings file and its log are still writable by both.
TEST_P(SharedOffice, AScreenOfOneAccountQuitsAndOneOfTheOtherOpensAndSaves)
{
    QStringList junked;
    int round = 0;
    for (const OfficeAccount &account : {kFirstAccount, kSecondAccount, kFirstAccount}) {
        useTheScreen(account, ++round, junked);
        if (HasFatalFailure())
            return;
    }
}

// A work database an earlier version left to one account alone (its Quit compacted it into a file
// of that account's own group, 0644): the other account's screen opens without a word and saves,
// all the file held still in it; then the first account's screen opens and saves as well.
TEST_P(SharedOffice, AWorkFileAnEarlierVersionLeftToOneAccountIsTakenOverByTheOthersScreen)
{
    const QString work = m_layout.filerFolder + QStringLiteral("ZymTemp.db");
    QStringList junked;
    useTheScreen(kFirstAccount, 1, junked);
    ASSERT_FALSE(HasFatalFailure());
    const auto kept = [&]() -> QVariant {
        Result<Database> db = Database::open(work);
        return db ? db.value().queryValue(QStringLiteral("SELECT Note FROM zzKept")).valueOr(QVariant()) : QVariant();
    };
    {
        Result<Database> db = Database::open(work);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db.value().executeScript(QStringLiteral("CREATE TABLE zzKept (Note TEXT); INSERT INTO zzKept VALUES ('kept');")));
    }
    for (const QString &file : QDir(m_layout.filerFolder).entryList({QStringLiteral("ZymTemp.db*")}, QDir::Files | QDir::Hidden))
        ASSERT_EQ(::chown(QFile::encodeName(m_layout.filerFolder + file).constData(), kFirstAccount.uid, kFirstAccount.gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(work).constData(), 0644), 0);
    ASSERT_FALSE(writableBy(kSecondAccount, work));

    useTheScreen(kSecondAccount, 2, junked);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(kept(), QVariant(QStringLiteral("kept")));
    useTheScreen(kFirstAccount, 3, junked);
    EXPECT_EQ(kept(), QVariant(QStringLiteral("kept")));
}

std::string foldersName(const ::testing::TestParamInfo<Folders> &param)
{
    return param.param == Folders::Plain ? "Plain" : "SetGroupId";
}

INSTANTIATE_TEST_SUITE_P(Folders, SharedOffice, ::testing::Values(Folders::Plain, Folders::SetGroupId), foldersName);

// A mailbox whose store is gone: every run of it fails. The office has failed so for days already,
// with a log moved aside for each failure (a few short of the bound) and two fallback files of the
// old kind beside the log. Run after run, the logs moved aside keep to their bound, every failure
// of these runs among them (the newest above all), the oldest gone; the fallback files are gone,
// one that held a failure's end kept as a log moved aside.
TEST_F(OfficeRoad, AMailboxThatFailsAtEveryRunKeepsItsMovedAsideLogsWithinTheBound)
{
    ASSERT_TRUE(QDir(m_layout.mailFolder + store(2)).removeRecursively());
    const QString folder = QFileInfo(agentLog()).path() + QLatin1Char('/');
    const QByteArray failure = "01/01 00:00:00 | UserIDNo: 2 | The run ended with errors (exit status 1): the store is missing\n";
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier; // newest first
    for (int day = 1; day <= zym::kKeptMovedAsideLogs - 5; ++day) {
        const QString name = QStringLiteral("Log2") + now.addSecs(-3 * 3600 * day).toString(QStringLiteral("ddMMyy HHmmss")) + QStringLiteral(".txt");
        m_tmp.write(QDir(m_tmp.path()).relativeFilePath(folder + name), failure);
        earlier << name;
    }
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(folder + QStringLiteral("Log231.txt")), failure);
    m_tmp.write(QDir(m_tmp.path()).relativeFilePath(folder + QStringLiteral("Log207.txt")), "01/01 00:00:00 | UserIDNo: 2 | Starting Import..\n");
    const QString archived = QStringLiteral("^Log2\\d{6} \\d{6}(_\\d+)?\\.txt$");

    QStringList failures; // the logs of this test's runs moved aside, oldest first
    constexpr int kRuns = 12;
    for (int n = 1; n <= kRuns; ++n) {
        SCOPED_TRACE(n);
        const QStringList before = filesMatching(folder, archived);
        const auto [exit, output] = run(QStringLiteral("AUTO_IMPORT_ImportNeeded_FILEALL_MAILBOXID=2"));
        ASSERT_NE(exit, 0) << output.toStdString();
        ASSERT_TRUE(contentOf(agentLog()).contains("The run ended with errors")) << contentOf(agentLog()).toStdString();
        const QStringList after = filesMatching(folder, archived);
        EXPECT_LE(after.size(), zym::kKeptMovedAsideLogs);
        QStringList added;
        for (const QString &name : after) {
            if (!before.contains(name))
                added << name;
        }
        // The previous run's log moved aside (the first run's start: the fallback file that held a
        // failure too).
        ASSERT_EQ(added.size(), 1) << added.join(QLatin1Char(' ')).toStdString();
        if (n > 1)
            failures << added;
        for (const QString &name : std::as_const(failures)) {
            EXPECT_TRUE(after.contains(name)) << name.toStdString();
            EXPECT_TRUE(contentOf(folder + name).contains("The run ended with errors (exit status")) << name.toStdString();
        }
    }
    EXPECT_EQ(filesMatching(folder, QStringLiteral("^Log2\\d{1,2}\\.txt$")), QStringList());
    const QStringList kept = filesMatching(folder, archived);
    EXPECT_EQ(kept.size(), zym::kKeptMovedAsideLogs);
    // The earlier ones kept are the newest of them.
    for (int i = 0; i < earlier.size(); ++i)
        EXPECT_EQ(kept.contains(earlier.at(i)), i < zym::kKeptMovedAsideLogs - kRuns) << earlier.at(i).toStdString();
}

} // namespace
} // namespace zym::test
