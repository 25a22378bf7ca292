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

#include <algorithm>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set while a line is being written that must reach the file whatever the switch says.
bool g_always = false;

const QString kRunEndedWithErrors = QStringLiteral("The run ended with errors");

QString &lastError()
{
    static QString text;
    return text;
}

// The run's hold on its log: a lock (an open file description's lock, which goes with the process
// however it ends) on a file beside the log, shared by every run at work that writes the log, and
// taken alone only by a run that resets it. -1 while the run has none.
int g_logHold = -1;
QString g_logHoldFile;

bool lockHold(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Takes the run's share of the hold on the log file, waiting a little for a run that is resetting
// it; false when there is none to take (the lock file cannot be made, or something that is no
// plain file stands at its name).
bool takeLogHold(const QString &logFile)
{
    const QString holdFile = logFile + QStringLiteral(".lock");
    if (g_logHold >= 0 && g_logHoldFile == holdFile)
        return true;
    if (g_logHold >= 0)
        ::close(std::exchange(g_logHold, -1));
    const int fd = ::open(QFile::encodeName(holdFile).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // A reset takes a moment; a run held up in one (stopped) is not waited for long.
    for (int tries = 0; tries < 100; ++tries) {
        if (lockHold(fd, F_RDLCK)) {
            g_logHold = fd;
            g_logHoldFile = holdFile;
            return true;
        }
        if (errno != EAGAIN && errno != EACCES)
            break;
        ::usleep(100 * 1000);
    }
    ::close(fd);
    return false;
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
    // Only the end of the file is read, however large it is or grows meanwhile.
    const int fd = ::open(QFile::encodeName(logFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    QByteArray tail(4096, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, tail.data(), static_cast<size_t>(tail.size()), std::max<off_t>(0, st.st_size - tail.size()));
    tail.truncate(got > 0 ? got : 0);
    const QList<QByteArray> lines = tail.trimmed().split('\n');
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
    // The run's share of the log, from its start: no other run resets it from now on.
    (void)takeLogHold(runLogFile());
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
    // Another run that is still at work writes its lines into this log too: it is kept as it
    // stands, and this run's lines follow. Only a run alone with the log resets it (a run that can
    // have no hold on it resets it as ever).
    const bool logHeld = takeLogHold(logFile);
    if (logHeld && !lockHold(g_logHold, F_WRLCK))
        return;
    const auto shared = qScopeGuard([logHeld] {
        if (logHeld)
            (void)lockHold(g_logHold, F_RDLCK);
    });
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
