// AgentRun: the start-up checks, the run routine with its dispatch, and the ends of a run.
#include "agent/run/AgentRun.h"

#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"
#include "agent/core/AgentParams.h"
#include "agent/core/AgentRecords.h"
#include "agent/core/AgentRunContext.h"
#include "agent/core/AgentRunLock.h"
#include "agent/core/AgentServices.h"
#include "agent/core/AgentSettings.h"
#include "agent/core/AgentStrings.h"
#include "agent/core/AgentUser.h"
#include "agent/core/DocumentFolders.h"
#include "agent/core/FilingParams.h"
#include "agent/core/MailboxOpen.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunChecks.h"
#include "agent/core/RunStop.h"
#include "common/OfficeMove.h"
#include "common/SafePath.h"
#include "agent/engine/EngineEntryPoints.h"
#include "agent/engine/FilingPlan.h"
#include "agent/engine/HoldingFolder.h"

#include "common/FileContent.h"
#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/SystemHelpers.h"
#include "common/ValueHelpers.h"

#include "platform/mail/Session.h"

#include <QDateTime>
#include <QScopeGuard>

#include <cstdio>
#include <exception>
#include <memory>
#include <span>
#include <utility>

namespace zym {

AgentRunSteps::~AgentRunSteps() = default;

bool AgentRunSteps::importOne(qint32 mailboxId) { return emEmails_Import_One(mailboxId); }

void AgentRunSteps::fileAll(qint32 mailboxId) { emFileIt_All(mailboxId); }

std::optional<FilingRequest> AgentRunSteps::readFileOne() { return emFileIt_One_Read(); }

void AgentRunSteps::fileOne(const FilingRequest &request) { emFileIt_One_A(request); }

void AgentRunSteps::checkIntegrity(qint32 mailboxId) { emCheck_Integrity(mailboxId); }

bool AgentRunSteps::showParams() { return false; }

namespace {

std::chrono::milliseconds &lockWait()
{
    static std::chrono::milliseconds wait = std::chrono::minutes(5);
    return wait;
}

} // namespace

std::chrono::milliseconds fileOneLockWait() { return lockWait(); }

void setFileOneLockWait(std::chrono::milliseconds wait) { lockWait() = wait; }

} // namespace zym

namespace {

using zym::AgentExit;

int status(AgentExit exit) { return static_cast<int>(exit); }

// An e-mail file the filer has not upgraded yet gets the fields where the import records what an
// e-mail's holding files hold, and the work file their staging fields: the import records them,
// and filing judges files by them, from this run on. A file that cannot take them is reported.
void addContentRecordFields()
{
    const std::pair<zym::Database *, std::span<const zym::TableField>> files[] = {
        {EmailDB(), zym::kEmailContentFields}, {TempDB(), zym::kStagedContentFields}};
    for (const auto &[db, fields] : files) {
        if (!db)
            continue;
        if (const zym::Status added = zym::addContentFields(*db, fields); !added)
            ShowErr(QStringLiteral("The fields that record what e-mails' files hold could not be added to %1: %2")
                        .arg(db->path(), added.errorText()));
    }
}

qint32 wholeNumber(const QVariant &value)
{
    return zym::toLong(zym::leadingNumber(zym::valueText(Nz(value, 0)))).value_or(0);
}

// The run in its steps.
class RunRoutine {
public:
    RunRoutine(zym::AgentRunContext &run, zym::AgentRunSteps &steps)
        : m_run(run), m_command(run.command()), m_steps(steps)
    {
    }

    AgentExit run();

private:
    AgentExit quit(AgentExit exit)
    {
        zQUIT();
        return exit;
    }
    void debugBox(const QString &text)
    {
        if (gfDebugModeYN)
            ShowErr(text);
    }
    void debugStatus(const QString &text, int mode)
    {
        if (gfDebugModeYN)
            ShowMessageList(true, text, mode);
    }
    bool resolveMailbox();
    AgentExit lockMailbox();
    AgentExit reportBusy();
    void import();
    void fileAll();

