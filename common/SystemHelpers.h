// SystemHelpers: waiting, the program's version, a program file's version and the user's login name.
#pragma once

#include <QString>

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
