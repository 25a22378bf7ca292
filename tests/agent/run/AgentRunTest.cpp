// Tests of one start of the agent against a real office: command lines and their dispatch, the ways a run ends and its exit status, the log, and the mailbox lock.
#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentRunLock.h"
#include "agent/core/AgentServices.h"
#include "agent/core/AgentSettings.h"
#include "agent/core/AgentStrings.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/MailboxOpen.h"
#include "agent/core/MailboxParams.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunStop.h"
#include "agent/engine/ImportTurn.h"
#include "agent/run/AgentRun.h"

#include "common/Messages.h"
#include "common/ParamTable.h"
#include "tests/agent/core/AgentFixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QtEndian>

#include "demo/MailMessage.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace zym::test {
namespace {

// Records what the run hands on, with the mailbox and the current user at that moment.
class RecordingSteps : public AgentRunSteps {
public:
    bool importOne(qint32 mailboxId) override
    {
        record(QStringLiteral("import %1").arg(mailboxId), onImport);
        return true;
    }
    void fileAll(qint32 mailboxId) override { record(QStringLiteral("fileAll %1").arg(mailboxId), onFileAll); }
    std::optional<FilingRequest> readFileOne() override
    {
        if (onReadFileOne)
            onReadFileOne();
        FilingRequest request;
        request.emailId = 4242;
        return request;
    }
    void fileOne(const FilingRequest &request) override
    {
        record(QStringLiteral("fileOne") + (request.emailId == 4242 ? QString() : QStringLiteral(" of another request")),
               onFileOne);
    }
    void checkIntegrity(qint32 mailboxId) override { record(QStringLiteral("check %1").arg(mailboxId), {}); }
    bool showParams() override
    {
        calls << QStringLiteral("params");
        return canShowParams;
    }

    QStringList calls;
    bool canShowParams = true;
    std::function<void()> onImport;
    std::function<void()> onFileAll;
    std::function<void()> onFileOne;
    std::function<void()> onReadFileOne;

private:
    void record(const QString &call, const std::function<void()> &hook)
    {
        calls << call + QStringLiteral(" as %1").arg(gnUserIDNo);
        // The run's mailbox is open while the engine works.
        if (g_rdoFolderInbox.isNull() || gnMailboxID == 0)
            calls << QStringLiteral("mailbox not open");
        if (hook)
            hook();
    }
};

class AgentRun : public AgentFixture {
protected:
    void SetUp() override
    {
        AgentFixture::SetUp();
        m_alex = add(office().addUser(loginName(), QStringLiteral("Alex"), QStringLiteral("Morgan"), QStringLiteral("alex@example.com"), true));
        m_bob = add(office().addUser(QStringLiteral("bob-at-the-desk"), QStringLiteral("Bob"), QStringLiteral("Lee"), QStringLiteral("bob@example.com"), false));
        m_alexBox = add(office().addMailbox(m_alex, QStringLiteral("Alex"), QStringLiteral("alex@example.com"), QStringLiteral("alex")));
        m_bobBox = add(office().addMailbox(m_bob, QStringLiteral("Bob"), QStringLiteral("bob@example.com"), QStringLiteral("bob")));
        m_noOwnerBox = add(office().addMailbox(0, QStringLiteral("Front desk"), QStringLiteral("desk@example.com"), QStringLiteral("desk")));
        m_nullOwnerBox = add(office().addMailbox(0, QStringLiteral("Info"), QStringLiteral("info@example.com"), QStringLiteral("info")));
        emailExec(QStringLiteral("UPDATE zmtMailbox SET UserIDNo = NULL WHERE MailboxID = ?"), {m_nullOwnerBox});
        m_ghostBox = add(office().addMailbox(77, QStringLiteral("Gone"), QStringLiteral("gone@example.com"), QStringLiteral("gone")));
        // Each mailbox has a message the import has not taken, so the new-mail check lets IMPORT go on.
        for (const char *store : {"alex", "bob"}) {
            demo::MailMessage message;
            message.from(QStringLiteral("Sam"), QStringLiteral("sam@client.example"))
                .to(QStringLiteral("Desk"), QStringLiteral("desk@example.com"))
                .subject(QStringLiteral("New"))
                .date(QDateTime::currentDateTime())
                .body(QStringLiteral("New mail"));
            EXPECT_TRUE(office().deliver(QLatin1String(store), QStringLiteral("Inbox"), message, false).ok());
        }
        // Bob has one e-mail ready to file; Alex has none.
        emailExec(QStringLiteral("INSERT INTO Email (MailboxID, FiledStatusID) VALUES (?, 1)"), {m_bobBox});
        emailExec(QStringLiteral("INSERT INTO Email (MailboxID, FiledStatusID) VALUES (?, 2)"), {m_alexBox});
    }

