// ZymAgent, the import and filing agent: one run for one mailbox per start.
#include "agent/core/AgentCommandLine.h"
#include "agent/core/AgentDataFiles.h"
#include "agent/core/AgentLog.h"
#include "agent/core/AgentServices.h"
#include "agent/core/AgentSettings.h"
#include "agent/run/AgentRun.h"
#include "agent/windows/WindowsModule.h"

#include "platform/process/ProcessTimeZone.h"
#include "platform/secrets/SecretStore.h"
#include "platform/ui/DisplayAvailable.h"
#include "platform/ui/LoggingUiServices.h"
#include "platform/ui/UiServices.h"
#include "platform/version/VersionMarker.h"
#include "platform/version/VersionQuery.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <memory>

ZYM_EMBED_VERSION_MARKER();

namespace {

// The engine's entry points, and the parameter dialog when this start has windows.
class ProgramSteps : public zym::AgentRunSteps {
public:
    explicit ProgramSteps(const zym::AgentWindowsEntry *windows) : m_windows(windows) {}

    bool showParams() override
    {
        if (!m_windows)
            return false;
        m_windows->showParams();
        return true;
    }

private:
    const zym::AgentWindowsEntry *m_windows;
};

} // namespace

int main(int argc, char **argv)
{
    // Answered before anything is read or made: a launcher asks a new copy of the program whether it
    // starts before it puts the copy in place.
    if (zym::isVersionQuery(argc, argv))
        return zym::answerVersionQuery(zymVersionMarker);
    // Every log line and record carries a local time: the zone is read once, not for each.
    zym::readTimeZoneOnce();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString commandLine = zym::AgentCommandLine::join(arguments);
    const bool unattended = zym::AgentCommandLine(commandLine).autoYN();

    // An unattended run (AUTO, the scheduled task) never needs a window system: it runs on a
    // QCoreApplication and logs what a box would have shown. A run a person started shows its
    // progress list, boxes and dialogs, and makes its QApplication for them when it has a display.
    // The window libraries come with the window module, which only such a run loads.
    const zym::AgentWindowsEntry *windows = nullptr;
    QString windowsFailure;
    if (!unattended && zym::displayAvailable()) {
        const zym::Result<const zym::AgentWindowsEntry *> loaded = zym::loadAgentWindows();
        if (loaded)
            windows = loaded.value();
        else
            windowsFailure = loaded.errorText();
    }
    std::unique_ptr<QCoreApplication> application;
    if (windows)
        application.reset(windows->makeApplication(argc, argv));
    else
        application = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ZymAgent"));

    zym::installAgentServices();
    // The mailbox passwords lie in the office's shared data files: they are sealed under the
    // office key in the server system folder, which every account of the office can read.
    zym::SecretStore::setOfficeKeyLocator(
        [] { return prmGetf_ServerSystemPath() + QString::fromLatin1(zym::SecretStore::kOfficeKeyFileName); });
    const bool shown = windows && windows->install();
    // A start without AUTO and without a display still must not wait for anybody.
    zym::LoggingUiServices logged([](const QString &line) { LogIt_Always(line); });
    if (!shown && !unattended)
        zym::UiServices::setCurrent(&logged);
    // Without its module the run goes on as it does without a display.
    if (!windowsFailure.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(windowsFailure));

    ProgramSteps steps(shown ? windows : nullptr);
    const int exitStatus = Main(commandLine, steps);

    if (shown)
        windows->uninstall();
    zym::closeAgentDataFiles();
    zym::uninstallAgentServices();
    zym::UiServices::setCurrent(nullptr);
    return exitStatus;
}
