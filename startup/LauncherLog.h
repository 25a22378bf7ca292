// LauncherLog: the launcher's log file, where an unattended run writes what it would have shown.
#pragma once

#include <QString>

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

private:
    QString m_path;
};

} // namespace zym
