// LauncherLog: the launcher's log file, where an unattended run writes what it would have shown.
#include "startup/LauncherLog.h"

#include "common/StringHelpers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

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
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    if (QFileInfo(m_path).size() > kArchiveSize) {
        const QString archive = archiveName(m_path, now);
        if (!QFileInfo::exists(archive))
            QFile::rename(m_path, archive);
    }
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size())
        return;
    std::fputs(bytes.constData(), stderr);
}

std::function<void(const QString &)> LauncherLog::lineSink() const
{
    return [log = *this](const QString &text) { log.write(text); };
}

} // namespace zym