    zym::AgentRunContext &m_run;
    const zym::AgentCommandLine &m_command;
    zym::AgentRunSteps &m_steps;
    qint32 m_mailboxId = 0;
    qint32 m_userIdNo = 0;
    std::unique_ptr<zym::AgentRunLock> m_lock;
    // The run goes on only while its lock file is still its own (RunStop.h).
    std::unique_ptr<zym::RunHold> m_lockHeld;
    std::optional<zym::FilingRequest> m_fileOneRequest;
};

AgentExit RunRoutine::run()
{
    // What the run held for a write it would make anyway goes with the run: the next run starts
    // with nothing held.
    const auto dropHeld = qScopeGuard([] { Param_DropHeld(); });
    const zym::AgentRunState &flags = m_run.state();
    zym::Agent_SetRunFlags(m_command.autoYN(), prmGetf_DebugModeYN(), prmGetf_LoggingOnYN());
    // A mail server that stalls or floods must not hold the mailbox for ever: the run stops at its limit.
    zym::startRunClock(std::chrono::seconds(prmGetf_RunTimeLimitSecs()), std::chrono::seconds(prmGetf_MailServerTimeoutSecs()));
    debugStatus(QStringLiteral(" Zym Import and Filer (Debug Mode)"), 2);
    debugStatus(QStringLiteral(" Loading.. (Debug Mode)"), 1);

    Init_Run();
    // The log may be that of a run still working on the mailbox: it is reset only once this run
    // holds the mailbox, and a run that never does adds its lines to it.
    Log_HoldUntilReset();
    if (!Check_HoldingArea())
        return quit(AgentExit::Failed);
    debugStatus(QStringLiteral(" Loading. (Debug Mode)"), 3);

    // A line without work would open the mailbox only to close it again, and end as if it had run.
    if (!m_command.hasWork()) {
        ShowErr(QStringLiteral("No Import or File command parameters sent!"));
        ShowMessage(false);
        return quit(AgentExit::NoWork);
    }
    // The filer waits for its request to be read before it hands over the next one, so it is
    // read before this run can be held up by another that has the mailbox.
    if (flags.cmdFileOneYN)
        m_fileOneRequest = m_steps.readFileOne();
    if (!resolveMailbox() || Run_StopRequested())
        return quit(AgentExit::Failed);
    debugStatus(QStringLiteral(" Loading... (Debug Mode)"), 3);

    if (const AgentExit locked = lockMailbox(); locked != AgentExit::Success)
        return quit(locked);
    Log_ResetForRun();
    addContentRecordFields();
    // An office moved since the last run (its settings with it) has its rows read under the
    // folders named now before anything is done to its e-mails.
    zym::followMovedOffice(zym::FirstRecord::Wait);
    // Whatever a run of this mailbox that was stopped part way left of its filings is cleared
    // before this run touches any e-mail.
    zym::clearFinishedFilingPlans(m_mailboxId);
    // And what such a run left of an import in the mailbox's holding folders, whether or not this
    // run finds new mail.
    zym::clearHoldingFoldersLeftByEndedRuns(m_mailboxId);

    if (!emTest_RedemptionInstalled()) {
        ShowErr(QStringLiteral("The mail-store library is not installed!!"));
        return quit(AgentExit::Failed);
    }
    debugStatus(QStringLiteral(" Loading.... (Debug Mode)"), 3);

    Mailbox_Open(m_mailboxId);
    if (g_rdoFolderInbox.isNull() || g_rdoFolderSentItems.isNull() || Run_StopRequested())
        return quit(AgentExit::Failed);

    if (gfDebugModeYN) {
        zym::Database *main = CurrentDB();
        zym::Database *email = EmailDB();
        debugBox(QStringLiteral("CRM Data File:- ") + (main ? main->path() : QString()) + QStringLiteral("    Email Data File: ") +
                 (email ? email->path() : QString()));
    }

    // Each step begins only while the run still holds its mailbox (its lock file not taken away).
    const auto goesOn = [] { return Run_StillHolds() && !Run_StopRequested(); };
    if (flags.cmdImportYN && goesOn())
        import();
    if (flags.cmdFileAllYN && !flags.cmdFileOneYN && goesOn())
        fileAll();
    if (flags.cmdFileOneYN && m_fileOneRequest && goesOn()) {
        LogIt(QStringLiteral("Starting Filing.."));
        m_steps.fileOne(*m_fileOneRequest);
        LogIt(QStringLiteral("Finished Filing.."));
    }
    // A refused plan whose e-mail this filing has filed as the plan meant is no refusal any more.
    if ((flags.cmdFileAllYN || flags.cmdFileOneYN) && goesOn())
        zym::dropMootRefusedPlans(m_mailboxId);
    // The office's folders as this run found them named, where no run has recorded them yet.
    if (goesOn())
        zym::followMovedOffice(zym::FirstRecord::Make);
    if (flags.cmdOutlookCheckYN && goesOn())
        m_steps.checkIntegrity(m_mailboxId);

    if (Run_StopRequested())
        return quit(AgentExit::Failed);
    // Debug mode shows its stages through ShowErr too, so there the count tells nothing; a person
    // watches such a run and has seen every box.
    const bool errors = flags.errorCount > 0 && !m_run.shared().debugModeYN;
    if (errors)
        return quit(AgentExit::CompletedWithErrors);
    return quit(flags.gaveWay.isEmpty() ? AgentExit::Success : AgentExit::MailboxBusy);
}

// The mailbox from "MAILBOXID=", else the mailbox of the user whose login name runs the agent;
// then its user, who becomes the run's current user. Every way this fails is reported.
bool RunRoutine::resolveMailbox()
{
    if (m_command.hasMailboxId()) {
        m_mailboxId = m_command.mailboxId();
        if (m_mailboxId == 0) {
            ShowErr(QStringLiteral("No MailboxID found for:- ") + m_command.upperLine() + QStringLiteral(". Please amend Start Up"));
            return false;
        }
        // A file that cannot be read is reported as that: its mailbox may well be in it.
        const zym::Result<QVariant> owner = Getf_Find_MailboxDB_Checked(
            QStringLiteral("zmtMailbox"), QStringLiteral("UserIDNo"), m_mailboxId, QStringLiteral("MailboxID"));
        if (!owner) {
            ShowErr(owner.errorText());
            return false;
        }
        if (zym::isEmptyValue(owner.value())) {
            ShowErr(QStringLiteral("No mailbox found for MailboxID %1. Please amend Start Up").arg(m_mailboxId));
            return false;
        }
        m_userIdNo = wholeNumber(owner.value());
    } else {
        const QString name = Get_WindowsUserName();
        if (!name.isEmpty())
            m_userIdNo = wholeNumber(Getf_FindValue(QStringLiteral("zmtUser"), QStringLiteral("UserIDNo"), name,
                                                    QStringLiteral("WindowsUserID")));
        // Without a user of that name there is no mailbox of theirs: a mailbox whose user was never
        // set must not be taken for it.
        if (m_userIdNo != 0) {
            const zym::Result<QVariant> mailbox = Getf_Find_MailboxDB_Checked(
                QStringLiteral("zmtMailbox"), QStringLiteral("MailboxID"), m_userIdNo, QStringLiteral("UserIDNo"));
            if (!mailbox) {
                ShowErr(mailbox.errorText());
                return false;
            }
            m_mailboxId = wholeNumber(mailbox.value());
        }
        if (m_mailboxId == 0) {
            ShowErr(QStringLiteral("No MailboxID found for Windows User:- ") + name + QStringLiteral(". Please update Mailboxes"));
            return false;
        }
    }
    if (m_userIdNo == 0) {
        ShowErr(QStringLiteral("No User ID found for  Mailbox No") + QString::number(m_mailboxId) +
                QStringLiteral("!! The run ends: the mailbox has no user, and its e-mails are imported and filed in its "
                               "user's name. Please set the mailbox's user."));
        return false;
    }
    zUser_Load(m_userIdNo);
    // A user number that names no user has been reported; the run would write in nobody's name.
    return gnUserIDNo == m_userIdNo;
}

AgentExit RunRoutine::lockMailbox()
{
    m_lock = std::make_unique<zym::AgentRunLock>(zym::AgentRunLock::pathFor(emGetf_DocPathHoldingArea(), m_mailboxId));
    zym::AgentRunLock::Outcome outcome = m_lock->tryLock();
    // A File-It while a scheduled run works on the mailbox: the request has been taken from the
    // filer, so it waits its turn rather than leave the e-mail unfiled.
    if (outcome == zym::AgentRunLock::Outcome::Busy && m_fileOneRequest) {
        const QString holder = m_lock->holder();
        LogIt_Always(QStringLiteral("Another run of the agent is working on mailbox %1%2; the filing of e-mail %3 "
                                    "waits for it, at most %4 seconds. (Lock file: %5)")
                         .arg(m_mailboxId)
                         .arg(holder.isEmpty() ? QString() : QStringLiteral(" (") + holder + QLatin1Char(')'))
                         .arg(m_fileOneRequest->emailId)
                         .arg(std::chrono::duration_cast<std::chrono::seconds>(zym::fileOneLockWait()).count())
                         .arg(m_lock->path()));
        outcome = m_lock->tryLock(zym::fileOneLockWait());
        if (outcome == zym::AgentRunLock::Outcome::Locked)
            LogIt_Always(QStringLiteral("Mailbox %1 is free: the filing of e-mail %2 goes on.")
                             .arg(m_mailboxId)
                             .arg(m_fileOneRequest->emailId));
    }
    switch (outcome) {
    case zym::AgentRunLock::Outcome::Locked:
        m_lockHeld = std::make_unique<zym::RunHold>([lock = m_lock.get()] { return lock->lostReason(); });
        return AgentExit::Success;
    case zym::AgentRunLock::Outcome::Busy:
        return reportBusy();
    case zym::AgentRunLock::Outcome::Failed:
        break;
    }
    ShowErr(QStringLiteral("The run cannot lock mailbox %1: %2").arg(m_mailboxId).arg(m_lock->errorText()));
    return AgentExit::Failed;
}

AgentExit RunRoutine::reportBusy()
{
    const QString holder = m_lock->holder();
    QString text = QStringLiteral("Another run of the agent is working on mailbox %1%2; this run leaves the "
                                  "mailbox to it and ends. (Lock file: %3)")
                       .arg(m_mailboxId)
                       .arg(holder.isEmpty() ? QString() : QStringLiteral(" (") + holder + QLatin1Char(')'))
                       .arg(m_lock->path());
    if (m_fileOneRequest)
        text += QStringLiteral(" E-mail %1 was not filed; it stays ready to file.").arg(m_fileOneRequest->emailId);
    LogIt_Always(text);
    // Told on the error output as well: whoever started the run (cron, a person) learns why it did nothing.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    ShowWarning(text);
    return AgentExit::MailboxBusy;
}

void RunRoutine::import()
{
    ShowMessageList(true, QStringLiteral("Importing.."), 2);
    ShowMessageList(true, QString(), 1);
    const bool newMail = zGetf_fNewMailYN(m_mailboxId, false);
    if (!newMail) {
        LogIt(QStringLiteral("No New Mail!"));
        debugBox(QStringLiteral("No New Mail!"));
    }
    if (newMail) {
        // The time of the check goes into the main file with the import's own time, in its
        // commit; whatever way the import ends, it is written before this step ends. An import
        // that found nothing changed nothing: both times stay held, as for no new mail below.
        Set_Param_Held(QStringLiteral("ImportDateTime_LastCheck"), QDateTime::currentDateTime());
        bool foundNothing = false;
        const auto written = qScopeGuard([&foundNothing] {
            if (!foundNothing)
                Param_WriteHeld();
        });
        FilingNeeded_Set(true);
        debugBox(QStringLiteral("Importing for Mailbox ID ") + QString::number(m_mailboxId));
        LogIt(QStringLiteral("Starting Import.. (") + Get_VersionText() + QLatin1Char(')'));
        foundNothing = !m_steps.importOne(m_mailboxId);
        LogIt(QStringLiteral("Finished Import.."));
    } else {
        // Nothing has changed, so the run writes nothing for the check: its time goes with the
        // settings the run writes anyway, if any; a run that writes none drops it at its end, and
        // the next run simply checks again.
        Set_Param_Held(QStringLiteral("ImportDateTime_LastCheck"), QDateTime::currentDateTime());
        debugBox(QStringLiteral("No filing required! Turn off Debug Mode in MyOptions if you no longer require this"));
        LogIt(QStringLiteral("** Import Not Required - No New Emails **"));
    }
}

void RunRoutine::fileAll()
{
    FilingNeeded_Update();
    if (FilingNeeded_Get()) {
        const QString version = QStringLiteral("(") + Get_VersionText() + QLatin1Char(')');
        ShowMessageList(true, QStringLiteral("Filing..") + version, 2);
        ShowMessageList(true, QString(), 1);
        LogIt(QStringLiteral("Starting Filing..") + version);
        m_steps.fileAll(m_mailboxId);
        LogIt(QStringLiteral("Finished Filing.."));
        FilingNeeded_Set(false);
    } else {
        debugBox(QStringLiteral("No filing required! E.g. there are no emails with Allocated Not Filed Status"));
        LogIt(QStringLiteral("** Filing Not Required - No New Allocations **"));
    }
}

// The four data files a run needs, in the order they are checked.
QStringList dataFiles()
{
    return {prmGetf_TempDataFileRef(), prmGetf_EmailDataFileRef(), prmGetf_DataFileRef(), prmGetf_ActionDataFileRef()};
}

} // namespace

