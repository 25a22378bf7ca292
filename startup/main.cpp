// startup, the launcher.
#include "platform/process/ProgramFolder.h"
#include "platform/ui/LoggingUiServices.h"
#include "platform/ui/QtUiServices.h"
#include "platform/ui/UiServices.h"
#include "platform/version/VersionMarker.h"
#include "platform/version/VersionQuery.h"
#include "startup/LauncherCommandLine.h"
#include "startup/LauncherContext.h"
#include "startup/LauncherLog.h"
#include "startup/StartUpRun.h"
#include "startup/ui/AdminWindow.h"
#include "startup/ui/DeferredUiServices.h"
#include "startup/ui/SetUpWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <memory>

ZYM_EMBED_VERSION_MARKER();

namespace {

// The launcher's own folder, where its settings files lie. Found before any application object
// exists, since a plain start may never make one.
QString programFolder(const char *argv0)
{
    const QString folder = zym::runningProgramFolder();
    if (!folder.isEmpty())
        return folder;
    return QFileInfo(QString::fromLocal8Bit(argv0)).absolutePath();
}

// ADMIN and SETUP: the window lives until it ends the launcher.
int showWindow(int &argc, char **argv, zym::LauncherCommandLine::Dispatch dispatch, const QString &folder)
{
    if (!zym::DeferredUiServices::displayAvailable()) {
        std::fputs("startup: the ADMIN and SETUP windows need a display.\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    zym::Result<std::unique_ptr<zym::QtUiServices>> services = zym::QtUiServices::create();
    if (!services) {
        std::fprintf(stderr, "startup: %s\n", qPrintable(services.errorText()));
        return 1;
    }
    zym::UiServices::setCurrent(services.value().get());
    int result = 0;
    {
        zym::LauncherContext context(zym::LauncherOptions{folder, {}, nullptr, {}});
        context.messages().setDebugMode(context.settings().Get_DebugModeYN());
        std::unique_ptr<QWidget> window;
        if (dispatch == zym::LauncherCommandLine::Dispatch::Admin)
            window = std::make_unique<zym::AdminWindow>(context);
        else
            window = std::make_unique<zym::SetUpWindow>(context);
        window->show();
        result = application.exec();
    }
    zym::UiServices::setCurrent(nullptr);
    return result;
}

// Exit status 0 only when the run did what it was started for: the application was started, or
// the data file compacted. A caller that hands the application work (the filer's filing request)
// learns from any other status that no application will take it.
bool succeeded(zym::StartOutcome outcome)
{
    switch (outcome) {
    case zym::StartOutcome::Started:
    case zym::StartOutcome::Compacted:
        return true;
    default:
        return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before anything is read or made: a launcher asks a new copy of the program whether it
    // starts before it puts the copy in place.
    if (zym::isVersionQuery(argc, argv))
        return zym::answerVersionQuery(zymVersionMarker);
    QCoreApplication::setApplicationName(QStringLiteral("startup"));
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const zym::LauncherCommandLine commandLine(arguments);
    const QString folder = programFolder(argv[0]);

    const zym::LauncherCommandLine::Dispatch dispatch = commandLine.dispatch();
    if (dispatch == zym::LauncherCommandLine::Dispatch::Test)
        return 0;
    if (dispatch != zym::LauncherCommandLine::Dispatch::Run)
        return showWindow(argc, argv, dispatch, folder);

    // An unattended run never needs a window system: it runs on a QCoreApplication and logs what a
    // box would have shown. Any other run makes its QApplication only if it comes to show a window.
    const zym::LauncherLog log(zym::LauncherLog::defaultPath(folder));
    std::unique_ptr<QCoreApplication> core;
    std::unique_ptr<zym::UiServices> services;
    if (commandLine.isUnattended()) {
        core = std::make_unique<QCoreApplication>(argc, argv);
        // A scheduled run tells its caller too: cron mails what reaches the error output.
        std::function<void(const QString &)> sink = log.lineSink();
        if (zym::waitsForProgram(commandLine))
            sink = [logged = std::move(sink)](const QString &line) {
                logged(line);
                std::fprintf(stderr, "startup: %s\n", qPrintable(line));
                std::fflush(stderr);
            };
        services = std::make_unique<zym::LoggingUiServices>(std::move(sink));
    } else {
        services = std::make_unique<zym::DeferredUiServices>(argc, argv, log);
    }
    zym::UiServices::setCurrent(services.get());

    zym::StartReport report;
    {
        zym::LauncherContext context(zym::LauncherOptions{folder, {}, nullptr, {}});
        context.messages().setDebugMode(context.settings().Get_DebugModeYN());
        context.messages().setLog(log.lineSink(), commandLine.isUnattended());
        report = zym::StartUpRun(context).aaStartUp(commandLine);
    }
    const int status = report.programExit ? *report.programExit : succeeded(report.outcome) ? 0 : 1;
    zym::UiServices::setCurrent(nullptr);
    services.reset();
    core.reset();
    return status;
}
