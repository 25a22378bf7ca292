// StartUpRun: the launcher's run routine, from its command line to the started application.
#include "startup/StartUpRun.h"

#include "common/StringHelpers.h"
#include "platform/files/FileOps.h"
#include "platform/process/ProcessRunner.h"
#include "platform/secrets/SecretStore.h"
#include "startup/AppInstanceLock.h"
#include "startup/CopyDownDriver.h"
#include "startup/DataFileMaintenance.h"
#include "startup/LauncherCommandLine.h"
#include "startup/LauncherContext.h"
#include "startup/LauncherText.h"
#include "startup/OnLineUpdate.h"
#include "startup/ShareAccess.h"
#include "startup/StagedCopy.h"

#include <memory>

namespace zym {

bool waitsForProgram(const LauncherCommandLine &commandLine)
{
    return commandLine.contains(QStringLiteral("AUTO_"));
}

bool IsAppRunning(const StartUpSettings &settings, const QString &lockFolder, std::unique_ptr<AppInstanceLock> &lock)
{
    if (!settings.Get_AppCheckYN())
        return false;
    QString appName = settings.Get_AppName();
    if (appName.isEmpty()) {
        appName = settings.Get_Codefile().left(3);
        settings.Set_AppName(appName);
    }
    Result<std::unique_ptr<AppInstanceLock>> taken = AppInstanceLock::acquire(lockFolder, appName);
    if (taken) {
        lock = std::move(taken.value());
        return false;
    }
    return taken.error().code == static_cast<int>(AppInstanceLock::Failure::Busy);
}

StartUpRun::StartUpRun(LauncherContext &context) : m_context(context) {}

QString StartUpRun::storedPassword()
{
    const QString stored = m_context.settings().Get_Pwd();
    if (!SecretStore::isEncrypted(stored))
        return Decode_Pwd(stored);
    // "StartUp.Ini" serves every account that runs the launcher: its secrets are sealed under the
    // office key in the server folder.
    const QString officeKey =
        m_context.settings().Get_ServerSystemPath() + QString::fromLatin1(SecretStore::kOfficeKeyFileName);
    const std::optional<Result<QString>> opened = m_context.share().run(
        QStringLiteral("reading \"%1\"").arg(officeKey),
        [](const ShareAccess::Alive &, const QString &key, const QString &sealed) { return SecretStore::office(key).decrypt(sealed); },
        officeKey, stored);
    if (!opened)
        return QString();
    const Result<QString> &plain = *opened;
    if (!plain) {
        m_context.messages().ShowWarning(QStringLiteral("[Security] Pwd cannot be read: ") + plain.errorText());
        return QString();
    }
    return plain.value();
}

StartReport StartUpRun::aaStartUp(const LauncherCommandLine &commandLine)
{
    const StartUpSettings &settings = m_context.settings();
    const LauncherFiles &files = m_context.files();
    LauncherMessages &messages = m_context.messages();
    StartReport report;

    const QString serverPath = settings.Get_ServerSystemPath();
    QString localPath = settings.Get_LocalPath();

    QString onLineText = settings.Get_OnLineYN();
    if (onLineText.isEmpty()) {
        onLineText = OnLineUpdate(m_context).IsOnLine() ? QStringLiteral("YES") : QStringLiteral("NO");
        settings.Set_OnLineYN(onLineText);
    }
    const bool onLine = onLineText.toUpper() == QLatin1String("YES");

    if (commandLine.contains(QStringLiteral("TSU")))
        localPath += files.Get_WindowsUserName() + QLatin1Char('/');

    if (commandLine.contains(QStringLiteral("AUTO_COMPACT"))) {
        DataFileMaintenance(m_context).DataFile_Compact(false);
        report.outcome = StartOutcome::Compacted;
        return report;
    }

    if (localPath.isEmpty())
        localPath = settings.Get_CodePath();

    // The already-running check: the lock is held from here and handed to the application.
    std::unique_ptr<AppInstanceLock> lock;
    if (IsAppRunning(settings, m_context.lockFolder(), lock)) {
        report.outcome = StartOutcome::AlreadyRunning;
        return report;
    }

    const bool useRunner = settings.Get_fUseAccessExeYN();
    if (useRunner)
        settings.Set_CodeFileToMDE();

    messages.setSuppressErrorMsgs(settings.Get_SuppressErrorMsgs());

    const QString codeFile = settings.Get_Codefile();
    const QString codePath = codeFile.isEmpty() ? QString() : localPath + codeFile;

    LaunchInputs inputs;
    inputs.useRunner = useRunner;
    inputs.codePath = codePath;
    inputs.commandLine = commandLine.arguments();
    inputs.windowStyle = commandLine.windowStyle();
    QString versionCheckUser;
    QString versionCheckPassword;
    QString workgroupFile;
    if (useRunner) {
        inputs.runnerProgram = settings.Getf_MSAccessExeFileRef();
        if (inputs.runnerProgram.isEmpty()) {
            if (messages.ShowConfirm(QStringLiteral("You do not appear to have Microsoft Access installed on your "
                                                    "computer.\nDo you wish to download and install this now"))) {
                messages.ShowWarning(QStringLiteral("You will now be taken to a download link. Once you have "
                                                    "downloaded and installed the Access run-time, please re-start "
                                                    "your Velto application"));
                OnLineUpdate(m_context).Open_AccessRTURL();
            } else {
                messages.ShowWarning(QStringLiteral("Please contact your Velto supplier for a link to download the "
                                                    "Access run-time, then re-start your Velto application"));
            }
            report.outcome = StartOutcome::RunnerMissing;
            return report;
        }
        inputs.user = settings.Get_User();
        inputs.password = storedPassword();
        inputs.builtInUser = settings.Get_BuiltInUser();
        inputs.exclusive = settings.Get_ExclusiveModeYN();
        versionCheckUser = settings.Get_UserForVersionCheck();
        versionCheckPassword = settings.Get_PwdForVersionCheck();
        QString workgroupFolder = settings.Get_SystemMDPath();
        if (workgroupFolder.isEmpty())
            workgroupFolder = serverPath;
        workgroupFile = withSlash(workgroupFolder) + settings.Get_SystemMD();
    }

    // The copy-down gate.
    const bool activate = settings.Get_ActivateCopyDownYN();
    const QString serverSlash = settings.Get_ServerPathSlash(serverPath);
    // The hold file counts only for a copy-down from the share, and unless releases are let through
    // anyway. It is looked for on the share's side of the wait: a share that does not answer holds
    // back nothing, and nothing is copied from it.
    const bool autoRelease = settings.Get_AutoReleaseYN();
    bool release = autoRelease;
    if (activate && !onLine && !autoRelease) {
        const QString holdFile = serverSlash + QLatin1String(OnLineUpdate::kHoldFile);
        const std::optional<bool> held =
            m_context.share().run(QStringLiteral("looking for \"%1\"").arg(holdFile), &ShareAccess::fileExists, holdFile);
        release = held && !*held;
    }
    // A share that does not answer is said once in the start, with what the start does instead.
    bool stallSaid = false;
    const auto sayStall = [&](const QString &instead) {
        messages.LogWarning(instead.isEmpty() ? m_context.share().stallText() : m_context.share().stallText() + QLatin1Char(' ') + instead);
        stallSaid = true;
    };
    const QString startedAsItWas = QStringLiteral("The local copy ") + codePath + QStringLiteral(" is started as it was.");
    if (m_context.share().stalled() && activate) {
        sayStall(startedAsItWas);
    } else if ((release && activate) || onLine) {
        // A copy-down that fails (the share is out of reach, a file is missing on it) changes
        // nothing in the local copy, which is put in place whole or not at all: the local copy as
        // it stands is started, and the log says why it is not the newest. Only without a local
        // copy is there nothing to start.
        if (!CopyDownDriver(m_context).CopyDown_Latest(serverSlash, localPath, codeFile, versionCheckUser,
                                                       versionCheckPassword, onLine, release)) {
            const bool stalled = m_context.share().stalled();
            if (codePath.isEmpty() || !files.File_Exists(codePath)) {
                const QString cancelled = QStringLiteral("Copy Down Process failed - Start Up Cancelled");
                if (stalled)
                    sayStall(cancelled);
                else
                    messages.ShowWarning(cancelled);
                report.outcome = StartOutcome::CopyDownRefused;
                return report;
            }
            if (stalled)
                sayStall(startedAsItWas);
            else
                messages.LogWarning(QStringLiteral("Copy Down Process failed - the local copy ") + codePath +
                                    QStringLiteral(" is started as it was."));
        }
    }

    // A set in the local folder that a cut-off copy-down left half replaced, and that the copy-down
    // did not complete, gives way to the last working set before anything starts.
    if (!localPath.isEmpty())
        CopyDownDriver(m_context).putBackMixedSet(localPath);

    bool failed = false;
    if (useRunner && !files.File_Exists(inputs.runnerProgram)) {
        messages.ShowWarning(inputs.runnerProgram + QStringLiteral(" does not exist!"));
        failed = true;
    }
    if (!codePath.isEmpty() && !files.File_Exists(codePath)) {
        messages.ShowWarning(codePath + QStringLiteral(" does not exist!!! (Has it been 'Released' by the Administrator?)"));
        failed = true;
    }

    if (!useRunner && codePath.trimmed().isEmpty()) {
        report.outcome = StartOutcome::NothingToStart;
        return report;
    }
    if (useRunner && !settings.Get_SystemMD().isEmpty()) {
        const std::optional<bool> there =
            m_context.share().run(QStringLiteral("looking for \"%1\"").arg(workgroupFile), &ShareAccess::fileExists, workgroupFile);
        if (there && *there)
            inputs.workgroupFile = workgroupFile;
        else if (there)
            messages.ShowWarning(workgroupFile + QStringLiteral(" does not exist!"));
    }
    // A call after the copy-down (the office key, the workgroup file) that the share did not answer.
    if (m_context.share().stalled() && !stallSaid)
        sayStall(QString());
    report.command = buildLaunchCommand(inputs);

    if (messages.debugMode()) {
        messages.ShowBox(QStringLiteral("DEBUG MODE (DebugModeYN in Params): ") + report.command.displayText() +
                         QStringLiteral("   View mode: ") + QString::number(static_cast<int>(report.command.windowStyle)));
        report.outcome = StartOutcome::DebugShown;
        return report;
    }
    if (failed) {
        report.outcome = StartOutcome::FilesMissing;
        return report;
    }

    // Nothing more is asked of the share in this start: the process of its calls ends.
    m_context.share().finish();
    if (lock)
        lock->passToStartedPrograms();
    if (waitsForProgram(commandLine)) {
        const Result<int> ran = runLaunchCommand(report.command);
        if (lock)
            lock->release();
        // A program that broke off by a fault of its own may be a copy that was not whole when it
        // was put in place, although it passed the check: the next start checks it again. One that
        // could not be started, or was stopped from outside, tells nothing of its files.
        const bool crashed = !ran && ran.error().code == static_cast<int>(ProcessFailure::Crashed);
        if (crashed && !useRunner && !codePath.isEmpty()) {
            if (const Status noted = CopyDownDriver::noteCrashedRun(localPath, codeFile, ran.errorText()); !noted)
                messages.LogWarning(noted.errorText());
        }
        // A set that started and did not break off no longer needs the files kept aside for it.
        const bool started = ran || ran.error().code != static_cast<int>(ProcessFailure::NotStarted);
        if (started && !crashed && !localPath.isEmpty()) {
            if (const QString setAside = StagedCopy::keptSetStarted(localPath); !setAside.isEmpty())
                messages.LogWarning(setAside);
        }
        if (!ran) {
            messages.ShowWarning(ran.errorText() + QStringLiteral("\nFunction: aaStartUp"));
            report.outcome = StartOutcome::StartFailed;
            return report;
        }
        report.programExit = ran.value();
        report.outcome = StartOutcome::Started;
        return report;
    }
    const Result<qint64> started = startLaunchCommand(report.command);
    if (lock)
        lock->release();
    if (!started) {
        messages.ShowWarning(started.errorText() + QStringLiteral("\nFunction: aaStartUp"));
        report.outcome = StartOutcome::StartFailed;
        return report;
    }
    if (!localPath.isEmpty()) {
        if (const QString setAside = StagedCopy::keptSetStarted(localPath); !setAside.isEmpty())
            messages.LogWarning(setAside);
    }
    report.pid = started.value();
    report.outcome = StartOutcome::Started;
    return report;
}

} // namespace zym