namespace {

// A start that ends this way leaves the evidence of why in its log and on the standard error output.
bool endedWithErrors(int exit)
{
    return exit != status(AgentExit::Success) && exit != status(AgentExit::MailboxBusy);
}

// Why the start ends, where no error was reported.
void reportEnd(const QString &text)
{
    Log_NoteError(text);
    LogIt_Always(text);
}

int startFor(const QString &commandLine, zym::AgentRunSteps &steps)
{
    const zym::AgentCommandLine command(commandLine);
    // The run's state, passed down to the run routine; its keyword flags are set from here on.
    zym::AgentRunContext run(command);
    try {
        // Nobody may be kept waiting by an unattended run, from its first step on: the reports of
        // the checks below are logged, not shown.
        zym::Agent_SetRunFlags(command.autoYN(), false, prmGetf_LoggingOnYN());

        TempDB();
        bool missing = false;
        for (const QString &file : dataFiles()) {
            if (!File_Exists(file)) {
                ShowErr(file + QStringLiteral(" does not exist!!"));
                missing = true;
            }
        }
        if (!command.paramsYN() && !missing)
            return Main_Run(run, steps);

        const AgentExit exit = missing ? AgentExit::DataFileMissing : AgentExit::Success;
        if (gfAutoYN) {
            reportEnd(missing ? QStringLiteral("The run ends: a data file is missing (see above). Please set the data "
                                                  "file paths in ZymAgent.Ini, or start the agent with PARAMS.")
                                 : QStringLiteral("PARAMS: the parameter dialog is not shown in an unattended (AUTO) run."));
            return status(missing ? exit : AgentExit::Failed);
        }
        if (!steps.showParams()) {
            reportEnd(QStringLiteral("The parameter dialog cannot be shown: this start has no display."));
            return status(AgentExit::Failed);
        }
        return status(exit);
    } catch (const std::exception &error) {
        ShowErr(QString::fromLocal8Bit(error.what()));
        return status(AgentExit::Failed);
    }
}

} // namespace

