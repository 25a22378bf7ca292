// LauncherLog: the launcher's log file, where an unattended run writes what it would have shown.
#include "startup/LauncherLog.h"

#include "common/MovedAsideLogs.h"
#include "common/StringHelpers.h"
#include "platform/files/FileOps.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

#include <unistd.h>

namespace zym {

QString LauncherLog::defaultPath(const QString &programFolder)
{
    return withSlash(programFolder) + QStringLiteral("Log/StartUp.txt");
}

QString LauncherLog::archiveName(const QString &logPath, const QDateTime &when)
{
    const QFileInfo log(logPath);
    const QString name = log.fileName();
    return withSlash(log.path()) + name.left(qMax<qsizetype>(0, name.size() - 4)) +
           when.toString(QStringLiteral("ddMMyy HHmmss")) + QStringLiteral(".txt");
}

LauncherLog::LauncherLog(QString path) : m_path(std::move(path)) {}

void LauncherLog::write(const QString &text) const
{
    const QDateTime now = QDateTime::currentDateTime();
    QString line = now.toString(QStringLiteral("dd/MM hh:mm:ss")) + QStringLiteral(" | ") + text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = line.toUtf8() + '\n';
    const QString folder = QFileInfo(m_path).absolutePath();
    (void)files::createPath(folder);
    if (QFileInfo(m_path).size() > kArchiveSize) {
        const QString archive = archiveName(m_path, now);
        if (!QFileInfo::exists(archive) && QFile::rename(m_path, archive)) {
            if (const Result<files::FolderHandle> logs = files::FolderHandle::open(folder, folder))
                keepNewestMovedAsideLogs(logs.value(), QFileInfo(m_path).fileName(), kKeptArchives,
                                         {QFileInfo(archive).fileName()});
        }
    }
    // A new log is shared as any new file of its folder is, so that the launchers of the other
    // accounts that work there add their lines to it.
    if (const int fd = files::openAppending(m_path); fd >= 0) {
        const bool written = files::writeAll(fd, bytes);
        ::close(fd);
        if (written)
            return;
    }
    std::fputs(bytes.constData(), stderr);
}

std::function<void(const QString &)> LauncherLog::lineSink() const
{
    return [log = *this](const QString &text) { log.write(text); };
}

} // namespace zym
