// AgentLog: the agent's log writer, the lines that must reach the log whatever the switch says, and the log's reset at the start of a run.
#pragma once

#include "common/LogWriter.h"

#include <QDateTime>
#include <QString>

// LogIt and LogWrite (common/Log.h) write through the agent's writer once installAgentServices has
// made it current: a line is written only while "Params" prmGetf_ActivateLoggingYN of the agent's
// own "ZymAgent.Ini" is "YES", asked at every line.

// Writes the line whatever the logging switch says. In an unattended run nobody sees a box, so
// its errors and the boxes it did not show would otherwise leave no trace.
void LogIt_Always(const QString &text);
// How a report reaches the log: under AUTO always; otherwise, when the logging or the debug flag
// is on, through LogIt, which still writes only while logging is switched on.
void LogIt_Report(const QString &text);

// A line that must reach whoever looks at the run: on the standard output at once, and in the
// run's log whatever the logging switch. A line from before the log was reset for the run (the
// start-up's checks) is written once it has been, so the reset never takes it away.
void Log_Notice(const QString &text);

// Fixes the run's log file: gsLogFileName = prmGetf_LogFileName, gsLogFile = prmGetf_LogFilePath
// + that name, and creates the log folder (with the folder above it when missing).
void Log_InitForRun();
// The log at the start of a run: the log of runs of which one ended with errors (Log_EndedWithErrors)
// is moved aside to Log_ArchiveName ("_2", "_3", ... before ".txt" when that name is
// taken), so that what went wrong is kept; otherwise,
// outside debug mode the last run's log is deleted; in debug mode with logging on, a log larger
// than 200000 bytes is moved aside and the run starts a new one. An archive name already taken
// (two runs in the same second) is never replaced: the failed move is reported and the log stays.
// All of this only while no other run is at work that writes the same log (each holds a share of a
// lock on the file "<log file>.lock" beside it from its start, Log_HoldUntilReset, until it ends):
// otherwise (or when the run can have no hold on it) the log stays as it is, with the lines of the
// runs still at work, and this run's lines follow them.
void Log_ResetForRun(const QDateTime &now = QDateTime::currentDateTime());
// Takes the run's share of the log (see Log_ResetForRun). From here until Log_ResetForRun the run's
// log lines are kept back: until the run holds its
// mailbox, the log file may be that of another run still working on it, which a reset would take
// away. Log_ResetForRun writes them into the run's fresh log.
void Log_HoldUntilReset();
// A run that ends without having reset its log (refused because the mailbox is busy, or stopped
// before) appends the lines it kept back to the log as it stands.
void Log_WriteHeldLines();
// Every error a run reports: its line goes to the standard error output, whatever the logging
// switch says, and is kept as the run's last error.
void Log_NoteError(const QString &line);
// The end of a run that ended with errors: "The run ended with errors (exit status N): " and the
// last error reported, on the standard error output and in the log whatever the switch says
// (through the fallback file when the log cannot be opened). Nothing for a run without errors.
void Log_RunEnded(int exitStatus, bool withErrors);
// Whether a run since the log was last reset ended with errors: a line Log_RunEnded wrote for one
// stands anywhere in it, whatever follows (the lines of runs that went on beside it, junk a crash
// left). A log larger than kMostLogJudged counts as one that holds such a line.
bool Log_EndedWithErrors(const QString &logFile);
// The archive of a log file: its folder, its name less the last four characters (".txt"), the
// time as "ddmmyy hhnnss", and ".txt" ("Log2131226 103005.txt").
QString Log_ArchiveName(const QString &logFile, const QDateTime &now);
// What piles up beside the log keeps to a bound (run by Log_ResetForRun, alone with the log): the
// fallback files of runs that could not write the log (its name less ".txt", a number below 100,
// ".txt") go, those that hold a failed run's end moved aside as its log would be (at now); of the
// logs moved aside (Log_ArchiveName, with "_2" ... when that was taken) the newest
// kKeptMovedAsideLogs by the time in their names stay, and keep (the log just moved aside) in any
// case. Only plain files of those names are looked at.
void Log_KeepLeftoversWithin(const QString &logFile, const QDateTime &now, const QString &keep);

namespace zym {

// A log larger than this is archived in debug mode.
inline constexpr qint64 kLogArchiveSize = 200000;
// The most logs moved aside (of failed runs, and in debug mode of logs grown past kLogArchiveSize)
// that are kept beside the log: the newest.
inline constexpr qsizetype kKeptMovedAsideLogs = 50;
// The most of a log that is read to tell whether a run ended with errors since it was reset.
inline constexpr qint64 kMostLogJudged = 64 * 1024 * 1024;

// The agent's log writer (current once installAgentServices has run) and the settings it is made
// with: the file gsLogFile (fixed at the first line when the run has not fixed it), the current
// user's number, the clock.
LogWriter &agentLogWriter();
LogSettings agentLogSettings();

} // namespace zym