int Main(const QString &commandLine, zym::AgentRunSteps &steps)
{
    const int exit = startFor(commandLine, steps);
    Log_WriteHeldLines();
    Log_RunEnded(exit, endedWithErrors(exit));
    return exit;
}

int Main_Run(zym::AgentRunContext &run, zym::AgentRunSteps &steps)
{
    // The filing-needed flag is written once, when the run ends.
    const zym::FilingNeededHeld filingNeeded;
    RunRoutine routine(run, steps);
    const auto writeHeld = qScopeGuard([] { Log_WriteHeldLines(); });
    try {
        return status(routine.run());
    } catch (const std::exception &error) {
        ShowErr(QString::fromLocal8Bit(error.what()));
        zQUIT();
        return status(AgentExit::Failed);
    }
}

void Init_Run()
{
    Log_InitForRun();
    gfAutoFileYN = zym::paramSwitch(zym::switches::kAutoFileYN);
}

bool Check_HoldingArea()
{
    const QString root = emGetf_DocPathHoldingArea();
    if (!zym::isFullPath(root)) {
        ShowErr(QStringLiteral("The holding area \"") + root +
                QStringLiteral("\" is not a full path (DocPathHoldingArea); holding files would land wherever the agent "
                               "was started."));
        return false;
    }
    Folder_CreatePath(root);
    if (!Folder_Exists(root)) {
        ShowErr(root + QStringLiteral(" does not exist!!"));
        return false;
    }
    return true;
}

bool emTest_RedemptionInstalled()
{
    try {
        auto session = std::make_unique<zym::mail::Session>();
        session.reset();
        return true;
    } catch (...) {
        return false;
    }
}

void zQUIT(int /*unused*/) { Mailbox_Close(); }
