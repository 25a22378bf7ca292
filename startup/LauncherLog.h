// LauncherLog: the launcher's log file, where an unattended run writes what it would have shown.
#pragma once

#include <QString>

#include <functional>

namespace zym {

// Appends lines "dd/mm hh:nn:ss | text" to the log file. When the file cannot be written the line
// goes to the standard error output instead, so that it is not lost.
class LauncherLog {
public:
    // The log of a launcher in programFolder: "Log/StartUp.txt" below it.
    static QString defaultPath(const QString &programFolder);

    explicit LauncherLog(QString path);

    QString path() const { return m_path; }
    void write(const QString &text) const;
    // write() on a copy of this log, for the logging UI services of a run without windows.
    std::function<void(const QString &)> lineSink() const;

private:
    QString m_path;
};

} // namespace zym
