// CommandLine: the installer's command-line tokens and Process_CommandLine, which runs them or opens the menu.
#include "installer/CommandLine.h"

#include "installer/InstallerCommands.h"
#include "installer/InstallerHelpers.h"
#include "installer/InstallerSettings.h"

#include <QStringList>

namespace zym::installer {

// Searches the upper-cased command line for command words and runs the installer commands they
// stand for. Process_CommandLine parses the line, passes the debug setting on before any command
// runs, and then either shows the menu or runs the commands one after another, folding their
// results into one outcome.
CommandLine CommandLine::parse(const QString &commandLine)
{
    CommandLine parsed;
    parsed.m_line = commandLine.toUpper();
    parsed.m_debug = parsed.contains("DEBUG");
    parsed.m_unattended = parsed.m_line.startsWith(QLatin1String("AUTO"));
    return parsed;
}

bool CommandLine::contains(const char *token) const
{
    return m_line.contains(QLatin1String(token));
}

DispatchOutcome Process_CommandLine(const QString &commandLine, InstallerCommands &commands,
                                    const std::function<void()> &showMenu)
{
    const CommandLine line = CommandLine::parse(commandLine);
    commands.setDebugMode(line.debug());
    if (line.debug())
        ShowMsg(QStringLiteral("DEBUG MODE!"));

    if (!line.unattended()) {
        // An empty function would throw when called, so it is skipped; the outcome is MenuShown
        // all the same.
        if (showMenu)
            showMenu();
        return DispatchOutcome::MenuShown;
    }

    bool done = false;
    bool failed = false;
    // Once set, failed stays set: if GETVERSIONFILE fails and DOWNLOAD then succeeds, the outcome
    // is still Failed.
    const auto note = [&](bool succeeded) {
        done = true;
        failed = failed || !succeeded;
    };
    if (line.contains("GETVERSIONFILE"))
        note(commands.Wend_Download_VersionFile());
    if (line.contains("GET_DATAANALYSISFILE_EXCEL")) {
        const QString name = commands.settings().Get_DataAnalysisFilename_Excel();
        note(commands.Download_NamedFile(name, name));
    } else if (line.contains("GET_DATAANALYSISFILE_ACCESS")) {
        const QString name = commands.settings().Get_DataAnalysisFilename_Access();
        note(commands.Download_NamedFile(name, name));
    }
    if (line.contains("DOWNLOAD"))
        note(commands.Download_Install());
    // A line of just "AUTO" gets here with failed unset, so it shows the message and returns
    // Ended.
    if (!done)
        ShowMsg(QStringLiteral("Nothing to do!!"));
    return failed ? DispatchOutcome::Failed : DispatchOutcome::Ended;
}

QString joinArguments(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}

} // namespace zym::installer
