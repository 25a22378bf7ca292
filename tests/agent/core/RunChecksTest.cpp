// Tests of the filing-needed flag between runs, the new-mail answer, and the mailbox's run lock.
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRunLock.h"
#include "agent/core/AgentServices.h"
#include "agent/core/RunChecks.h"

#include "tests/agent/core/AgentFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>

#include <functional>
#include <vector>

#include <cstdio>

namespace zym::test {
namespace {

// Checks the state that agent runs share through files: the FilingNeededYN flag in the ini file
// and the lock file that gives one run a mailbox. The flag tests set the global mailbox number,
// add e-mails and compare FilingNeeded_Get, which is the program's answer, with flag(), which is
// what the file holds. The two may differ while a FilingNeededHeld object exists, as the file is
// written when it ends. The lock tests let several AgentRunLock objects compete for one path
// within a single process.
class RunChecks : public AgentFixture {
protected:
    QString flag() const { return readIni(agentIni(), QStringLiteral("Status"), QStringLiteral("FilingNeededYN")); }
    // The tests below treat status 1 as ready to be filed and status 2 as not. The ASSERT ends
    // just this helper when the insert fails, and the calling test carries on, marked as failed.
    void addEmail(qint32 mailboxId, int filedStatus)
    {
        Result<qint64> added = emailDb().execute(
            QStringLiteral("INSERT INTO Email (MailboxID, FiledStatusID) VALUES (?, ?)"), {mailboxId, filedStatus});
        ASSERT_TRUE(added.ok()) << added.errorText().toStdString();
    }
};

// Filing is skipped only when the stored text is exactly "NO" and the keyword is not given. A
// missing, empty or differently spelled value leads to a filing run, so doubt costs an extra run
// and not unfiled mail.
TEST_F(RunChecks, FilingNeededAnswerTable)
{
    struct Case {
        const char *name;
        const char *stored; // nullptr: no key
        bool keyword;
        bool needed;
    };
    const Case cases[] = {
        {"no key", nullptr, false, true},
        {"YES", "YES", false, true},
        {"NO", "NO", false, false},
        {"No in mixed case", "No", false, true},
        {"empty", "", false, true},
        {"NO with the keyword", "NO", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the key, so the nullptr case does not see a value left by an
        // earlier one.
        removeIniKey(agentIni(), QStringLiteral("Status"), QStringLiteral("FilingNeededYN"));
        if (c.stored)
            writeIni(agentIni(), QStringLiteral("Status"), QStringLiteral("FilingNeededYN"), QString::fromLatin1(c.stored));
        gfCmdFilingNeededYN = c.keyword;
        EXPECT_EQ(FilingNeeded_Get(), c.needed);
    }
}

TEST_F(RunChecks, FilingNeededFollowsTheMailboxsReadyEmails)
{
    addEmail(5, 2);
    // A ready e-mail in mailbox 6 must not count for mailbox 5, whose one e-mail has status 2, so
    // the update turns the flag to "NO".
    addEmail(6, 1);
    gnMailboxID = 5;
    FilingNeeded_Set(true);
    EXPECT_EQ(flag(), QStringLiteral("YES"));
    FilingNeeded_Update();
    EXPECT_EQ(flag(), QStringLiteral("NO"));
    EXPECT_FALSE(FilingNeeded_Get());

    addEmail(5, 1);
    FilingNeeded_Update();
    EXPECT_EQ(flag(), QStringLiteral("YES"));
    EXPECT_TRUE(FilingNeeded_Get());
    // Set stores what it is told without counting: the flag goes to "NO" although a ready e-mail
    // is still there.
    FilingNeeded_Set(false);
    EXPECT_EQ(flag(), QStringLiteral("NO"));
    EXPECT_TRUE(m_ui.calls().empty());
}

// While the hold lasts, Set changes only the answer in memory. Its end writes the last value, and
// only if that differs from the stored one: with "NO" stored and true, true, false set, the file
// is not touched.
TEST_F(RunChecks, ARunWritesTheFlagOnceWhenItEnds)
{
    struct Case {
        const char *name;
        const char *stored;
        std::vector<bool> set; // what the run sets, in order
        const char *after;
        bool rewritten;
    };
    const Case cases[] = {
        {"yes before filing, no after", "NO", {true, true, false}, "NO", false},
        {"new mail, no filing pass", "NO", {true}, "YES", true},
        {"filed", "YES", {true, false}, "NO", true},
        {"nothing set", "YES", {}, "YES", false},
    };
    // Not used by the cases, which set the flag directly; it is the ready e-mail that the update
    // after the loop counts.
    addEmail(5, 1);
    gnMailboxID = 5;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(agentIni(), QStringLiteral("Status"), QStringLiteral("FilingNeededYN"), QString::fromLatin1(c.stored));
        const QFileInfo before(agentIni());
        const QDateTime changed = before.lastModified();
        // Taken along with the modification time, so a change in either one counts as a rewrite.
        const QDateTime metadata = before.fileTime(QFileDevice::FileMetadataChangeTime);
        {
            // Has to be a named object: a temporary would end on this line, and the hold with it.
            // The closing brace of the block is where the file may be written.
            const FilingNeededHeld held;
            for (const bool value : c.set) {
                FilingNeeded_Set(value);
                EXPECT_EQ(flag(), QString::fromLatin1(c.stored));
                EXPECT_EQ(FilingNeeded_Get(), value);
            }
        }
        EXPECT_EQ(flag(), QString::fromLatin1(c.after));
        const QFileInfo after(agentIni());
        EXPECT_EQ(after.lastModified() != changed || after.fileTime(QFileDevice::FileMetadataChangeTime) != metadata, c.rewritten);
    }
    // Within the hold the count of ready e-mails answers too, and the file waits for the end.
    writeIni(agentIni(), QStringLiteral("Status"), QStringLiteral("FilingNeededYN"), QStringLiteral("NO"));
    {
        const FilingNeededHeld held;
        FilingNeeded_Update();
        EXPECT_TRUE(FilingNeeded_Get());
        EXPECT_EQ(flag(), QStringLiteral("NO"));
    }
    EXPECT_EQ(flag(), QStringLiteral("YES"));
}

// Mailbox 5 has no e-mails, so the update finds nothing ready and reports it under these run
// flags. FilingNeededFollowsTheMailboxsReadyEmails has such an update too, without setting the
// flags, and expects no message.
TEST_F(RunChecks, NothingToFileIsShownOnlyInDebugMode)
{
    gnMailboxID = 5;
    Agent_SetRunFlags(false, true, false);
    FilingNeeded_Update();
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{QStringLiteral("No filing needed for MailboxID: 5!!")});
}

TEST_F(RunChecks, RunLockKeepsASecondRunOffTheMailbox)
{
    const QString folder = m_tmp.path() + QStringLiteral("/holding/");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The mailbox number is padded to two digits, so 5 gives MB05 and 12 gives MB12.
    EXPECT_EQ(AgentRunLock::pathFor(folder, 5), folder + QStringLiteral("ZymAgent_MB05.lock"));
    EXPECT_EQ(AgentRunLock::pathFor(folder, 12), folder + QStringLiteral("ZymAgent_MB12.lock"));

    AgentRunLock first(AgentRunLock::pathFor(folder, 5));
    ASSERT_EQ(first.tryLock(), AgentRunLock::Outcome::Locked);
    AgentRunLock second(AgentRunLock::pathFor(folder, 5));
    // The lock belongs to the object, not to the process: a second object in the same process is
    // refused as well, and can then name the holder.
    EXPECT_EQ(second.tryLock(), AgentRunLock::Outcome::Busy);
    EXPECT_EQ(second.holder(), QStringLiteral("process %1 on %2").arg(QCoreApplication::applicationPid()).arg(QSysInfo::machineHostName()));
    // Another mailbox is not held up.
    AgentRunLock other(AgentRunLock::pathFor(folder, 6));
    EXPECT_EQ(other.tryLock(), AgentRunLock::Outcome::Locked);

    // Unlocking also deletes the file, after which the object that was refused can try again and
    // succeed.
    first.unlock();
    EXPECT_FALSE(QFile::exists(AgentRunLock::pathFor(folder, 5)));
    EXPECT_EQ(second.tryLock(), AgentRunLock::Outcome::Locked);
}

TEST_F(RunChecks, LockOfARunThatDiedIsTakenOver)
{
    // The lock file a run leaves when it is killed: its process id, program and host.
    QProcess ended;
    // A short program supplies a process id that was real but whose process has ended by the time
    // the lock is tried.
    ended.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(ended.waitForStarted());
    // Has to be read before waiting for the end, since QProcess reports 0 once the process is no
    // longer running.
    const qint64 pid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const QString path = AgentRunLock::pathFor(m_tmp.path() + QLatin1Char('/'), 7);
    m_tmp.write(QStringLiteral("ZymAgent_MB07.lock"),
                QStringLiteral("%1\nZymAgent\n%2\n").arg(pid).arg(QSysInfo::machineHostName()).toUtf8());
    // Makes sure the file written by name is the one pathFor leads to; otherwise the lock would
    // simply find a free path and the test would prove nothing.
    ASSERT_TRUE(QFile::exists(path));

    AgentRunLock lock(path);
    EXPECT_EQ(lock.tryLock(), AgentRunLock::Outcome::Locked);
    // The file names the new holder alone: nothing of the longer text left behind stays.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The new holder writes two lines, process id and host, over a text of three. Comparing the
    // whole content shows that the old text was cut off and not just overwritten from the start.
    EXPECT_EQ(file.readAll(), QStringLiteral("%1\n%2\n").arg(QCoreApplication::applicationPid()).arg(QSysInfo::machineHostName()).toLocal8Bit());
}

// A run's lock file is taken away (removed, or another file put at its name) while the run holds
// it, and a second run takes the lock anew: the first run finds its lock lost, and its end leaves
// the second run's lock standing, so that a third run still finds the mailbox busy.
TEST_F(RunChecks, ALockTakenAwayIsFoundLostAndItsEndLeavesTheNextRunsLockStanding)
{
    const struct {
        const char *how;
        const char *lost; // what the lost lock's reason says
        std::function<void(const QString &path)> takeAway;
    } cases[] = {
        {"removed", "was removed", [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); }},
        {"replaced", "was replaced by another file",
         [this](const QString &path) {
             const QString other = m_tmp.write(QStringLiteral("holding/restored.lock"), "a copy from the backup\n");
             // Uses the C function because QFile::rename refuses a target that exists, whereas
             // POSIX rename puts the new file in its place in one step.
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
         }},
        {"with its folder moved", "was moved",
         [this](const QString &) {
             // The lock file itself survives in the moved folder, but its old path now lies in a
             // new, empty one, so a second run would find no lock there.
             ASSERT_TRUE(QDir().rename(m_tmp.path() + QStringLiteral("/holding"), m_tmp.path() + QStringLiteral("/holding.old")));
             ASSERT_TRUE(QDir().mkpath(m_tmp.path() + QStringLiteral("/holding")));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        const QString folder = m_tmp.path() + QStringLiteral("/holding/");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = AgentRunLock::pathFor(folder, 5);
        AgentRunLock first(path);
        ASSERT_EQ(first.tryLock(), AgentRunLock::Outcome::Locked);
        // An empty reason means that the lock is still held.
        EXPECT_EQ(first.lostReason(), QString());
        c.takeAway(path);
        EXPECT_TRUE(first.lostReason().contains(QLatin1String(c.lost))) << first.lostReason().toStdString();
        // The reason also has to give the path, so that the message shows which lock file was
        // lost.
        EXPECT_TRUE(first.lostReason().contains(path)) << first.lostReason().toStdString();

        AgentRunLock second(path);
        ASSERT_EQ(second.tryLock(), AgentRunLock::Outcome::Locked);
        // The file now at the path belongs to the second run, so the first must not delete it on
        // unlocking, as it would with a lock it still held. The third lock finding it busy
        // confirms that it still works.
        first.unlock();
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(second.lostReason(), QString());
        AgentRunLock third(path);
        EXPECT_EQ(third.tryLock(), AgentRunLock::Outcome::Busy);
        second.unlock();
        EXPECT_FALSE(QFile::exists(path));
        // Clears both folders for the next case; a holding.old left behind would make the folder
        // rename fail.
        QDir(m_tmp.path() + QStringLiteral("/holding")).removeRecursively();
        QDir(m_tmp.path() + QStringLiteral("/holding.old")).removeRecursively();
    }
}

// A lock does not create its folder. The outcome is Failed and not Busy, so a caller can tell a
// wrong path from another run at work, and errorText gives the cause.
TEST_F(RunChecks, LockInAFolderThatIsNotThereFails)
{
    AgentRunLock lock(m_tmp.path() + QStringLiteral("/missing/ZymAgent_MB01.lock"));
    EXPECT_EQ(lock.tryLock(), AgentRunLock::Outcome::Failed);
    EXPECT_FALSE(lock.errorText().isEmpty());
}

} // namespace
} // namespace zym::test
