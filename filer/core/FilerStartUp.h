// FilerStartUp: how ZymFiler starts (Main, StartUp1 and its checks) and how it quits (zQUIT, zQUIT_2).
#pragma once

#include <QLatin1String>
#include <QString>

class QObject;

// The program's entry: puts the filer's message, log and data services in place and runs StartUp1.
// The program makes its UI services and its windows, mail-store checks, agent control and record
// routines (FilerWindows.h, FilerMailStoreChecks.h, FilerAgentControl.h, FilerRecordRoutines.h)
// current before.
void Main();

// The start-up: command-line keywords (PARAMS, OPTIONS, EDIT-MAILBOX, anywhere in the line, case
// not significant), marker files, data files, log-on, first-run and update set-ups, the mail-store
// check, then the main window and the filing screen. When it ends the program (zQUIT_2) nothing
// after that point runs; filerProgramEnded() tells the caller.
void StartUp1();

// True when the main, e-mail and action data files all exist; each missing one is reported.
bool zDataPreCheck();
// True when a mail-store session object can be made; the reason is reported when not.
bool zOutlookLinkPreCheck();
// gsTempDBFile (the work database as TempDB opened it), gsDataFile, gsEmailDataFile and
// gnCompanyID (the Param "CompanyID"). Also called by the parameter dialogs after they save.
void zSetGlobals_Data();

// The orderly quit: saves pending allocations, asks "Quit Filer" when fConfirm (No keeps the
// program running), closes the windows that save on closing (closeBeforeQuit), empties the work
// tables, compacts the work database, releases the main and e-mail handles and ends through zQUIT_2. While an operation of the screen is under way (the
// agent's run, a list rebuild) it is refused (zQUIT_RefusedWhileAtWork). When the allocations
// cannot be saved (the e-mail file is locked, say) it asks whether to quit all the same: No keeps
// the program running to try again; Yes quits without emptying the work tables, and the next start
// saves what is still pending there.
void zQUIT(bool fConfirm);
// True, after saying so in a box, while an operation of the screen is under way: it goes on with
// the databases and the screen a quit would close, so the quit waits for the user to ask again.
bool zQUIT_RefusedWhileAtWork();
// Closes the server connection and ends the program at once, saving nothing: the window event
// loop is left, and a start-up still running stops.
void zQUIT_2();
// A window that saves what the user changed when it closes (the option windows, the record
// dialogs): zQUIT closes it (its close slot) while the data files are still open, unless it is
// gone by then.
void closeBeforeQuit(QObject *window);

namespace zym {

// Marker files in the program folder, made by whoever installs or updates the program.
inline constexpr QLatin1String kNewPCMarker("NewPCInstallationYN.txt");
inline constexpr QLatin1String kNewSiteMarker("NewSiteInstallationYN.txt");
inline constexpr QLatin1String kNewUpdateMarker("NewUpdateYN.txt");

// The command line the keywords are looked for in: the program's arguments joined by blanks,
// unless one was set (tests); a null text goes back to the program's own.
QString filerCommandLine();
void setFilerCommandLine(const QString &commandLine);

// Whether zQUIT_2 has ended the program in this run; the program's main returns then.
bool filerProgramEnded();
// Back to a running program, whose event loops run again after an end outside the window event
// loop (tests start each case from it).
void resetFilerProgramEnded();

} // namespace zym
