// SystemHelpers: waiting, the program's version, a program file's version and the user's login name.
#pragma once

#include <QString>

#include <functional>

// Waits the given number of seconds (fractions allowed) without using the processor; windows are
// not repainted meanwhile. Zero or less returns at once.
void zWait(double seconds);

// The running program's major, minor and revision numbers joined by "." ("2.0.0").
QString Get_AppVersion();

// The four-number version a program file carries ("2.0.0.0"); empty when it carries none.
QString Getf_FileVersionAPI(const QString &path);

// The login name of the user the program runs as; on failure a beep, a report through ShowErr
// and an empty text.
QString Get_WindowsUserName();
// The same with the failure's reason handed to report instead (a program with reports of its own).
QString Get_WindowsUserName(const std::function<void(const QString &reason)> &report);
