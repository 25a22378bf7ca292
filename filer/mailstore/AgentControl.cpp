// AgentControl: the filing request file, the agent's command lines, the launcher start and the process helpers.
#include "filer/mailstore/AgentControl.h"

#include "filer/core/FilerSettings.h"
#include "filer/core/Globals.h"
#include "filer/core/ScreenWork.h"

#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/SystemHelpers.h"
#include "common/ZymAgentIni.h"

#include "platform/process/DesktopOpener.h"
#include "platform/process/ProcessRunner.h"
#include "platform/ui/DisplayAvailable.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace zym {

namespace {

AgentRunRules &rules()
{
    static AgentRunRules r;
    return r;
}

// The limit as the user is told it, in whole seconds.
qint64 limitSeconds(std::chrono::milliseconds limit)
{
    return std::max<qint64>(1, std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

// What a run of the agent stopped for the time limit has left undone, by its command line.
QString leftUndone(const QString &argument)
{
    if (argument.startsWith(QLatin1String("FILEONE_")))
        return QStringLiteral("the e-mail handed to it was not filed and stays allocated, ready to file again.");
    if (argument.startsWith(QLatin1String("FILEALL_")))
        return QStringLiteral("the e-mails it had not filed yet stay allocated, ready to file again.");
    return QStringLiteral("the mail it had not imported yet is imported by its next run.");
}

QString mailboxArgument(const QString &keywords, qint32 mailboxId)
{
    return keywords + QStringLiteral("MAILBOXID=") + QString::number(mailboxId);
}

ProcessOptions optionsFor(int windowStyle)
{
    ProcessOptions options;
    options.windowStyle = windowStyleFromNumber(windowStyle).value_or(WindowStyle::NormalFocus);
    return options;
}

// The agent would read only the first three digits of a longer id and work on another mailbox.
bool reportUnfitMailbox(qint32 mailboxId)
{
    if (agentMailboxIdFits(mailboxId))
        return false;
    ShowErr(QStringLiteral("Mailbox ID %1 cannot be handed to the agent: it takes mailbox ids from 0 to 999 only")
                .arg(mailboxId));
    return true;
}

// Writes the 23 keys in their order; false as soon as one could not be written (already reported).
bool writeRequest(const QString &path, const FilingRequest &r)
{
    const QString n = QString();
    const QList<QPair<QLatin1String, QString>> values{
        {vars::kEmailID, QString::number(r.emailId)},
        {vars::kActionID, QString::number(r.actionId)},
        {vars::kCompanyID, QString::number(r.companyId)},
        {vars::kCompanyContactID, QString::number(r.companyContactId)},
        {vars::kJobID, QString::number(r.jobId)},
        {vars::kUniqueID, r.uniqueId},
        {vars::kMailboxID, QString::number(r.mailboxId)},
        {vars::kFileToExploreYN, vars::flagText(r.fileToExplore)},
        {vars::kFileToCRMYN, vars::flagText(r.fileToCRM)},
        {vars::kDiscardYN, vars::flagText(r.discard)},
        {vars::kPersonalYN, vars::flagText(r.personal)},
        {vars::kInboundYN, vars::flagText(r.inbound)},
        {vars::kEmailDocPath, r.emailDocPath},
        {vars::kEmailDocFileName, r.emailDocFileName},
        {vars::kAddressTypeID, QString::number(r.addressTypeId)},
        {vars::kRecCount, QString::number(r.recCount)},
        {vars::kShowErrYN, vars::flagText(r.showErr)},
        {vars::kEmailDateTime, r.emailDateTime.isValid() ? vars::dateTimeText(r.emailDateTime) : n},
        {vars::kSubjectForFilename, vars::subjectText(r.subjectForFilename)},
        {vars::kDuplicateYN, vars::flagText(r.duplicate)},
        {vars::kInternalYN, QString(vars::kInternalText)},
        {vars::kJobNo, r.jobNo},
        {vars::kStaffGroupCode, r.staffGroupCode},
    };
    for (const auto &[key, value] : values) {
        if (!Set_ParamINI(path, vars::kSection, key, value))
            return false;
    }
    return true;
}

} // namespace

void setAgentRunRules(const AgentRunRules &r) { rules() = r; }

const AgentRunRules &agentRunRules() { return rules(); }

std::chrono::milliseconds agentRunWaitLimit()
{
    if (rules().runWaitLimit)
        return *rules().runWaitLimit;
    // As the agent reads them: a whole number of seconds of at least 1, else its default.
    const auto seconds = [](QLatin1String key, int fallback) {
        bool ok = false;
        const int value = Get_ParamINI_ZymAgent(ini::kParams, key).trimmed().toInt(&ok);
        return ok && value >= 1 ? value : fallback;
    };
    constexpr std::chrono::seconds windDown(60);
    return std::chrono::seconds(seconds(ini::kRunTimeLimitSecs, ini::kDefaultRunTimeLimitSecs)) +
           std::chrono::seconds(seconds(ini::kMailServerTimeoutSecs, ini::kDefaultMailServerTimeoutSecs)) + windDown;
}

bool agentMailboxIdFits(qint32 mailboxId) { return mailboxId >= 0 && mailboxId <= 999; }

QString agentFileAllArgument(qint32 mailboxId) { return mailboxArgument(QStringLiteral("FILEALL_"), mailboxId); }

QString agentFileOneArgument(qint32 mailboxId) { return mailboxArgument(QStringLiteral("FILEONE_"), mailboxId); }

QString agentExitMeaning(int exitStatus)
{
    switch (exitStatus) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("the run ended early on an error");
    case 2:
        return QStringLiteral("the run was given no work");
    case 3:
        return QStringLiteral("a data file is missing");
    case 4:
        return QStringLiteral("another run of the agent is working on the mailbox, or importing from the same program folder; "
                              "try again when it has ended");
    case 5:
        return QStringLiteral("errors were reported on the way");
    default:
        return QStringLiteral("an unknown exit status");
    }
}

QString agentImportArgument(qint32 mailboxId, bool fAuto)
{
    return mailboxArgument(fAuto ? QStringLiteral("AUTO_IMPORT_") : QStringLiteral("IMPORT_"), mailboxId);
}

bool agentToldWhyItEnded(const QString &argument, int exitStatus)
{
    constexpr int mailboxBusy = 4;
    return exitStatus == mailboxBusy && !argument.contains(QLatin1String("AUTO"), Qt::CaseInsensitive) &&
           displayAvailable();
}

} // namespace zym

