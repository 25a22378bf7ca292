// Tests of the agent's scheduled task as an entry of a crontab file of the test's own.
#include "filer/mailstore/AgentTask.h"
#include "filer/mailstore/CronTable.h"

#include "tests/filer/core/FilerFixture.h"

#include "filer/core/Globals.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace zym::test {
namespace {

class AgentTaskTest : public FilerFixture {
protected:
    void SetUp() override
    {
        FilerFixture::SetUp();
        clearAgentTaskCache();
        m_previousTarget = CronTable::target();
        CronTableTarget target;
        target.crontabProgram = QStringLiteral("/nonexistent/crontab"); // never the user's own table
        target.file = m_tmp.filePath(QStringLiteral("crontab.txt"));
        CronTable::setTarget(target);
        m_tmp.write(QStringLiteral("crontab.txt"), "MAILTO=\"\"\n# the user's own job\n30 2 * * * /usr/bin/backup --all\n");
        writeIni(QStringLiteral("[Params]\nZymAgentSystemPath=%1agent/\nZymAgentSystemStartPath=%1agent/StartUp\n"
                                "ZymAgent_StartUpExeFileName=startup\n")
                     .arg(appFolder())
                     .toUtf8());
        gnMailboxID = 27;
        m_data.mailboxes[27] = {};
    }
    void TearDown() override
    {
        CronTable::setTarget(m_previousTarget);
        clearAgentTaskCache();
        FilerFixture::TearDown();
    }
    QStringList table() const
    {
        return QString::fromUtf8(m_tmp.read(QStringLiteral("crontab.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList usersOwnLines() const
    {
        return {QStringLiteral("MAILTO=\"\""), QStringLiteral("# the user's own job"),
                QStringLiteral("30 2 * * * /usr/bin/backup --all")};
    }
    QString launcher() const { return appFolder() + QStringLiteral("agent/StartUp/startup"); }
    QString entry(const QString &schedule, qint32 mailboxId) const
    {
        return schedule + QStringLiteral(" '") + launcher() + QStringLiteral("' 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=") +
               QString::number(mailboxId) + QLatin1Char('\'');
    }
    QString marker() const
    {
        return marker(15);
    }
    QString marker(int minutes) const
    {
        return QStringLiteral("# zym-task: Velto-Zym Filer2 | Import and file the mail of mailbox 27 every %1 minutes "
                              "(Velto-Zym FILER agent)")
            .arg(minutes);
    }

    CronTableTarget m_previousTarget;
};

TEST_F(AgentTaskTest, SetChangeAndDeleteKeepTheUsersOwnLines)
{
    ZymAgent_TaskSetOrDelete(true);
    const QStringList fifteen{marker(), entry(QStringLiteral("*/15 * * * *"), 27)};
    EXPECT_EQ(table(), usersOwnLines() + fifteen);

    // Setting again replaces the entry: still one, now with the interval just stored.
    m_data.mailboxes[27].insert(QStringLiteral("ZymTimerIntervalMinutes"), 10);
    ZymAgent_TaskSetOrDelete(true);
    const QStringList ten{marker(10), entry(QStringLiteral("*/10 * * * *"), 27)};
    EXPECT_EQ(table(), usersOwnLines() + ten);

    ZymAgent_TaskSetOrDelete(false);
    EXPECT_EQ(table(), usersOwnLines());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    ZymAgent_TaskDelete();
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("The scheduled task \"Velto-Zym Filer2\" does not exist")});
    EXPECT_EQ(table(), usersOwnLines());
}

TEST_F(AgentTaskTest, TheIntervalComesFromTheMailboxThenTheParamThenFifteen)
{
    EXPECT_EQ(ZymTimer_IntervalMinutes(true), 15.0);
    m_data.params.insert(QStringLiteral("ZymTimerIntervalMinutes"), QStringLiteral("20"));
    EXPECT_EQ(ZymTimer_IntervalMinutes(false), 15.0) << "kept until a refresh";
    EXPECT_EQ(ZymTimer_IntervalMinutes(true), 20.0);
    m_data.mailboxes[27].insert(QStringLiteral("ZymTimerIntervalMinutes"), 10);
    EXPECT_EQ(ZymTimer_IntervalMinutes(true), 10.0);

    gnMailboxID = 0;
    EXPECT_EQ(ZymTimer_IntervalMinutes(true), 10.0);
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No Mailbox!")});
}

TEST_F(AgentTaskTest, IntervalsCronCannotKeepAreRoundedToOnesItCan)
{
    struct Case {
        double minutes;
        QString schedule;
    };
    const Case cases[] = {
        {15, QStringLiteral("*/15 * * * *")},
        {7.5, QStringLiteral("*/6 * * * *")}, // 8 minutes, between 6 and 10: the shorter
        {2.5, QStringLiteral("*/2 * * * *")},
        {25, QStringLiteral("*/20 * * * *")}, // a tie between 20 and 30: the shorter
        {40, QStringLiteral("*/30 * * * *")},
        {60, QStringLiteral("0 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23 * * *")},
        {180, QStringLiteral("0 1,4,7,10,13,16,19,22 * * *")},
        {24 * 60 * 3, QStringLiteral("0 7 * * *")},
    };
    for (const Case &c : cases) {
        m_data.mailboxes[27].insert(QStringLiteral("ZymTimerIntervalMinutes"), c.minutes);
        ZymAgent_TaskSet();
        EXPECT_EQ(table().constLast(), entry(c.schedule, 27)) << c.minutes;
    }
}

TEST_F(AgentTaskTest, HostileArgumentsReachTheProgramAsTheyAre)
{
    const QString folder = m_tmp.filePath(QStringLiteral("it's a $HOME `dir`"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/start up");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZYM_TEST_FAKELAUNCHER), program));
    const QStringList arguments{QStringLiteral("a'b; touch pwned"), QStringLiteral("$(id) 50% \"q\""),
                                QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=5")};
    TaskSched_TaskCreate(QStringLiteral("Velto-Zym Filer2"), QStringLiteral("d"), program, arguments, QString(),
                         QStringLiteral("PT5M"), QStringLiteral("2017-09-01T07:00:00"));
    ASSERT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();

    // Run the entry's command as cron would: "\%" becomes "%", then the shell reads the line.
    QString line = table().constLast();
    ASSERT_TRUE(line.startsWith(QStringLiteral("*/5 * * * * ")));
    QString command = line.mid(QStringLiteral("*/5 * * * * ").size());
    command.replace(QStringLiteral("\\%"), QStringLiteral("%"));
    const QString record = m_tmp.filePath(QStringLiteral("record.txt"));
    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZYM_TEST_LAUNCH_FILE"), record);
    shell.setProcessEnvironment(environment);
    shell.setWorkingDirectory(m_tmp.path());
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.exitCode(), 0);
    QStringList expected{QStringLiteral("ARG=") + program};
    for (const QString &argument : arguments)
        expected.append(QStringLiteral("ARG=") + argument);
    expected.append(QStringLiteral("END"));
    EXPECT_EQ(QString::fromUtf8(m_tmp.read(QStringLiteral("record.txt"))).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              expected);
    EXPECT_FALSE(QFile::exists(m_tmp.filePath(QStringLiteral("pwned"))));
}

TEST_F(AgentTaskTest, ALineBreakCannotSlipASecondCommandIn)
{
    TaskSched_TaskCreate(QStringLiteral("Velto-Zym Filer2"), QStringLiteral("d"), QStringLiteral("/bin/true"),
                         {QStringLiteral("x\n* * * * * rm -rf ~")}, QString(), QStringLiteral("PT5M"),
                         QStringLiteral("2017-09-01T07:00:00"));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_EQ(table(), usersOwnLines());
}

TEST_F(AgentTaskTest, WithoutAFileTheCrontabProgramIsUsed)
{
    // A stand-in crontab program: "-l" prints the table kept in a file, a file argument replaces it.
    const QString kept = m_tmp.filePath(QStringLiteral("kept.txt"));
    const QString fake = m_tmp.write(QStringLiteral("fakecrontab"),
                                     QStringLiteral("#!/bin/sh\nif [ \"$1\" = -l ]; then\n"
                                                    "  [ -f '%1' ] || { echo 'no crontab for tester' >&2; exit 1; }\n"
                                                    "  cat '%1'; else cp \"$1\" '%1'; fi\n")
                                         .arg(kept)
                                         .toUtf8());
    QFile(fake).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CronTableTarget target;
    target.crontabProgram = fake;
    CronTable::setTarget(target);

    ZymAgent_TaskSet();
    EXPECT_EQ(QString::fromUtf8(m_tmp.read(QStringLiteral("kept.txt"))),
              marker() + QLatin1Char('\n') + entry(QStringLiteral("*/15 * * * *"), 27) + QLatin1Char('\n'));
    ZymAgent_TaskDelete();
    EXPECT_EQ(m_tmp.read(QStringLiteral("kept.txt")), QByteArray());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
}

// The table belongs to the user: switching the timer on and off changes the system's own entry and
// nothing else, whatever stands around it. The system's line is one that cron runs as the launcher
// with the agent's argument, known by its command even without a marker or from an earlier
// program folder; a line that merely quotes the key, and a commented copy of the system's lines
// (switched off by hand, or kept as a note), are the user's. A marker left without its line takes
// nothing with it and stays. Lines in another encoding and a last line without its line break stay
// byte for byte.
TEST_F(AgentTaskTest, OnAndOffChangeOnlyTheSystemsOwnLine)
{
    // A stand-in crontab program that keeps each table it is given, numbered, and lists the last.
    const QString kept = m_tmp.filePath(QStringLiteral("kept.txt"));
    const QString fake = m_tmp.write(QStringLiteral("fakecrontab"),
                                     QStringLiteral("#!/bin/sh\nif [ \"$1\" = -l ]; then cat '%1'; exit 0; fi\n"
                                                    "n=$(ls '%2' | grep -c '^given-')\ncp \"$1\" '%2/given-'$n\ncp \"$1\" '%1'\n")
                                         .arg(kept, m_tmp.path())
                                         .toUtf8());
    QFile(fake).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    CronTableTarget target;
    target.crontabProgram = fake;
    CronTable::setTarget(target);

    const QByteArray stale = "# zym-task: Velto-Zym Filer2 | Start Velto-Zym-FILER at 7:00AM daily\n";
    const QByteArray usersLine = "0 3 * * * /usr/bin/backup.sh --nightly\n";
    const QByteArray latin1 = "# Sauvegarde quotidienne \xe9t\xe9 \xff\xfe\n";
    const QByteArray crlf = "15 4 * * 1 /usr/local/bin/report \"weekly\"\r\n";
    const QByteArray oldOwn = "*/5 * * * * '/old/place/startup' 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=3'\n";
    const QByteArray ownMarker = marker().toUtf8() + '\n';
    const QByteArray ownLine = entry(QStringLiteral("*/15 * * * *"), 27).toUtf8() + '\n';
    const QByteArray ownLines = ownMarker + ownLine;
    struct Case {
        const char *name;
        QByteArray before;
        QByteArray after; // the table after on and off; on, it held this and the system's entry after it
    };
    const Case cases[] = {
        {"a stale marker before the user's line", "MAILTO=\"\"\n" + stale + usersLine + latin1 + crlf,
         "MAILTO=\"\"\n" + stale + usersLine + latin1 + crlf},
        {"the system's line without its marker", latin1 + oldOwn + usersLine, latin1 + usersLine},
        {"the system's entry as the shell also reads it",
         usersLine + stale + "@hourly\t\"/old/place/startup\"  AUTO_IMPORT_FILEALL_\\*\\*HIDE\\*\\*_MAILBOXID=3 # mine\n" + crlf,
         usersLine + crlf},
        // The system's line starts on a line of its own; the break it needed stays (cron reads
        // no line without one).
        {"odd bytes, no line break at the end", latin1 + crlf + "# last, no break \x80", latin1 + crlf + "# last, no break \x80\n"},
        {"an empty table", QByteArray(), QByteArray()},
    };
    // Lines of the user's that name the key or copy the system's lines, and stay through on and off.
    const QByteArray usersOwn[] = {
        "5 4 * * * /usr/bin/report.sh # replaced 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=1' entry\n",
        "5 4 * * * '/usr/bin/report.sh' 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=27'\n",
        "5 4 * * * /usr/bin/report.sh '" + launcher().toUtf8() + "' 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=27'\n",
        "5 4 * * * '" + launcher().toUtf8() + "' 'AUTO_IMPORT_FILEALL_OTHER=27'\n",
        // A program of the user's whose name only ends with the launcher's.
        "5 4 * * * /usr/local/bin/mystartup 'AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID=27'\n",
        "5 4 * * * mystartup AUTO_IMPORT_FILEALL_\\*\\*HIDE\\*\\*_MAILBOXID=27\n",
        "# " + ownLine,
        "#" + ownLine,
        " \t#" + ownLine,
        ownMarker + "# " + ownLine,
        "# " + ownMarker + "# " + ownLine,
        "#" + ownMarker + "#" + ownLine,
    };
    QList<Case> all(std::begin(cases), std::end(cases));
    for (const QByteArray &line : usersOwn)
        all.append({line.constData(), usersLine + line + crlf, usersLine + line + crlf});
    for (const Case &c : all) {
        SCOPED_TRACE(c.name);
        QFile table(kept);
        ASSERT_TRUE(table.open(QIODevice::WriteOnly | QIODevice::Truncate));
        table.write(c.before);
        table.close();

        ZymAgent_TaskSetOrDelete(true);
        EXPECT_EQ(m_tmp.read(QStringLiteral("kept.txt")), c.after + ownLines);
        EXPECT_EQ(CronTable(CronTable::target()).taskLine(zymAgentCronTask()).value().toUtf8() + '\n', ownLine);

        ZymAgent_TaskSetOrDelete(false);
        EXPECT_EQ(m_tmp.read(QStringLiteral("kept.txt")), c.after);
        EXPECT_TRUE(shown(UiCallKind::Error).isEmpty()) << shown(UiCallKind::Error).join(QLatin1Char('|')).toStdString();
    }
}

} // namespace
} // namespace zym::test
