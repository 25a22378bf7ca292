// Tests of the log line, the log folder and file, the fallback file and the bound on report chains.
#include "common/Log.h"

#include "common/FileHelpers.h"
#include "common/LogWriter.h"
#include "common/Messages.h"
#include "tests/common/CommonFixture.h"
#include "tests/support/OfficeAccounts.h"
#include "tests/support/StoppedStart.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QThread>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <ctime>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zym::test {
namespace {

class CommonLog : public CommonFixture {
protected:
    // Puts a file at path that exists but cannot be opened for writing, as a log held by another
    // program is (a link to a kernel file that refuses writes, even to root).
    bool hold(const QString &path)
    {
        QDir().mkpath(fleGet_Path(path));
        QFile probe(QStringLiteral("/proc/sys/kernel/ostype"));
        if (!probe.exists() || !QFile::link(QStringLiteral("/proc/sys/kernel/ostype"), path))
            return false;
        QFile held(path);
        return held.exists() && !held.open(QIODevice::WriteOnly | QIODevice::Append);
    }
};

TEST_F(CommonLog, LineFormat)
{
    struct Case {
        QDateTime time;
        qint64 user;
        const char *text;
        const char *line;
    };
    const Case cases[] = {
        {QDateTime(QDate(2024, 3, 7), QTime(14, 2, 9)), 2, "Error: Disk full.", "07/03 14:02:09 | UserIDNo: 2 | Error: Disk full."},
        {QDateTime(QDate(2023, 12, 31), QTime(0, 0, 0)), 0, "Start", "31/12 00:00:00 | UserIDNo: 0 | Start"},
        {QDateTime(QDate(2023, 1, 5), QTime(23, 59, 59)), 1234, "", "05/01 23:59:59 | UserIDNo: 1234 | "},
        {QDateTime(QDate(2026, 10, 9), QTime(9, 5, 7, 999)), 5, "x", "09/10 09:05:07 | UserIDNo: 5 | x"},
        {QDateTime(), 3, "No time", " | UserIDNo: 3 | No time"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LogWriter::formatLine(c.time, c.user, QString::fromLatin1(c.text)), QString::fromLatin1(c.line));
        EXPECT_EQ(LogWriter::lineBytes(c.time, c.user, QString::fromLatin1(c.text)), QByteArray(c.line) + '\n');
    }
    // The file holds the line in UTF-8.
    const QString text = QStringLiteral("Zürich \u20ac \U0001F600");
    EXPECT_EQ(LogWriter::lineBytes(QDateTime(QDate(2024, 3, 7), QTime(1, 2, 3)), -4, text),
              QByteArray("07/03 01:02:03 | UserIDNo: -4 | ") + text.toUtf8() + '\n');
    EXPECT_EQ(LogWriter::formatLine(QDateTime(QDate(2024, 3, 7), QTime(1, 2, 3)), -4, text),
              QStringLiteral("07/03 01:02:03 | UserIDNo: -4 | ") + text);
}

// The clock keeps the zone's offset for a while; across a change of summer time, and with the
// system clock set back, its times stay those of the C library's local time.
TEST_F(CommonLog, LocalClockFollowsTheZoneAcrossItsChanges)
{
    const QByteArray tzBefore = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    const auto restore = qScopeGuard([&] {
        if (hadTz)
            qputenv("TZ", tzBefore);
        else
            qunsetenv("TZ");
        tzset();
    });
    const struct {
        const char *zone;
        QDateTime change; // UTC
    } cases[] = {
        {"Europe/London", QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC)},
        {"Europe/London", QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC)},
        {"Asia/Kathmandu", QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC)}, // +5:45 all year
        {"Australia/Lord_Howe", QDateTime(QDate(2026, 4, 4), QTime(15, 0), Qt::UTC)}, // half an hour back
    };
    const QString format = QStringLiteral("dd/MM HH:mm:ss");
    for (const auto &c : cases) {
        qputenv("TZ", c.zone);
        tzset();
        SCOPED_TRACE(c.zone);
        LocalClock clock;
        const qint64 change = c.change.toMSecsSinceEpoch();
        // Forward a second short of every minute from 40 minutes before the change, then back.
        for (qint64 ms = change - 40 * 60000; ms <= change + 40 * 60000; ms += 59000)
            ASSERT_EQ(clock.at(ms).toString(format), QDateTime::fromMSecsSinceEpoch(ms).toString(format)) << ms;
        for (qint64 ms = change + 40 * 60000; ms >= change - 40 * 60000; ms -= 61000)
            ASSERT_EQ(clock.at(ms).toString(format), QDateTime::fromMSecsSinceEpoch(ms).toString(format)) << ms;
    }
}