bool ZymAgent_FileOne(const zym::FilingRequest &request)
{
    // The waits below keep the windows running; the screen's refresh waits for their end.
    const zym::ScreenWork working;
    if (zym::reportUnfitMailbox(request.mailboxId))
        return false;
    const QString folder = prmGetf_ZymAgentSystemPath(0);
    // The agent reads the one request in the file; replacing one it has not read yet would lose
    // that e-mail's filing and file this one twice.
    const zym::Status claimed = zym::vars::claimRequestSlot(folder, request.emailId, zym::agentRunRules().claim);
    if (!claimed) {
        ShowErr(claimed.errorText());
        return false;
    }
    const QString path = zym::vars::requestPath(folder);
    if (File_Exists(path))
        File_Delete(path);
    if (!File_Create(path) || !zym::writeRequest(path, request)) {
        // A request with keys missing would file the e-mail with wrong details.
        ShowErr(QStringLiteral("The filing request for e-mail %1 could not be written whole to %2; "
                               "it was not handed to the agent.")
                    .arg(request.emailId)
                    .arg(path));
        zym::vars::withdrawRequest(folder);
        return false;
    }
    ShowMessage(true, QStringLiteral("Filing..."));
    bool started = false;
    bool stopped = false;
    ZymAgent_RunToEnd(zym::agentFileOneArgument(request.mailboxId), QStringLiteral("Filing..."), &started, &stopped);
    if (!started || stopped)
        zym::vars::withdrawRequest(folder); // no agent run is going to read it
    return started;
}

