// installer, the update program.
#include "installer/CommandLine.h"
#include "installer/Downloader.h"
#include "installer/InstallerSettings.h"
#include "installer/MessageList.h"
#include "installer/widgets/MessageListWindow.h"
#include "installer/widgets/frmMenu.h"
#include "platform/ui/DisplayAvailable.h"
#include "platform/ui/LoggingUiServices.h"
#include "platform/ui/QtUiServices.h"
#include "platform/version/VersionMarker.h"
#include "platform/version/VersionQuery.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <memory>

ZYM_EMBED_VERSION_MARKER();

namespace {

using namespace zym::installer;

const QString kProgramName = QStringLiteral("installer");

// Started by the launcher for its on-line update, perhaps with no display at all: the commands
// run, their boxes go to the error output, and the program ends; with exit status 1 when a
// command failed, so that nothing counts an install that did not happen as done.
int runUnattended(int argc, char **argv, const QString &commandLine)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(kProgramName);
    zym::LoggingUiServices ui(zym::LoggingUiServices::streamSink(stderr));
    zym::UiServices::setCurrent(&ui);
    InstallerSettings settings(InstallerSettings::defaultIniPath());
    MessageList messages;
    Downloader downloader(settings, messages);
    const DispatchOutcome outcome = Process_CommandLine(commandLine, downloader, {});
    zym::UiServices::setCurrent(nullptr);
    return outcome == DispatchOutcome::Failed ? 1 : 0;
}

int runWithMenu(int argc, char **argv, const QString &commandLine)
{
    // Started where no window can open (by cron, or by a launcher that cron started), the menu
    // would end the program before its first line: it says what it needs instead.
    if (!zym::displayAvailable()) {
        std::fputs("installer: the installer's menu needs a display, and none is open. Without a display, "
                   "start it with its AUTO commands (AUTO_DOWNLOAD installs the release).\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(kProgramName);
    auto ui = zym::QtUiServices::create();
    if (!ui) {
        std::fprintf(stderr, "installer: %s\n", qPrintable(ui.errorText()));
        return 1;
    }
    zym::UiServices::setCurrent(ui.value().get());
    InstallerSettings settings(InstallerSettings::defaultIniPath());
    MessageListWindow window;
    MessageList messages(&window);
    Downloader downloader(settings, messages);
    std::unique_ptr<frmMenu> menu;
    const auto showMenu = [&]() {
        menu = std::make_unique<frmMenu>(downloader);
        QObject::connect(menu.get(), &frmMenu::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        menu->show();
    };
    const DispatchOutcome outcome = Process_CommandLine(commandLine, downloader, showMenu);
    const int result = menu ? app.exec() : (outcome == DispatchOutcome::Failed ? 1 : 0);
    menu.reset();
    messages.hide();
    zym::UiServices::setCurrent(nullptr);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before anything is read or made: a launcher asks a new copy of the program whether it
    // starts before it puts the copy in place.
    if (zym::isVersionQuery(argc, argv))
        return zym::answerVersionQuery(zymVersionMarker);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString commandLine = joinArguments(arguments);
    try {
        if (CommandLine::parse(commandLine).unattended())
            return runUnattended(argc, argv, commandLine);
        return runWithMenu(argc, argv, commandLine);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "installer: %s\n", error.what());
        return 1;
    }
}
