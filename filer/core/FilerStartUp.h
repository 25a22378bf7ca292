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
// tables, compacts the work database, releases the main and e-mail handles and ends through
// zQUIT_2. A window that stays open, its changes refused, keeps the program running: one box names
// each such window and what can be done in it ("The filer did not quit: ..."). While an operation
// of the screen is under way (the agent's run, a list rebuild) it is refused
// (zQUIT_RefusedWhileAtWork). When the allocations
// cannot be saved (the e-mail file is locked, say) it asks whether to quit all the same: No keeps
// the program running to try again; Yes quits without emptying the work tables, and the next start
// saves what is still pending there.
void zQUIT(bool fConfirm);
// True, after saying so in a box, while an operation of the screen is under way: it goes on with
// the databases and the screen a quit would close, so the quit waits for the user to ask again.
bool zQUIT_RefusedWhileAtWork();
// Begins the filer's end at the system's request (SIGTERM, SIGHUP, the desktop session's end; why
// names it in the log). From then on the filer is ending (filerEndingAtSystemRequest): nothing
// asks and no box waits (a box goes to the log, whatever logging is set to; a question is answered
// No), and a window that saves on closing closes whether or not it could save, what it could not
// going to the log field by field (zLogUnsavedAtEnd). The caller closes what still waits for the
// user, then quits with zQUIT_AtSystemRequest.
void zEndAtSystemRequest(const QString &why);
// The quit of that end: zQUIT without its questions. Allocations that cannot be saved stay in the
// work file, saved when the filer next starts; each window that saves on closing saves what it can
// and closes; then the program ends. False, having done nothing, while an operation of the screen
// is under way: the caller asks again once it is over.
bool zQUIT_AtSystemRequest();
// Whether the filer is ending at the system's request (zEndAtSystemRequest).
bool filerEndingAtSystemRequest();
// Writes to the log, whatever logging is set to, one line for each field of the window (as the
// user knows it: its label and value) that the window could not save as the filer ended.
void zLogUnsavedAtEnd(const QString &window, const QStringList &fields);
// Closes the server connection and ends the program at once, saving nothing: the window event
// loop is left, and a start-up still running stops.
void zQUIT_2();
// A window that saves what the user changed when it closes (the option windows, the record
// dialogs): zQUIT closes it (its close slot) while the data files are still open, unless it is
// gone by then. A window that stays open, its changes refused, holds the quit back; the quit's box
// then gives, for each such window, what its invokable quitAdvice() returns: its name and what the
// user can do in it.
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

// Whether this screen holds the work file at the path (the lock beside it, taken at the start and
// kept until the program ends): no other screen has it open.
bool filerHoldsWorkFile(const QString &workFile);

// Whether zQUIT_2 has ended the program in this run; the program's main returns then.
bool filerProgramEnded();
// Back to a running program, whose event loops run again after an end outside the window event
// loop (tests start each case from it).
void resetFilerProgramEnded();

} // namespace zym