void ZymAgent_FileAll(qint32 mailboxId)
{
    ShowMessage(true, QStringLiteral("Filing..."));
    if (!zym::reportUnfitMailbox(mailboxId))
        ZymAgent_RunToEnd(zym::agentFileAllArgument(mailboxId), QStringLiteral("Filing..."));
    gfFilingNeededYN = false;
    ShowMessage(false);
}

bool ZymAgent_Import(qint32 mailboxId, bool fAuto)
{
    bool endedWell = false;
    if (!zym::reportUnfitMailbox(mailboxId))
        endedWell = ZymAgent_RunToEnd(zym::agentImportArgument(mailboxId, fAuto), QStringLiteral("Importing..."));
    ShowMessage(false);
    return endedWell;
}

bool ZymAgent_RunToEnd(const QString &argument, const QString &busyText, bool *started, bool *stopped)
{
    if (started)
        *started = false;
    if (stopped)
        *stopped = false;
    // The windows run while the agent works; a second run asked for meanwhile would wait for the
    // first one's agent as well, and take its end from it.
    static bool running = false;
    if (running) {
        ShowErr(QStringLiteral("The agent is still at work on the last request; ask again when it has ended."));
        return false;
    }
    running = true;
    const auto done = qScopeGuard([] { running = false; });
    const zym::ScreenWork working;
    // The launcher starts the agent and leaves it; adopted, the agent's end can be waited for.
    const zym::AdoptedPrograms adopted;
    // One limit for the whole run, the launcher's part included: a run that hangs is stopped.
    const std::chrono::milliseconds limit = zym::agentRunWaitLimit();
    const QDeadlineTimer deadline(limit);
    const bool launched = ZymAgent_Run(argument);
    if (started)
        *started = launched;
    if (!launched)
        return false;
    ShowMessage(true, busyText);
    bool endedWell = true;
    bool outOfTime = false;
    // A launcher started without waiting for it is adopted too; what it starts follows its end.
    const QStringList programs{prmGetf_ZymAgent_StartUpExeFileName(0), prmGetf_ZymAgent_ExeFileName(0)};
    for (const QString &program : programs) {
        for (const qint64 pid : zym::AdoptedPrograms::find(QFileInfo(program).fileName())) {
            const zym::Result<int> ended = zym::AdoptedPrograms::wait(pid, deadline);
            if (!ended && ended.error().code == static_cast<int>(zym::ProcessFailure::TimedOut)) {
                outOfTime = true;
                continue;
            }
            if (program != programs.last())
                continue;
            if (!ended) {
                ShowErr(QStringLiteral("The agent's run for ") + argument + QStringLiteral(" did not end well: ") + ended.errorText());
                endedWell = false;
            } else if (zym::agentToldWhyItEnded(argument, ended.value())) {
                LogIt(QStringLiteral("The agent's run for %1 ended with exit status %2: %3")
                          .arg(argument)
                          .arg(ended.value())
                          .arg(zym::agentExitMeaning(ended.value())));
                endedWell = false;
            } else if (ended.value() != 0) {
                ShowErr(QStringLiteral("The agent's run for %1 ended with exit status %2: %3. Its log tells more.")
                            .arg(argument)
                            .arg(ended.value())
                            .arg(zym::agentExitMeaning(ended.value())));
                endedWell = false;
            }
        }
    }
    if (outOfTime) {
        ShowErr(QStringLiteral("The agent's run for %1 did not end within %2 seconds and was stopped: %3 Its log tells more.")
                    .arg(argument)
                    .arg(zym::limitSeconds(limit))
                    .arg(zym::leftUndone(argument)));
        if (stopped)
            *stopped = true;
        endedWell = false;
    }
    return endedWell;
}