TEST_F(CommonLog, LoggingOffTouchesNothing)
{
    LogIt(QStringLiteral("Nothing"));
    EXPECT_FALSE(QFileInfo::exists(m_logFolder));
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(CommonLog, FirstLineCreatesTheFolderAndTheFileAndLinesAppend)
{
    m_logging = true;
    LogIt(QStringLiteral("First"));
    LogIt(QStringLiteral("Second"));
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | First"),
                                       QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | Second")}));
    EXPECT_TRUE(m_ui.calls().empty());
}

// On the system's clock, lines written within the same second by different users each name their
// user, and each line carries the local time it was written at.
TEST_F(CommonLog, LinesOnTheSystemClockNameTheirOwnUserAndTime)
{
    qint64 user = 3;
    LogSettings settings;
    settings.enabled = [] { return true; };
    settings.logFile = [this] { return m_logFolder + m_logName; };
    settings.userIdNo = [&user] { return user; };
    LogWriter writer(settings);
    const auto stamp = [](const QDateTime &t) { return t.toString(QStringLiteral("dd/MM HH:mm:ss")); };
    QStringList allowed;
    for (int round = 0; round < 3; ++round) {
        const QDateTime before = QDateTime::currentDateTime();
        writer.write(QStringLiteral("first"));
        user = 4;
        writer.write(QStringLiteral("second"));
        user = 3;
        const QDateTime after = QDateTime::currentDateTime();
        allowed << stamp(before) << stamp(after);
    }
    // The same user again, a second later.
    user = 4;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == second)
        QThread::msleep(20);
    const QDateTime before = QDateTime::currentDateTime();
    writer.write(QStringLiteral("late"));
    const QDateTime after = QDateTime::currentDateTime();
    QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral(" | UserIDNo: 4 | late")));
    EXPECT_TRUE(lines.last().startsWith(stamp(before)) || lines.last().startsWith(stamp(after))) << lines.last().toStdString();
    lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines.at(i).toStdString());
        EXPECT_TRUE(lines.at(i).endsWith(i % 2 == 0 ? QStringLiteral(" | UserIDNo: 3 | first")
                                                    : QStringLiteral(" | UserIDNo: 4 | second")));
        EXPECT_TRUE(allowed.mid((i / 2) * 2, 2).contains(lines.at(i).left(14)));
    }
}

