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

LauncherLog::LauncherLog(QString path) : m_path(std::move(path)) {}

void LauncherLog::write(const QString &text) const
{
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM hh:mm:ss")) + QStringLiteral(" | ") + text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray bytes = line.toUtf8() + '\n';
    QDir().mkpath(QFileInfo(m_path).absolutePath());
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
