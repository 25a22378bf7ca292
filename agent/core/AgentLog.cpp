// AgentLog: the agent's log settings, lines written regardless of the switch, and the log's reset and archive.
#include "agent/core/AgentLog.h"

#include "agent/core/AgentFiles.h"
#include "agent/core/AgentGlobals.h"
#include "agent/core/AgentSettings.h"
#include "agent/core/AgentUser.h"

#include "common/FileHelpers.h"
#include "common/Log.h"
#include "common/MovedAsideLogs.h"

#include "platform/files/FileOps.h"
#include "platform/files/FolderHandle.h"
#include "platform/files/LockFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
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

// The run's hold on its log: a share of the lock on the file beside the log, held by every run at
// work that writes the log and taken alone only by a run that resets it. None while the run has
// none.
std::unique_ptr<zym::files::LockFile> &logHold()
{
    static std::unique_ptr<zym::files::LockFile> hold;
    return hold;
}

// A reset takes a moment; a run held up in one (stopped) is not waited for long.
constexpr std::chrono::seconds kLogHoldWait{10};

// Takes the run's share of the hold on the log file, waiting a little for a run that is resetting
// it; false when there is none to take (the lock file cannot be made).
bool takeLogHold(const QString &logFile)
{
    const QString holdFile = logFile + QStringLiteral(".lock");
    std::unique_ptr<zym::files::LockFile> &hold = logHold();
    // A hold whose file was removed or replaced meanwhile (its folder tidied) holds nothing.
    if (hold && hold->path() == holdFile && hold->locked() && hold->lostReason().isEmpty())
        return true;
    hold = std::make_unique<zym::files::LockFile>(holdFile, zym::files::LockFile::Kind::Shared);
    if (hold->tryLock(kLogHoldWait) == zym::files::LockFile::Outcome::Locked)
        return true;
    hold.reset();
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
    const int fd = ::open(QFile::encodeName(logFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto closed = qScopeGuard([fd] { ::close(fd); });
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // A log too large to be read through is kept: what it holds cannot be told, and may be the
    // only trace of a failure. One that cannot be read is no evidence of anything.
    const zym::Result<QByteArray> read = zym::files::readWithin(fd, zym::kMostLogJudged);
    if (!read)
        return read.error().code == static_cast<int>(zym::files::FileError::TooLarge);
    const QByteArray &text = read.value();
    // Every line of the runs since the log was reset: another run's lines, or what a crash left
    // (NUL bytes, a line cut short), may follow a failed run's own.
    const QByteArray ended = kRunEndedWithErrors.toUtf8();
    for (qsizetype at = text.indexOf(ended); at >= 0; at = text.indexOf(ended, at + 1)) {
        const qsizetype start = text.lastIndexOf('\n', at) + 1;
        QByteArray line = text.mid(start, at + ended.size() - start);
        while (!line.isEmpty() && (line.front() == '\0' || std::isspace(static_cast<unsigned char>(line.front()))))
            line.remove(0, 1);
        if (QString::fromUtf8(line).section(QStringLiteral(" | "), 2).startsWith(kRunEndedWithErrors))
            return true;
    }
    return false;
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

namespace {

// The first archive name at that time that no file has ("_2", "_3", ... before ".txt" after the
// first), so that runs that fail one after the other within a second each keep their own.
QString freeArchiveName(const QString &logFile, const QDateTime &now)
{
    const QString archive = Log_ArchiveName(logFile, now);
    QString free = archive;
    for (int n = 2; File_Exists(free); ++n)
        free = archive.left(archive.size() - 4) + QLatin1Char('_') + QString::number(n) + QStringLiteral(".txt");
    return free;
}

} // namespace

void Log_KeepLeftoversWithin(const QString &logFile, const QDateTime &now, const QString &keep)
{
    const QString folderPath = fleGet_Path(logFile);
    const zym::Result<zym::files::FolderHandle> opened = zym::files::FolderHandle::open(folderPath, folderPath);
    if (!opened)
        return;
    const zym::files::FolderHandle &folder = opened.value();
    const zym::Result<QStringList> names = folder.names();
    if (!names)
        return;
    const QString name = fleGet_FileName(logFile);
    const QString base = QRegularExpression::escape(name.left(qMax<qsizetype>(0, name.size() - 4)));
    const QRegularExpression stray(QStringLiteral("^%1\\d{1,2}\\.txt$").arg(base));
    // What the fallback of runs that could not open the log left: a failure's lines are kept as a
    // moved-aside log is, the rest goes.
    QStringList kept = {fleGet_FileName(keep)};
    for (const QString &entry : names.value()) {
        if (!stray.match(entry).hasMatch() || !zym::isPlainFileIn(folder, entry))
            continue;
        if (Log_EndedWithErrors(folderPath + entry)) {
            const QString aside = freeArchiveName(logFile, now);
            if (File_Rename(folderPath + entry, aside))
                kept << fleGet_FileName(aside);
        } else {
            (void)folder.remove(entry);
        }
    }
    zym::keepNewestMovedAsideLogs(folder, name, zym::kKeptMovedAsideLogs, kept);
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
    // stands, and this run's lines follow. Only a run alone with the log resets it; one that can
    // have no hold on it cannot tell, and keeps it as well.
    if (!takeLogHold(logFile) || !logHold()->takeAlone())
        return;
    const auto shared = qScopeGuard([] {
        if (logHold())
            logHold()->shareAgain();
    });
    // What the log's folder holds besides the log keeps to its bound, the log just moved aside kept.
    QString movedAside;
    const auto tidied = qScopeGuard([&] { Log_KeepLeftoversWithin(logFile, now, movedAside); });
    if (!File_Exists(logFile))
        return;
    // The evidence of a failed run is kept for whoever looks into it.
    if (Log_EndedWithErrors(logFile)) {
        const QString free = freeArchiveName(logFile, now);
        if (File_Rename(logFile, free))
            movedAside = free;
        return;
    }
    if (!gfDebugModeYN) {
        File_DeleteYN(logFile);
        return;
    }
    if (gfLoggingYN && fleGet_FileSize(logFile) > zym::kLogArchiveSize) {
        const QString archive = Log_ArchiveName(logFile, now);
        if (File_Rename(logFile, archive))
            movedAside = archive;
    }
}
