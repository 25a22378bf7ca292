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

// Fixes the run's log file: gsLogFileName = prmGetf_LogFileName, gsLogFile = prmGetf_LogFilePath
// + that name, and creates the log folder (with the folder above it when missing).
void Log_InitForRun();
// The log at the start of a run: outside debug mode the last run's log is deleted; in debug mode
// with logging on, a log larger than 200000 bytes is moved aside to Log_ArchiveName and the run
// starts a new one. An archive name already taken (two runs in the same second) is never
// replaced: the failed move is reported and the log stays.
void Log_ResetForRun(const QDateTime &now = QDateTime::currentDateTime());
// The archive of a log file: its folder, its name less the last four characters (".txt"), the
// time as "ddmmyy hhnnss", and ".txt" ("Log2131226 103005.txt").
QString Log_ArchiveName(const QString &logFile, const QDateTime &now);

namespace zym {

// A log larger than this is archived in debug mode.
inline constexpr qint64 kLogArchiveSize = 200000;

// The agent's log writer (current once installAgentServices has run) and the settings it is made
// with: the file gsLogFile (fixed at the first line when the run has not fixed it), the current
// user's number, the clock.
LogWriter &agentLogWriter();
LogSettings agentLogSettings();

} // namespace zym
