// LauncherLog: the launcher's log file, where an unattended run writes what it would have shown.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace zym {

// Appends lines "dd/mm hh:nn:ss | text" to the log file. A new log, and a folder made for it, are
// shared as new ones of their folder are (files::shareAsNew), so that the launchers of every account
// that works in the folder write one log. When the file cannot be written the line goes to the
// standard error output instead, so that it is not lost. The scheduled task starts the
// launcher every few minutes for years, so the file is bounded: a log larger than kArchiveSize is
// moved aside to archiveName before the next line, and a new one begins; of the logs moved aside,
// the newest kKeptArchives stay.
class LauncherLog {
public:
    static constexpr qint64 kArchiveSize = 200000;
    static constexpr qsizetype kKeptArchives = 50;

    // The log of a launcher in programFolder: "Log/StartUp.txt" below it.
    static QString defaultPath(const QString &programFolder);
    // The log's folder, its name less the last four characters (".txt"), the time as
    // "ddmmyy hhnnss", and ".txt": "Log/StartUp141224 103005.txt". A name already taken (two
    // archives in one second) is never replaced; the log then grows until the next second.
    static QString archiveName(const QString &logPath, const QDateTime &when);

    explicit LauncherLog(QString path);

    QString path() const { return m_path; }
    void write(const QString &text) const;
    // write() on a copy of this log, for the logging UI services of a run without windows.
    std::function<void(const QString &)> lineSink() const;

private:
    QString m_path;
};

} // namespace zym
