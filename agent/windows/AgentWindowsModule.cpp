// AgentWindowsModule: the window module's entry points over the agent's windows and dialogs.
#include "agent/windows/AgentWindowsEntry.h"

#include "agent/core/ui/AgentWindows.h"
#include "agent/dialogs/frmParams.h"

#include <QApplication>

#include <memory>

namespace {

// Gives the loading program a table of plain functions for the window side of a run; install and
// uninstall share one static owner, which keeps the windows alive between the two calls.
std::unique_ptr<zym::AgentWindows> &installed()
{
    static std::unique_ptr<zym::AgentWindows> windows;
    return windows;
}

// QApplication keeps references to argc and argv, so both must outlive the returned object, which
// nothing here deletes.
QCoreApplication *makeApplication(int &argc, char **argv) { return new QApplication(argc, argv); }

bool install()
{
    zym::Result<std::unique_ptr<zym::AgentWindows>> windows = zym::AgentWindows::install();
    if (!windows)
        return false;
    installed() = std::move(windows).value();
    return true;
}

void showParams()
{
    zym::agent::frmParams dialog;
    dialog.exec();
}

// Without a successful install the pointer is null and reset does nothing.
void uninstall() { installed().reset(); }

} // namespace

extern "C" __attribute__((visibility("default"))) const zym::AgentWindowsEntry *zymAgentWindowsEntry()
{
    static const zym::AgentWindowsEntry entry{makeApplication, install, showParams, uninstall};
    return &entry;
}