// The log stays open between lines; what happens to the file at the log's path in between (the
// run's reset renames or deletes it, another program writes to it) decides where the next line goes.
TEST_F(CommonLog, EachLineGoesToTheFileAtTheLogPathAsItIsThen)
{
    struct Case {
        const char *name;
        std::function<void(const QString &log, const QString &aside)> between;
        QStringList log;
        QStringList aside;
    };
    const QString first = QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | First");
    const QString second = QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | Second");
    const auto append = [](const QString &path, const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        file.write(text);
    };
    const Case cases[] = {
        {"left alone", [](const QString &, const QString &) {}, {first, second}, {}},
        {"another program appends", [&](const QString &log, const QString &) { append(log, "Other\n"); },
         {first, QStringLiteral("Other"), second}, {}},
        {"renamed as an archive", [](const QString &log, const QString &aside) { ASSERT_TRUE(QFile::rename(log, aside)); },
         {second}, {first}},
        {"deleted", [](const QString &log, const QString &) { ASSERT_TRUE(QFile::remove(log)); }, {second}, {}},
        {"replaced", [&](const QString &log, const QString &aside) {
             ASSERT_TRUE(QFile::rename(log, aside));
             append(log, "New\n");
         },
         {QStringLiteral("New"), second}, {first}},
    };
    // The first line each copy of the expected lines stands for.
    const auto times = [&first](const QStringList &lines, int firsts) {
        QStringList out;
        for (const QString &line : lines) {
            for (int i = 0; i < (line == first ? firsts : 1); ++i)
                out << line;
        }
        return out;
    };
    m_logging = true;
    // A short log is looked after differently from a long one: the change comes after the first
    // line, and after a few hundred.
    for (const int firsts : {1, 300}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(firsts);
            const QString aside = m_logFolder + QStringLiteral("Log2 archive.txt");
            QFile::remove(logPath());
            QFile::remove(aside);
            for (int i = 0; i < firsts; ++i)
                LogIt(QStringLiteral("First"));
            c.between(logPath(), aside);
            LogIt(QStringLiteral("Second"));
            EXPECT_EQ(logLines(), times(c.log, firsts));
            QStringList asideLines;
            QFile file(aside);
            if (file.open(QIODevice::ReadOnly))
                asideLines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            EXPECT_EQ(asideLines, times(c.aside, firsts));
        }
    }
    EXPECT_TRUE(m_ui.calls().empty());
}

TEST_F(CommonLog, AnotherLogPathTakesTheNextLine)
{
    m_logging = true;
    LogIt(QStringLiteral("First"));
    m_logName = QStringLiteral("Log3.txt");
    LogIt(QStringLiteral("Second"));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | Second")});
    m_logName = QStringLiteral("Log2.txt");
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | First")});
}

TEST_F(CommonLog, ATextWithLineBreaksIsOneEntryPrefixedOnce)
{
    m_logging = true;
    LogIt(QStringLiteral("SQL:-\nSELECT *\nFROM Email"));
    EXPECT_EQ(logLines(), (QStringList{QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | SQL:-"), QStringLiteral("SELECT *"),
                                       QStringLiteral("FROM Email")}));
}

TEST_F(CommonLog, AnUnopenableLogGoesToTheFallbackFile)
{
    m_logging = true;
    if (!hold(logPath()))
        GTEST_SKIP() << "no file here that refuses writes";
    LogIt(QStringLiteral("Moved aside"));

    const QString fallback = m_logFolder + QStringLiteral("Log242.txt");
    QFile file(fallback);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | Moved aside\n"));
    // The main file's failure is shown as a warning; nothing is counted as an error.
    ASSERT_EQ(shown(UiCallKind::Warning).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Warning)[0].contains(QStringLiteral(" File_Open2: ") + logPath()));
    EXPECT_EQ(m_messages.errorCount(), 0);

    // The next line tries the main file first again: once it is free the line lands there.
    ASSERT_TRUE(QFile::remove(logPath()));
    m_fallbackNumber = 7;
    LogIt(QStringLiteral("Back"));
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | Back")});
    EXPECT_FALSE(QFileInfo::exists(m_logFolder + QStringLiteral("Log27.txt")));
}

TEST_F(CommonLog, NeitherFileOpensAndTheLineIsReportedLost)
{
    m_logging = true;
    if (!hold(logPath()) || !hold(m_logFolder + QStringLiteral("Log242.txt")))
        GTEST_SKIP() << "no file here that refuses writes";
    LogIt(QStringLiteral("Lost"));
    EXPECT_EQ(shown(UiCallKind::Error),
              QStringList{QStringLiteral("Cannot open file ") + m_logFolder + QStringLiteral("Log242.txt!!!!")});
    EXPECT_EQ(m_messages.errorCount(), 1);
}