    qint32 add(const Result<qint64> &id)
    {
        EXPECT_TRUE(id.ok()) << id.errorText().toStdString();
        return id.ok() ? static_cast<qint32>(id.value()) : 0;
    }
    void emailExec(const QString &sql, const QVariantList &binds)
    {
        Result<qint64> done = emailDb().execute(sql, binds);
        ASSERT_TRUE(done.ok()) << done.errorText().toStdString();
    }
    void setParam(const QString &name, const QVariant &value)
    {
        mainExec(QStringLiteral("DELETE FROM Param WHERE ParamName = ?"), {name});
        if (value.isValid())
            mainExec(QStringLiteral("INSERT INTO Param (ParamName, ParamValue) VALUES (?, ?)"), {name, value});
    }
    QString withIds(QString text) const
    {
        return text.replace(QLatin1String("{alexBox}"), QString::number(m_alexBox))
            .replace(QLatin1String("{bobBox}"), QString::number(m_bobBox))
            .replace(QLatin1String("{noOwnerBox}"), QString::number(m_noOwnerBox))
            .replace(QLatin1String("{nullOwnerBox}"), QString::number(m_nullOwnerBox))
            .replace(QLatin1String("{ghostBox}"), QString::number(m_ghostBox))
            .replace(QLatin1String("{alex}"), QString::number(m_alex))
            .replace(QLatin1String("{bob}"), QString::number(m_bob));
    }

    // One start, as the program makes it: the state a start begins with, then Main.
    int start(const QString &line)
    {
        closeAgentDataFiles();
        Agent_SetRunFlags(false, false, false);
        clearAgentGlobals();
        clearRunStop();
        clearAgentSettingsCaches();
        clearMailboxParamCaches();
        MessageList::current().reset();
        m_ui.reset();
        m_steps.calls.clear();
        return Main(line, m_steps);
    }
    bool logHas(const QString &text) const { return logTexts().contains(text); }
    bool logHasStart(const QString &text) const
    {
        for (const QString &line : logTexts()) {
            if (line.startsWith(text))
                return true;
        }
        return false;
    }
    QString holdingArea() const { return layout().serverFolder + QStringLiteral("Doc_HoldingArea/"); }

