// CommandLine: the installer's command-line tokens and Process_CommandLine, which runs them or opens the menu.
#pragma once

#include <QString>

#include <functional>

namespace zym::installer {

class InstallerCommands;

// Tokens are found anywhere in the upper-cased line by a plain search, so they may be run
// together ("AUTO_GETVERSIONFILE_DEBUG"). Only "AUTO" must stand at the start.
class CommandLine {
public:
    static CommandLine parse(const QString &commandLine);

    QString upperCased() const { return m_line; }
    bool debug() const { return m_debug; }
    // An unattended run: the commands on the line run and the program ends; no window opens.
    bool unattended() const { return m_unattended; }
    bool contains(const char *token) const;

private:
    QString m_line;
    bool m_debug = false;
    bool m_unattended = false;
};

enum class DispatchOutcome {
    MenuShown, // the menu is open; the program lives until it is closed
    Ended,     // the commands have run (or there were none); the program ends now
    Failed,    // the commands have run and at least one failed; the program ends now, with an error
};

// Sets debug mode, shows "DEBUG MODE!" when asked for, and then either calls showMenu (any
// line that does not start with "AUTO") or runs, in this order whatever their order on the line,
// GETVERSIONFILE, GET_DATAANALYSISFILE_EXCEL or else GET_DATAANALYSISFILE_ACCESS, and DOWNLOAD.
// A failed command does not stop the ones after it, but makes the outcome Failed. "Nothing to
// do!!" when none was named.
DispatchOutcome Process_CommandLine(const QString &commandLine, InstallerCommands &commands,
                                    const std::function<void()> &showMenu);

// The program's command line as one text, its arguments joined by blanks.
QString joinArguments(const QStringList &arguments);

} // namespace zym::installer
