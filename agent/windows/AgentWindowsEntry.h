// AgentWindowsEntry: what the agent's window module gives the program that loads it.
#pragma once

class QCoreApplication;

namespace zym {

// The windows of an interactive run (the application with its window system, the boxes, the status
// and progress windows, the parameter dialog) live in a module of their own, so that an unattended
// run starts without loading the window libraries. The module finds everything else in the program.
struct AgentWindowsEntry {
    // The program's application, with its window system.
    QCoreApplication *(*makeApplication)(int &argc, char **argv);
    // Puts the agent's windows in place as the current UI services; false when they cannot be.
    bool (*install)();
    // Shows the parameter dialog and waits until it closes.
    void (*showParams)();
    // Puts back what was current before install.
    void (*uninstall)();
};

} // namespace zym

// The module's one exported name.
#define ZYM_AGENT_WINDOWS_ENTRY "zymAgentWindowsEntry"