    RecordingSteps m_steps;
    qint32 m_alex = 0;
    qint32 m_bob = 0;
    qint32 m_alexBox = 0;
    qint32 m_bobBox = 0;
    qint32 m_noOwnerBox = 0;
    qint32 m_nullOwnerBox = 0;
    qint32 m_ghostBox = 0;
};

constexpr int kSuccess = static_cast<int>(AgentExit::Success);
constexpr int kFailed = static_cast<int>(AgentExit::Failed);
constexpr int kNoWork = static_cast<int>(AgentExit::NoWork);
constexpr int kDataFileMissing = static_cast<int>(AgentExit::DataFileMissing);
constexpr int kMailboxBusy = static_cast<int>(AgentExit::MailboxBusy);
constexpr int kCompletedWithErrors = static_cast<int>(AgentExit::CompletedWithErrors);

TEST_F(AgentRun, CommandLineTable)
{
    struct Case {
        const char *line;
        int exit;
        QStringList steps;
        const char *error; // the one error shown (the start of its text); nullptr: none
    };
    const Case cases[] = {
        {"IMPORT_MAILBOXID={bobBox}", kSuccess, {"import {bobBox} as {bob}"}, nullptr},
        {"import_mailboxid={bobBox}", kSuccess, {"import {bobBox} as {bob}"}, nullptr},
        {"IMPORT MAILBOXID={bobBox}", kSuccess, {"import {bobBox} as {bob}"}, nullptr},
        {"MAILBOXID= {bobBox} FileOne", kSuccess, {"fileOne as {bob}"}, nullptr},
        {"ImportNeeded_MAILBOXID={bobBox}", kSuccess, {"import {bobBox} as {bob}"}, nullptr},
        {"IMPORT_FILEALL_MAILBOXID={bobBox}", kSuccess, {"import {bobBox} as {bob}", "fileAll {bobBox} as {bob}"}, nullptr},
        {"FILEALL_FILEONE_MAILBOXID={bobBox}", kSuccess, {"fileOne as {bob}"}, nullptr},
        {"OutlookCheck_FILEONE_FILEALL_IMPORT_MAILBOXID={bobBox}", kSuccess,
         {"import {bobBox} as {bob}", "fileOne as {bob}", "check {bobBox} as {bob}"}, nullptr},
        {"outlookcheck_MAILBOXID={bobBox}", kSuccess, {"check {bobBox} as {bob}"}, nullptr},
        // Alex has nothing ready to file, unless the line says filing is needed.
        {"FILEALL_MAILBOXID={alexBox}", kSuccess, {}, nullptr},
        {"FILEALL_FilingNeeded_MAILBOXID={alexBox}", kSuccess, {"fileAll {alexBox} as {alex}"}, nullptr},
        // Without MAILBOXID= the mailbox is the one of the user the login name names.
        {"IMPORT", kSuccess, {"import {alexBox} as {alex}"}, nullptr},
        {"HELLO", kNoWork, {}, "No Import or File command parameters sent!"},
        {"", kNoWork, {}, "No Import or File command parameters sent!"},
        {"MAILBOXID={bobBox}", kNoWork, {}, "No Import or File command parameters sent!"},
        {"IMPORT_MAILBOXID=X", kFailed, {}, "No MailboxID found for:- IMPORT_MAILBOXID=X. Please amend Start Up"},
        {"import_mailboxid=999", kFailed, {}, "No mailbox found for MailboxID 999. Please amend Start Up"},
        {"IMPORT_MAILBOXID={noOwnerBox}", kFailed, {}, "No User ID found for  Mailbox No{noOwnerBox}!! The run ends"},
        {"IMPORT_MAILBOXID={nullOwnerBox}", kFailed, {}, "No User ID found for  Mailbox No{nullOwnerBox}!! The run ends"},
        {"IMPORT_MAILBOXID={ghostBox}", kFailed, {}, "User ID or Password not found for User ID No 77"},
    };
    for (const Case &c : cases) {
        const QString line = withIds(QString::fromLatin1(c.line));
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(start(line), c.exit);
        QStringList steps;
        for (const QString &step : c.steps)
            steps << withIds(step);
        EXPECT_EQ(m_steps.calls, steps);
        const QStringList errors = shown(UiCallKind::Error);
        if (c.error) {
            ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(errors.front().startsWith(withIds(QString::fromLatin1(c.error)))) << errors.front().toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
        }
        // Every end releases the mailbox and its lock.
        EXPECT_TRUE(g_rdoFolderInbox.isNull());
        EXPECT_FALSE(QFile::exists(AgentRunLock::pathFor(holdingArea(), m_bobBox)));
    }
}

TEST_F(AgentRun, FlagsOfTheRun)
{
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("yes"));
    ASSERT_EQ(start(withIds(QStringLiteral("AUTO_ImportNeeded_FILEALL_FilingNeeded_OutlookCheck_MAILBOXID={bobBox}"))), kSuccess);
    EXPECT_TRUE(gfCmdAutoYN && gfAutoYN && gfCmdImportYN && gfCmdImportNeededYN && gfCmdFileAllYN && gfCmdFilingNeededYN &&
                gfCmdOutlookCheckYN);
    EXPECT_FALSE(gfCmdFileOneYN);
    // Debug mode is ignored under AUTO.
    EXPECT_FALSE(gfDebugModeYN);
    EXPECT_TRUE(gfLoggingYN);
    EXPECT_EQ(gsLogFile, logPath());

