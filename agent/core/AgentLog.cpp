// AgentLog: the agent's log settings, lines written regardless of the switch, and the log's reset and archive.
#include "agent/core/AgentLog.h"

#include "agent/core/AgentFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentSettings.h"
#include "agent/core/AgentUser.h"

#include "common/FileHelpers.h"
#include "common/Log.h"

#include <QFile>
#include <QScopeGuard>

#include <cstdio>
#include <utility>

namespace {

// Set while a line is being written that must reach the file whatever the switch says.
bool g_always = false;

const QString kRunEndedWithErrors = QStringLiteral("The run ended with errors");

QString &lastError()
{
    static QString text;
    return text;
}

QString runLogFile()
{
    if (gsLogFile.isEmpty()) {
        gsLogFileName = prmGetf_LogFileName();
        gsLogFile = prmGetf_LogFilePath(1) + gsLogFileName;
    }
    return gsLogFile;
}

} // namespace

namespace zym {

LogSettings agentLogSettings()
{
    LogSettings settings;
    settings.enabled = [] { return g_always || prmGetf_LoggingOnYN(); };
    settings.logFile = [] { return runLogFile(); };
    settings.logFolder = [] { return fleGet_Path(runLogFile()); };
    settings.logFileName = [] {
        runLogFile();
        return gsLogFileName;
    };
    // A log line never opens a data file that is not there (at start-up, before the files are
    // checked) or has failed to open: that would report, or end the run, on behalf of a log line.
    settings.userIdNo = [] {
        const bool lookUp = gnUserIDNo == 0 && !gfDBOpenFailedYN && File_Exists(prmGetf_DataFileRef());
        return static_cast<qint64>(lookUp ? Get_UserIDNo() : gnUserIDNo);
    };
    return settings;
}

LogWriter &agentLogWriter()
{
    static LogWriter writer(agentLogSettings());
    return writer;
}

} // namespace zym

void LogIt_Always(const QString &text)
{
    struct Always {
        bool previous = g_always;
        Always() { g_always = true; }
        ~Always() { g_always = previous; }
    } always;
    LogIt(text);
}

void LogIt_Report(const QString &text)
{
    if (gfAutoYN)
        LogIt_Always(text);
    else if (gfLoggingYN || gfDebugModeYN)
        LogIt(text);
}

void Log_InitForRun()
{
    gsLogFileName = prmGetf_LogFileName();
    const QString folder = prmGetf_LogFilePath(1);
    gsLogFile = folder + gsLogFileName;
    Folder_CreatePath(folder);
}

QString Log_ArchiveName(const QString &logFile, const QDateTime &now)
{
    const QString name = fleGet_FileName(logFile);
    return fleGet_Path(logFile) + name.left(qMax<qsizetype>(0, name.size() - 4)) +
           now.toString(QStringLiteral("ddMMyy HHmmss")) + QStringLiteral(".txt");
}

void Log_NoteError(const QString &line)
{
    lastError() = line;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

void Log_RunEnded(int exitStatus, bool withErrors)
{
    const QString last = std::exchange(lastError(), QString());
    if (!withErrors)
        return;
    QString line = kRunEndedWithErrors + QStringLiteral(" (exit status %1)").arg(exitStatus);
    if (!last.isEmpty())
        line += QStringLiteral(": ") + last;
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    LogIt_Always(line);
}

bool Log_EndedWithErrors(const QString &logFile)
{
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > 4096)
        file.seek(file.size() - 4096);
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    const QString last = QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last());
    return last.section(QStringLiteral(" | "), 2).startsWith(kRunEndedWithErrors);
}

void Log_Notice(const QString &text)
{
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stdout);
    if (zym::g_agentRun.logReset)
        LogIt_Always(text);
    else
        zym::g_agentRun.heldNotices << text;
}

void Log_HoldUntilReset()
{
    if (zym::g_agentRun.holdingLines || zym::g_agentRun.logReset)
        return;
    zym::g_agentRun.holdingLines = true;
    zym::LogWriter::current().hold(&zym::g_agentRun.heldLines);
}

void Log_WriteHeldLines()
{
    if (!zym::g_agentRun.holdingLines)
        return;
    zym::g_agentRun.holdingLines = false;
    zym::LogWriter::current().hold(nullptr);
    zym::LogWriter::current().writeHeld(std::exchange(zym::g_agentRun.heldLines, {}));
}

void Log_ResetForRun(const QDateTime &now)
{
    // The lines kept back go into the fresh log, not into the one the reset puts aside.
    const bool held = std::exchange(zym::g_agentRun.holdingLines, false);
    if (held)
        zym::LogWriter::current().hold(nullptr);
    const auto writeHeld = qScopeGuard([held] {
        zym::g_agentRun.logReset = true;
        if (held)
            zym::LogWriter::current().writeHeld(std::exchange(zym::g_agentRun.heldLines, {}));
        for (const QString &text : std::exchange(zym::g_agentRun.heldNotices, {}))
            LogIt_Always(text);
    });
    const QString logFile = runLogFile();
    if (!File_Exists(logFile))
        return;
    // The evidence of a failed run is kept for whoever looks into it.
    if (Log_EndedWithErrors(logFile)) {
        // Runs that fail one after the other within a second each keep their own.
        const QString archive = Log_ArchiveName(logFile, now);
        QString free = archive;
        for (int n = 2; File_Exists(free); ++n)
            free = archive.left(archive.size() - 4) + QLatin1Char('_') + QString::number(n) + QStringLiteral(".txt");
        File_Rename(logFile, free);
        return;
    }
    if (!gfDebugModeYN) {
        File_DeleteYN(logFile);
        return;
    }
    if (gfLoggingYN && fleGet_FileSize(logFile) > zym::kLogArchiveSize)
        File_Rename(logFile, Log_ArchiveName(logFile, now));
}