TEST_F(CommonLog, AnErrorThatCannotBeLoggedEndsAfterAFewBoxes)
{
    m_logging = true;
    // A file where the log folder should be: the folder cannot be made, and no file can be opened.
    m_tmp.write(QStringLiteral("blocked"), "not a folder");
    m_logFolder = appFolder() + QStringLiteral("blocked/Log/");

    ShowErr(QStringLiteral("Disk full."));

    const QStringList errors = shown(UiCallKind::Error);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.first(), QStringLiteral("Disk full."));
    EXPECT_TRUE(errors.last().startsWith(QStringLiteral("Cannot open file ")));
    EXPECT_LE(m_ui.calls().size(), 16u);
    // Each failed line costs the same few boxes; the chain never feeds itself.
    const size_t perLine = m_ui.calls().size();
    LogIt(QStringLiteral("Another"));
    EXPECT_LT(m_ui.calls().size(), 2 * perLine);
    EXPECT_FALSE(QFileInfo::exists(m_logFolder));
}

TEST_F(CommonLog, ALogNameTooShortForAFallbackLosesTheLineQuietly)
{
    m_logging = true;
    m_logName = QStringLiteral("L");
    if (!hold(logPath()))
        GTEST_SKIP() << "no file here that refuses writes";
    LogIt(QStringLiteral("Lost"));
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());
}

// Lines written while a list is held go into it, in their order and past the switch as it was
// then; written later they follow the lines written meanwhile, and join a list held then.
TEST_F(CommonLog, HeldLinesAreWrittenLaterInTheirOrder)
{
    m_logging = true;
    LogWriter &writer = LogWriter::current();
    QStringList held;
    writer.hold(&held);
    LogIt(QStringLiteral("held 1"));
    LogIt(QStringLiteral("held 2"));
    writer.hold(nullptr);
    m_logging = false;
    LogIt(QStringLiteral("off"));
    m_logging = true;
    LogIt(QStringLiteral("now"));
    EXPECT_EQ(held, (QStringList{QStringLiteral("held 1"), QStringLiteral("held 2")}));
    QStringList other;
    writer.hold(&other);
    writer.writeHeld({QStringLiteral("joins")});
    writer.hold(nullptr);
    EXPECT_EQ(other, QStringList{QStringLiteral("joins")});
    m_logging = false;
    writer.writeHeld(held);
    const QString prefix = QStringLiteral("07/03 14:02:09 | UserIDNo: 7 | ");
    EXPECT_EQ(logLines(), (QStringList{prefix + QStringLiteral("now"), prefix + QStringLiteral("held 1"),
                                       prefix + QStringLiteral("held 2")}));
}

