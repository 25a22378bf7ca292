// AgentServices: the agent's message service, log writer, file-helper rules and the UI of an unattended run.
#include "agent/core/AgentServices.h"

#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentLog.h"
#include "agent/core/AgentStrings.h"
#include "agent/core/MessageList.h"
#include "agent/core/RunStop.h"

#include "common/DatabaseSettingsSource.h"
#include "common/FileHelpers.h"
#include "common/LogWriter.h"
#include "common/MessageService.h"
#include "common/ProgramRules.h"

#include "platform/mail/MaildirBackend.h"
#include "platform/ui/LoggingUiServices.h"

#include <QSet>

namespace zym {

namespace {

MessageService &agentMessages()
{
    static MessageService service;
    return service;
}

// Nobody watches an unattended run: every box, question or input box that still comes (the message
// routines keep errors, warnings and the status line away) is logged whatever the logging switch
// says, and answered as its default button would.
LoggingUiServices &autoRunUi()
{
    static LoggingUiServices services([](const QString &line) { LogIt_Always(line); });
    return services;
}

// The services that were current before AUTO replaced them; put back when AUTO ends.
UiServices *g_uiBeforeAuto = nullptr;
bool g_autoUiInstalled = false;

MessageRules agentRules()
{
    MessageRules rules;
    rules.silent = gfAutoYN;
    rules.errorTitle = Agent_ErrorTitle();
    rules.errorLogPrefix = QStringLiteral("Error Text:");
    // Every error reaches the standard error output; the log follows the run's switches.
    rules.log = [](const QString &line) {
        Log_NoteError(line);
        if (gfAutoYN || gfLoggingYN || gfDebugModeYN)
            LogIt_Report(line);
    };
    rules.errorCounter = &gnErrorCount;
    rules.errorLimit = kAgentErrorLimit;
    rules.errorLimitReached = [] {
        Run_RequestStop(QStringLiteral("more than %1 errors were reported in this run").arg(kAgentErrorLimit));
    };
    return rules;
}

void applyAutoUi()
{
    if (gfAutoYN && !g_autoUiInstalled) {
        g_uiBeforeAuto = UiServices::setCurrent(&autoRunUi());
        g_autoUiInstalled = true;
    } else if (!gfAutoYN && g_autoUiInstalled) {
        UiServices::setCurrent(g_uiBeforeAuto);
        g_uiBeforeAuto = nullptr;
        g_autoUiInstalled = false;
    }
}

} // namespace

void installAgentServices()
{
    agentMessages().setRules(agentRules());
    MessageService::setCurrent(&agentMessages());

    agentLogWriter().setSettings(agentLogSettings());
    LogWriter::setCurrent(&agentLogWriter());

    FileHelperRules files;
    files.reports = FileHelperRules::Reports::Agent;
    files.missingFileDatedNow = true;
    setFileHelperRules(files);

    ProgramRules program = agentProgramRules();
    program.endRun = [](const QString &reason) { Run_RequestStop(reason); };
    program.notice = [](const QString &text) { Log_Notice(text); };
    program.progressLine = [](const QString &text, int mode) { ShowMessageList(true, text, mode); };
    installProgramRules(std::move(program));
    installDatabaseSettingsSource();
    // A folder is listed several times in a run: each link is logged once.
    mail::MaildirBackend::setLinkReporter([](const QString &line) {
        static QSet<QString> logged;
        if (!logged.contains(line)) {
            logged.insert(line);
            LogIt_Always(line);
        }
    });

    applyAutoUi();
}

void Agent_SetRunFlags(bool autoYN, bool debugModeYN, bool loggingYN)
{
    gfAutoYN = autoYN;
    gfDebugModeYN = debugModeYN && !autoYN;
    gfLoggingYN = loggingYN;
    agentMessages().setRules(agentRules());
    applyAutoUi();
}

QString Agent_ErrorTitle() { return QStringLiteral("Zym Import and File (") + Get_VersionText() + QLatin1Char(')'); }

void uninstallAgentServices()
{
    if (g_autoUiInstalled) {
        UiServices::setCurrent(g_uiBeforeAuto);
        g_uiBeforeAuto = nullptr;
        g_autoUiInstalled = false;
    }
    MessageService::setCurrent(nullptr);
    LogWriter::setCurrent(nullptr);
    setFileHelperRules(FileHelperRules());
    mail::MaildirBackend::setLinkReporter(nullptr);
    installProgramRules(filerProgramRules());
    SettingsSource::setCurrent(nullptr);
}

} // namespace zym