bool ZymAgent_Run(const QString &argument)
{
    const zym::ScreenWork working;
    const QString agentProgram = prmGetf_ZymAgentSystemPath(0) + prmGetf_ZymAgent_ExeFileName(0);
    LogIt(QStringLiteral("File All - START.."));
    QString launcher = prmGetf_ZymAgentSystemStartPath(0);
    if (!launcher.endsWith(QLatin1Char('/')))
        launcher += QLatin1Char('/');
    launcher += prmGetf_ZymAgent_StartUpExeFileName(0);
    const bool elevated = Get_ParamINI(QString(), QString(), zym::ini::kParams, zym::ini::kUseShellExecuteYN) ==
                          zym::ini::kYes;

    if (fleGet_FileSize(launcher) < 1) {
        LogIt(QStringLiteral("NO FILE!"));
        ShowErr(QStringLiteral("File ") + launcher +
                QStringLiteral(" does not exist! Please select 'Download Update' under My-Options"));
        return false;
    }

    bool started = true;
    if (!elevated) {
        if (gfDebugModeYN)
            ShowErr(QStringLiteral("Cmd: ") + launcher + QLatin1Char(' ') + argument);
        zym::ProcessOptions options = zym::optionsFor(1);
        options.timeout = zym::agentRunWaitLimit();
        const zym::Result<int> code = zym::ProcessRunner::runAndWait(launcher, {argument}, options);
        if (!code && code.error().code == static_cast<int>(zym::ProcessFailure::TimedOut)) {
            ShowErr(QStringLiteral("The launcher %1 did not end within %2 seconds and was stopped: the agent was not "
                                   "started for %3.")
                        .arg(launcher)
                        .arg(zym::limitSeconds(*options.timeout))
                        .arg(argument));
            started = false;
        } else if (!code && code.error().code == static_cast<int>(zym::ProcessFailure::NotStarted)) {
            ShowErr(QStringLiteral("The launcher ") + launcher + QStringLiteral(" could not be started: ") +
                    code.errorText());
            started = false;
        } else if (code && code.value() != 0) {
            // The launcher has said why (a missing program, a copy-down with nothing to start); no
            // agent is going to take the request.
            LogIt(QStringLiteral("The launcher ended with exit code %1").arg(code.value()));
            ShowErr(QStringLiteral("The launcher ") + launcher +
                    QStringLiteral(" ended with exit code %1: the agent was not started for ").arg(code.value()) +
                    argument + QLatin1Char('.'));
            started = false;
        }
    } else {
        if (gfDebugModeYN)
            ShowErr(QStringLiteral("Exe: ") + launcher + QStringLiteral("   Params: ") + argument);
        // The agent's run is the user's: it finds the user's mailbox by the login name and reads the
        // user's settings, so it is never started as root. The setting keeps its other meaning: the
        // filer does not wait for the launcher.
        const zym::Result<qint64> pid = zym::ProcessRunner::startDetached(launcher, {argument}, zym::optionsFor(1));
        if (!pid) {
            ShowErr(QStringLiteral("The launcher ") + launcher + QStringLiteral(" could not be started: ") +
                    pid.errorText());
            started = false;
        }
    }
    if (!started)
        return false;

    // The launcher may first bring the agent's copy up to date; give it a moment to appear.
    const zym::AgentRunRules &r = zym::agentRunRules();
    for (int tries = 0; !File_Exists(agentProgram) && tries < r.agentWaitTries; ++tries)
        zWait(r.agentWaitSeconds);
    return true;
}

void zShellExecute_Open(const QString &file)
{
    const zym::Status opened = zym::DesktopOpener::current().open(file);
    if (!opened)
        ShowErr(opened.errorText());
}

QString zShell_AndWait(const QString &program, const QStringList &arguments, int windowStyle)
{
    const zym::Result<int> code = zym::ProcessRunner::runAndWait(program, arguments, zym::optionsFor(windowStyle));
    return code ? QString::number(code.value()) : code.errorText();
}

bool zShellExecute_RunAs(const QString &file, const QStringList &parameters, int /*windowStyle*/)
{
    const zym::Result<qint64> pid = zym::ProcessRunner::startElevated(file, parameters, zym::optionsFor(1));
    if (!pid)
        ShowErr(pid.errorText());
    return pid.ok();
}