    ASSERT_EQ(start(withIds(QStringLiteral("FILEONE_MAILBOXID={bobBox}"))), kSuccess);
    EXPECT_FALSE(gfCmdAutoYN || gfCmdImportYN || gfCmdFileAllYN || gfCmdOutlookCheckYN);
    EXPECT_TRUE(gfCmdFileOneYN);
    EXPECT_TRUE(gfDebugModeYN);
}

TEST_F(AgentRun, ImportAndFilingLeaveTheirLinesAndMarks)
{
    const QString version = Get_VersionText();
    ASSERT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_FILEALL_**HIDE**_MAILBOXID={bobBox}"))), kSuccess);
    EXPECT_EQ(m_steps.calls, (QStringList{withIds(QStringLiteral("import {bobBox} as {bob}")), withIds(QStringLiteral("fileAll {bobBox} as {bob}"))}));
    const QStringList texts = logTexts();
    const qsizetype startImport = texts.indexOf(QStringLiteral("Starting Import.. (") + version + QLatin1Char(')'));
    const qsizetype endImport = texts.indexOf(QStringLiteral("Finished Import.."));
    const qsizetype startFiling = texts.indexOf(QStringLiteral("Starting Filing..(") + version + QLatin1Char(')'));
    const qsizetype endFiling = texts.indexOf(QStringLiteral("Finished Filing.."));
    EXPECT_TRUE(startImport >= 0 && startImport < endImport && endImport < startFiling && startFiling < endFiling)
        << texts.join(QLatin1Char('\n')).toStdString();
    // Each log line carries the mailbox's user.
    for (const QString &line : logLines())
        EXPECT_TRUE(line.contains(QStringLiteral("| UserIDNo: %1 |").arg(m_bob))) << line.toStdString();
    // The check is recorded, and filing has cleared the flag.
    EXPECT_FALSE(mainValue(QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = 'ImportDateTime_LastCheck'")).toString().isEmpty());
    EXPECT_EQ(readIni(agentIni(), QStringLiteral("Status"), QStringLiteral("FilingNeededYN")), QStringLiteral("NO"));
    EXPECT_EQ(uiCallCount(), 0);

    ASSERT_EQ(start(withIds(QStringLiteral("AUTO_FILEALL_MAILBOXID={alexBox}"))), kSuccess);
    EXPECT_TRUE(logHas(QStringLiteral("** Filing Not Required - No New Allocations **")));
    EXPECT_TRUE(m_steps.calls.isEmpty());
}

// The time of the check is stored with the import's own time; an import that breaks off still
// leaves it.
TEST_F(AgentRun, AnImportThatBreaksOffStillLeavesTheTimeOfTheCheck)
{
    m_steps.onImport = [] { throw std::runtime_error("the import broke off"); };
    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_MAILBOXID={bobBox}"))), kFailed);
    EXPECT_FALSE(mainValue(QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = 'ImportDateTime_LastCheck'")).toString().isEmpty());
}

// A run that finds no new mail changes nothing, so it writes none of the data files: the time
// of its check goes with a write the run makes anyway, and no later run finds it held.
TEST_F(AgentRun, ARunWithNoNewMailWritesNoDataFile)
{
    const qint32 carol = add(office().addUser(QStringLiteral("carol-at-the-desk"), QStringLiteral("Carol"),
                                              QStringLiteral("Hill"), QStringLiteral("carol@example.com"), false));
    const qint32 carolBox = add(office().addMailbox(carol, QStringLiteral("Carol"), QStringLiteral("carol@example.com"),
                                                    QStringLiteral("carol")));
    const QString line = QStringLiteral("AUTO_IMPORT_MAILBOXID=%1").arg(carolBox);
    // The first run adds the settings it reads; the ones after it find them.
    ASSERT_EQ(start(line), kSuccess);
    const auto changeCounters = [this] {
        QList<quint32> counters;
        for (const QString &path : {layout().mainFile(), layout().emailFile(), layout().actionFile()}) {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QByteArray header = file.read(28);
            counters << (header.size() == 28 ? qFromBigEndian<quint32>(header.constData() + 24) : 0);
        }
        return counters;
    };
    // A stored time of an earlier check, so that storing the time of this one would change it.
    setParam(QStringLiteral("ImportDateTime_LastCheck"), QStringLiteral("2026-12-01 08:00:00"));
    const QList<quint32> before = changeCounters();
    ASSERT_EQ(start(line), kSuccess);
    EXPECT_TRUE(logHas(QStringLiteral("** Import Not Required - No New Emails **")));
    EXPECT_TRUE(m_steps.calls.isEmpty());
    EXPECT_EQ(changeCounters(), before);

    // Nothing of it is left held for the next write of a setting.
    Set_Param(QStringLiteral("SomeOtherSetting"), QStringLiteral("x"));
    EXPECT_EQ(mainValue(QStringLiteral("SELECT ParamValue FROM Param WHERE ParamName = 'ImportDateTime_LastCheck'")).toString(),
              QStringLiteral("2026-12-01 08:00:00"));
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentRun, AutoWithAMissingDataFileShowsNothingAndEnds)
{
    ASSERT_TRUE(QFile::remove(layout().actionFile()));
    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_MAILBOXID={bobBox}"))), kDataFileMissing);
    EXPECT_EQ(uiCallCount(), 0);
    EXPECT_TRUE(m_steps.calls.isEmpty());
    EXPECT_TRUE(logHas(QStringLiteral("Error Text:") + layout().actionFile() + QStringLiteral(" does not exist!!")));
    EXPECT_TRUE(logHasStart(QStringLiteral("The run ends: a data file is missing")));

    // Even with logging switched off, an unattended run leaves its reason in the log.
    QFile::remove(logPath());
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("prmGetf_ActivateLoggingYN"), QStringLiteral("NO"));
    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_MAILBOXID={bobBox}"))), kDataFileMissing);
    EXPECT_TRUE(logHasStart(QStringLiteral("The run ends: a data file is missing")));
}

TEST_F(AgentRun, AMissingDataFileOtherwiseShowsTheParameterDialog)
{
    ASSERT_TRUE(QFile::remove(layout().emailFile()));
    EXPECT_EQ(start(withIds(QStringLiteral("IMPORT_MAILBOXID={bobBox}"))), kDataFileMissing);
    EXPECT_EQ(m_steps.calls, QStringList{QStringLiteral("params")});
    EXPECT_EQ(shown(UiCallKind::Error), QStringList{layout().emailFile() + QStringLiteral(" does not exist!!")});

    // The work database is made from its template when it is missing, and is then there.
    ASSERT_TRUE(QFile::remove(prmGetf_TempDataFileRef()));
    EXPECT_EQ(start(withIds(QStringLiteral("IMPORT_MAILBOXID={bobBox}"))), kDataFileMissing);
    EXPECT_TRUE(QFile::exists(prmGetf_TempDataFileRef()));
    EXPECT_EQ(shown(UiCallKind::Error).size(), 1);
}

TEST_F(AgentRun, ParamsShowsTheDialogInsteadOfARun)
{
    EXPECT_EQ(start(withIds(QStringLiteral("PARAMS_IMPORT_MAILBOXID={bobBox}"))), kSuccess);
    EXPECT_EQ(m_steps.calls, QStringList{QStringLiteral("params")});
    EXPECT_EQ(uiCallCount(), 0);

    // Nobody would close it in an unattended run.
    EXPECT_EQ(start(QStringLiteral("AUTO PARAMS")), kFailed);
    EXPECT_TRUE(m_steps.calls.isEmpty());
    EXPECT_EQ(uiCallCount(), 0);

    m_steps.canShowParams = false;
    EXPECT_EQ(start(QStringLiteral("params")), kFailed);
    EXPECT_TRUE(logHasStart(QStringLiteral("The parameter dialog cannot be shown")));
}

TEST_F(AgentRun, ASecondRunOfTheSameMailboxLeavesItToTheFirst)
{
    ASSERT_TRUE(QDir().mkpath(holdingArea()));
    AgentRunLock first(AgentRunLock::pathFor(holdingArea(), m_bobBox));
    ASSERT_EQ(first.tryLock(), AgentRunLock::Outcome::Locked);

    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_FILEALL_MAILBOXID={bobBox}"))), kMailboxBusy);
    EXPECT_TRUE(m_steps.calls.isEmpty());
    EXPECT_EQ(uiCallCount(), 0);
    EXPECT_TRUE(logHasStart(QStringLiteral("Another run of the agent is working on mailbox %1 (process ").arg(m_bobBox)));
    // The first run's lock is left alone.
    EXPECT_TRUE(QFile::exists(first.path()));

    // Another mailbox is not held up; an interactive run is told in a box.
    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_MAILBOXID={alexBox}"))), kSuccess);
    EXPECT_EQ(start(withIds(QStringLiteral("IMPORT_MAILBOXID={bobBox}"))), kMailboxBusy);
    EXPECT_EQ(shown(UiCallKind::Warning).size(), 1);

    first.unlock();
    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_MAILBOXID={bobBox}"))), kSuccess);
    EXPECT_EQ(m_steps.calls, QStringList{withIds(QStringLiteral("import {bobBox} as {bob}"))});
}

// A File-It while a scheduled run holds the mailbox: the request is taken from the filer at once,
// and the filing waits for the mailbox instead of ending with the e-mail unfiled.
TEST_F(AgentRun, AFileOneRunReadsItsRequestAndWaitsForABusyMailbox)
{
    ASSERT_TRUE(QDir().mkpath(holdingArea()));
    const std::chrono::milliseconds previousWait = fileOneLockWait();
    setFileOneLockWait(std::chrono::seconds(30));
    auto scheduled = std::make_unique<AgentRunLock>(AgentRunLock::pathFor(holdingArea(), m_bobBox));
    ASSERT_EQ(scheduled->tryLock(), AgentRunLock::Outcome::Locked);
    bool heldWhileRead = false;
    m_steps.onReadFileOne = [&] {
        heldWhileRead = QFile::exists(scheduled->path());
        // The scheduled run ends a moment later.
        std::thread([lock = std::move(scheduled)]() mutable {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            lock.reset();
        }).detach();
    };
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(start(withIds(QStringLiteral("FILEONE_MAILBOXID={bobBox}"))), kSuccess);
    EXPECT_GE(timer.elapsed(), 600);
    EXPECT_TRUE(heldWhileRead);
    EXPECT_EQ(m_steps.calls, QStringList{withIds(QStringLiteral("fileOne as {bob}"))});
    EXPECT_TRUE(logHasStart(QStringLiteral("Another run of the agent is working on mailbox %1 (process ").arg(m_bobBox)));
    EXPECT_TRUE(logHas(QStringLiteral("Mailbox %1 is free: the filing of e-mail 4242 goes on.").arg(m_bobBox)));
    // The wait is for the log; the person who chose File-It is not kept at a box.
    EXPECT_TRUE(shown(UiCallKind::Warning).isEmpty());
    EXPECT_TRUE(shown(UiCallKind::Error).isEmpty());

    // A mailbox that stays busy ends the wait after its bound; the e-mail stays ready to file.
    setFileOneLockWait(std::chrono::milliseconds(300));
    AgentRunLock still(AgentRunLock::pathFor(holdingArea(), m_bobBox));
    ASSERT_EQ(still.tryLock(), AgentRunLock::Outcome::Locked);
    m_steps.onReadFileOne = {};
    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_FILEONE_MAILBOXID={bobBox}"))), kMailboxBusy);
    EXPECT_TRUE(m_steps.calls.isEmpty());
    EXPECT_TRUE(logHasStart(QStringLiteral("Another run of the agent is working on mailbox %1 (process ").arg(m_bobBox)));
    bool toldWhy = false;
    for (const QString &line : logTexts())
        toldWhy = toldWhy || line.endsWith(QStringLiteral("E-mail 4242 was not filed; it stays ready to file."));
    EXPECT_TRUE(toldWhy);
    still.unlock();
    setFileOneLockWait(previousWait);
}

// The import of a mailbox while another run's import holds the staging tables of the program
// folder's work database: the run waits for them a while, saying so, and then leaves its mailbox's
// new mail to the next run, says why (in the log and on the error output) and ends with the busy
// status, having stored nothing. Once the tables are free, the next run imports the mail.
TEST_F(AgentRun, AnImportThatCannotHaveTheStagingTablesGivesWayAndEndsBusy)
{
    struct RealImport : RecordingSteps {
        bool importOne(qint32 mailboxId) override { return AgentRunSteps::importOne(mailboxId); }
    } steps;
    const std::chrono::milliseconds previousWait = importTurnWait();
    setImportTurnWait(std::chrono::milliseconds(300));
    const auto restore = qScopeGuard([previousWait] { setImportTurnWait(previousWait); });
    const auto importOf = [&](qint32 mailbox) {
        closeAgentDataFiles();
        clearAgentGlobals();
        clearRunStop();
        m_ui.reset();
        return Main(QStringLiteral("AUTO_IMPORT_MAILBOXID=%1").arg(mailbox), steps);
    };
    const auto stored = [&] {
        return emailDb().queryValue(QStringLiteral("SELECT COUNT(*) FROM Email WHERE MailboxID = ? AND OutlookMsgUniqueID IS NOT NULL"),
                                    {m_bobBox}).value().toLongLong();
    };
    AgentRunLock other(AgentRunLock::workFilePathFor(layout().agentFolder + QStringLiteral("ZymTemp.db")));
    ASSERT_EQ(other.tryLock(), AgentRunLock::Outcome::Locked);

    EXPECT_EQ(importOf(m_bobBox), kMailboxBusy);
    EXPECT_EQ(stored(), 0);
    EXPECT_TRUE(logHasStart(QStringLiteral("Another run of the agent (process ")));
    bool gaveWay = false;
    for (const QString &line : logTexts())
        gaveWay = gaveWay || line.contains(QStringLiteral("this run leaves the import of mailbox %1 to the next run").arg(m_bobBox));
    EXPECT_TRUE(gaveWay);
    // The mailbox's mark has not moved.
    EXPECT_EQ(emailDb()
                  .queryValue(QStringLiteral("SELECT COUNT(*) FROM zmtMailbox WHERE MailboxID = ? AND "
                                             "LastImportedMsgEntryID_Inbox IS NULL"),
                              {m_bobBox})
                  .value()
                  .toInt(),
              1);

    other.unlock();
    EXPECT_EQ(importOf(m_bobBox), kSuccess);
    EXPECT_EQ(stored(), 1);
}

TEST_F(AgentRun, TheRunHoldsItsMailboxWhileItWorks)
{
    std::optional<AgentRunLock::Outcome> during;
    m_steps.onImport = [&] { during = AgentRunLock(AgentRunLock::pathFor(holdingArea(), m_bobBox)).tryLock(); };
    ASSERT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_MAILBOXID={bobBox}"))), kSuccess);
    EXPECT_EQ(during, AgentRunLock::Outcome::Busy);
    EXPECT_EQ(AgentRunLock(AgentRunLock::pathFor(holdingArea(), m_bobBox)).tryLock(), AgentRunLock::Outcome::Locked);
}

TEST_F(AgentRun, DebugModeIsIgnoredUnderAutoAndTheLogStartsAfresh)
{
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("YES"));
    ASSERT_TRUE(QDir().mkpath(layout().logFolder + QStringLiteral("agent")));
    m_tmp.write(QStringLiteral("logs/agent/Log2.txt"), "01/01 00:00:00 | UserIDNo: 0 | last run\n");
    ASSERT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_MAILBOXID={bobBox}"))), kSuccess);
    EXPECT_EQ(uiCallCount(), 0);
    EXPECT_FALSE(logHas(QStringLiteral("last run")));
    EXPECT_TRUE(logHasStart(QStringLiteral("Starting Import..")));
}

TEST_F(AgentRun, DebugModeShowsItsBoxesAndKeepsTheLog)
{
    writeIni(agentIni(), QStringLiteral("Params"), QStringLiteral("DebugModeYN"), QStringLiteral("YES"));
    m_tmp.write(QStringLiteral("logs/agent/Log2.txt"), "01/01 00:00:00 | UserIDNo: 0 | last run\n");
    // The count of errors says nothing in debug mode, where every stage is a box.
    ASSERT_EQ(start(withIds(QStringLiteral("IMPORT_FILEALL_MAILBOXID={alexBox}"))), kSuccess);
    const QStringList boxes = shown(UiCallKind::Error);
    // The run's own boxes, in this order (the mail-store steps add boxes of their own).
    const QStringList expected = {
        QStringLiteral("CRM Data File:- ") + layout().mainFile() + QStringLiteral("    Email Data File: ") + layout().emailFile(),
        QStringLiteral("Importing for Mailbox ID %1").arg(m_alexBox),
        QStringLiteral("No filing needed for MailboxID: %1!!").arg(m_alexBox),
        QStringLiteral("No filing required! E.g. there are no emails with Allocated Not Filed Status"),
    };
    qsizetype at = 0;
    for (const QString &box : expected) {
        at = boxes.indexOf(box, at);
        EXPECT_GE(at, 0) << box.toStdString() << "\n in:\n" << boxes.join(QLatin1Char('\n')).toStdString();
        if (at < 0)
            break;
    }
    EXPECT_TRUE(logHas(QStringLiteral("last run")));
    EXPECT_EQ(MessageList::current().header(), QStringLiteral("Importing.."));
}

TEST_F(AgentRun, ExitStatusTellsErrorsAndStops)
{
    m_steps.onFileOne = [] { ShowErr(QStringLiteral("The hand-off record names no e-mail")); };
    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_FILEONE_MAILBOXID={bobBox}"))), kCompletedWithErrors);
    m_steps.onFileOne = {};

    // A stop asked for during the import ends the run before its filing.
    m_steps.onImport = [] { Run_RequestStop(QStringLiteral("the data file went away")); };
    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_FILEALL_OUTLOOKCHECK_MAILBOXID={bobBox}"))), kFailed);
    EXPECT_EQ(m_steps.calls, QStringList{withIds(QStringLiteral("import {bobBox} as {bob}"))});
    EXPECT_TRUE(logHas(QStringLiteral("Run stopping: the data file went away")));
}

TEST_F(AgentRun, AHoldingAreaThatIsNoFullPathEndsTheRun)
{
    setParam(QStringLiteral("DocPathHoldingArea"), QStringLiteral("holding/area"));
    EXPECT_EQ(start(withIds(QStringLiteral("IMPORT_MAILBOXID={bobBox}"))), kFailed);
    EXPECT_TRUE(m_steps.calls.isEmpty());
    ASSERT_EQ(shown(UiCallKind::Error).size(), 1);
    EXPECT_TRUE(shown(UiCallKind::Error).front().startsWith(QStringLiteral("The holding area \"holding/area/\" is not a full path")));
    EXPECT_FALSE(QDir(QStringLiteral("holding")).exists());

    // A full path is made, with the folder above it.
    setParam(QStringLiteral("DocPathHoldingArea"), m_tmp.path() + QStringLiteral("/shared/holding"));
    EXPECT_EQ(start(withIds(QStringLiteral("IMPORT_MAILBOXID={bobBox}"))), kSuccess);
    EXPECT_TRUE(QDir(m_tmp.path() + QStringLiteral("/shared/holding")).exists());
}

TEST_F(AgentRun, AMailboxThatCannotBeOpenedEndsTheRun)
{
    ASSERT_TRUE(QDir(office().mailboxStore(QStringLiteral("bob"))).removeRecursively());
    EXPECT_EQ(start(withIds(QStringLiteral("AUTO_IMPORT_MAILBOXID={bobBox}"))), kFailed);
    EXPECT_TRUE(m_steps.calls.isEmpty());
    EXPECT_EQ(uiCallCount(), 0);
}

TEST_F(AgentRun, InitRunTakesAutoFile)
{
    const std::pair<QVariant, bool> cases[] = {
        {QVariant(), false}, {QStringLiteral("-1"), true}, {QStringLiteral("1"), true}, {QStringLiteral("0"), false}};
    for (const auto &[value, expected] : cases) {
        SCOPED_TRACE(value.toString().toStdString());
        setParam(QStringLiteral("AutoFileYN"), value);
        gfAutoFileYN = !expected;
        Init_Run();
        EXPECT_EQ(gfAutoFileYN, expected);
        EXPECT_EQ(gsLogFile, logPath());
    }
    EXPECT_TRUE(emTest_RedemptionInstalled());
}

} // namespace
} // namespace zym::test