// Lines written by several threads at once each reach the file whole, once.
TEST_F(CommonLog, LinesOfSeveralThreadsEachArriveWhole)
{
    LogSettings settings;
    settings.enabled = [] { return true; };
    settings.logFile = [this] { return m_logFolder + m_logName; };
    LogWriter writer(settings);
    constexpr int kThreads = 4;
    constexpr int kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&writer, t] {
            for (int i = 0; i < kLines; ++i)
                writer.write(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(40, QLatin1Char('x')));
        });
    for (std::thread &thread : threads)
        thread.join();
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), kThreads * kLines);
    QSet<QString> seen;
    for (const QString &line : lines) {
        const QString text = line.section(QStringLiteral(" | "), 2);
        EXPECT_TRUE(text.startsWith(QStringLiteral("thread ")) && text.endsWith(QString(40, QLatin1Char('x')))) << line.toStdString();
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

// The log of an office whose programs run as several accounts that share it through a group: a
// log folder of the office's group that the group may write.
class SharedLog : public CommonLog {
protected:
    void SetUp() override
    {
        CommonLog::SetUp();
        if (const std::string why = whyAccountsCannotBeUsed(); !why.empty())
            GTEST_SKIP() << why;
        m_logging = true;
        ASSERT_EQ(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir().mkpath(m_logFolder));
        shareFolder(0, kOfficeGroup, 0775);
    }

    void shareFolder(uid_t owner, gid_t group, mode_t mode)
    {
        ASSERT_EQ(::chown(QFile::encodeName(m_logFolder).constData(), owner, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(m_logFolder).constData(), mode), 0);
    }
    // A log an earlier version of the programs left, made by the first account.
    void leaveLog(gid_t group, mode_t mode)
    {
        const QString path = logPath();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("07/03 14:02:09 | UserIDNo: 7 | first 0\n");
        file.close();
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kFirstAccount.uid, group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    // Lines written by the account's own writer (one process), as a run of it writes them.
    int writeAs(const OfficeAccount &account, const QStringList &texts)
    {
        return runAsAccount(account, 022, [&] {
            for (const QString &text : texts)
                LogIt(text);
            return 0;
        });
    }
    static QStringList texts(const char *who, int from, int to)
    {
        QStringList made;
        for (int i = from; i <= to; ++i)
            made << QStringLiteral("%1 %2").arg(QLatin1String(who)).arg(i);
        return made;
    }
    QStringList textsInLog() const
    {
        QStringList found;
        for (const QString &line : logLines())
            found << line.section(QStringLiteral(" | "), 2);
        return found;
    }
    QStringList filesInLogFolder() const { return QDir(m_logFolder).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

// A log the first account made as earlier versions did, which the second may not write (its
// owner's own group, or writable by its owner alone): the second account's lines go into it all
// the same, after the first's, and the log is then the second's, still of the office, so that the
// first account's next lines follow them there. Nothing goes to a fallback file.
TEST_F(SharedLog, ALogOneAccountMadeTakesTheOthersLinesAfterItsOwn)
{
    const struct {
        const char *what;
        gid_t group;
        mode_t mode;
    } cases[] = {
        {"of the first account's own group", kFirstAccount.gid, 0644},
        {"writable by its owner alone", kOfficeGroup, 0644},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        leaveLog(c.group, c.mode);
        ASSERT_EQ(writeAs(kSecondAccount, texts("second", 1, 3)), 0);
        ASSERT_EQ(writeAs(kFirstAccount, texts("first", 1, 2)), 0);
        EXPECT_EQ(textsInLog(), QStringList{QStringLiteral("first 0")} + texts("second", 1, 3) + texts("first", 1, 2));
        EXPECT_EQ(filesInLogFolder(), QStringList{m_logName});
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(logPath()).constData(), &st), 0);
        EXPECT_EQ(st.st_gid, kOfficeGroup);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
        ASSERT_TRUE(QFile::remove(logPath()));
    }
}

// A log the second account may not even read, or one made read-only (its owner may not write it
// either): the log stays as it is, and the second account's lines go to one fallback file, all of
// them together, in their order, however many numbers the fallback is offered.
TEST_F(SharedLog, ALogTheOtherAccountMayNotReadOrThatIsReadOnlyTakesNoneOfItsLinesAndTheyStayTogether)
{
    const struct {
        const char *what;
        mode_t mode;
    } cases[] = {{"not readable by the group", 0600}, {"read-only", 0444}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        leaveLog(kFirstAccount.gid, c.mode);
        const QByteArray before = contentOf(logPath());
        LogSettings settings;
        settings.enabled = [] { return true; };
        settings.logFile = [this] { return m_logFolder + m_logName; };
        settings.logFolder = [this] { return m_logFolder; };
        settings.logFileName = [this] { return m_logName; };
        settings.fallbackNumber = [next = 0]() mutable { return 10 + next++ % 90; };
        m_log.setSettings(settings);
        ASSERT_EQ(writeAs(kSecondAccount, texts("second", 1, 20)), 0);
        EXPECT_EQ(contentOf(logPath()), before);
        QStringList fallbacks = filesInLogFolder();
        fallbacks.removeOne(m_logName);
        ASSERT_EQ(fallbacks.size(), 1) << fallbacks.join(QLatin1Char(' ')).toStdString();
        QStringList written;
        for (const QString &line : QString::fromUtf8(contentOf(m_logFolder + fallbacks.first())).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            written << line.section(QStringLiteral(" | "), 2);
        EXPECT_EQ(written, texts("second", 1, 20));
        ASSERT_TRUE(QFile::remove(m_logFolder + fallbacks.first()));
    }
}

// Two accounts write one log at once where neither may write the other's (their new files are
// of their own groups, in a folder of another group that every account may write): each line of
// one goes into a copy of the log the other last wrote, which takes its place. Lines the other
// writes while a copy is made wait for it and go to the copy: every line of both is in the log
// once, each writer's in its order.
TEST_F(SharedLog, TwoAccountsTakingTheLogFromEachOtherAtOnceLoseNoLine)
{
    shareFolder(0, 0, 0777);
    constexpr int kLines = 150;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    std::vector<pid_t> writers;
    for (const OfficeAccount &account : {kFirstAccount, kSecondAccount}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!becomeAccount(account, 022))
                ::_exit(126);
            char go = 0;
            if (::read(ready[0], &go, 1) != 1)
                ::_exit(125);
            for (const QString &text : texts(account.name, 1, kLines))
                LogIt(text);
            ::_exit(0);
        }
        writers.push_back(child);
    }
    ASSERT_EQ(::write(ready[1], "gg", 2), 2);
    for (const pid_t child : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(ready[0]);
    ::close(ready[1]);
    const QStringList found = textsInLog();
    EXPECT_EQ(filesInLogFolder(), QStringList{m_logName});
    for (const char *who : {kFirstAccount.name, kSecondAccount.name}) {
        QStringList own;
        for (const QString &text : found) {
            if (text.startsWith(QLatin1String(who) + QLatin1Char(' ')))
                own << text;
        }
        EXPECT_EQ(own, texts(who, 1, kLines)) << who;
    }
    EXPECT_EQ(found.size(), 2 * kLines);
}

// A run of the first account is held just before it writes its third line into the log it made,
// which the second account may not write (as above, each account's new file is of its own group).
// The second account's run comes to take the log over for its line; it waits until the held line
// is written, so the copy holds it: once both have ended, every line of both is in the log.
TEST_F(SharedLog, ALineOnItsWayIntoTheLogIsInTheCopyThatTakesItsPlace)
{
    shareFolder(0, 0, 0777);
    const QString log = logPath();
    const auto asAccount = [](QProcess &process, const OfficeAccount &account) {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setChildProcessModifier([account] {
            if (!becomeAccount(account, 022))
                ::_exit(126);
        });
    };
    QProcess first;
    asAccount(first, kFirstAccount);
    ASSERT_TRUE(startStopped(first, QStringLiteral(ZYM_TEST_LOGLINES), {log, QStringLiteral("first"), QStringLiteral("4")},
                             QStringLiteral(ZYM_TEST_STOPAT), QStringLiteral("write:%1:3").arg(log)))
        << first.readAll().toStdString();
    QProcess second;
    asAccount(second, kSecondAccount);
    second.start(QStringLiteral(ZYM_TEST_LOGLINES), {log, QStringLiteral("second"), QStringLiteral("1")});
    ASSERT_TRUE(second.waitForStarted(30000));
    // Let go once the second has had the log open to take it over for a while (it waits for the
    // held line), or has ended (it took the log over without waiting).
    const auto opened = [&] {
        QDir fds(QStringLiteral("/proc/%1/fd").arg(second.processId()));
        for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System)) {
            if (fd.symLinkTarget().startsWith(log))
                return true;
        }
        return false;
    };
    QDeadlineTimer deadline(60000);
    std::optional<QDeadlineTimer> waiting;
    while (!second.waitForFinished(5) && !deadline.hasExpired()) {
        if (!opened())
            waiting.reset();
        else if (!waiting)
            waiting.emplace(500);
        else if (waiting->hasExpired())
            break;
    }
    letGoOn(first);
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAll().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    QStringList found = textsInLog();
    EXPECT_EQ(filesInLogFolder(), QStringList{m_logName});
    EXPECT_EQ(found.size(), 5) << found.join(QLatin1Char('|')).toStdString();
    found.removeAll(QStringLiteral("second 1"));
    EXPECT_EQ(found, texts("first", 1, 4));
}

} // namespace
} // namespace zym::test
