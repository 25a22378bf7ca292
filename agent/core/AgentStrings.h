// AgentStrings: the agent's version as a number and a text, and the removal of one character from a text.
#pragma once

#include <QString>

// strTrimNulls and strGet_BeforeDot are the shared ones (common/StringHelpers.h).

// The text without any occurrence of the character with that code, blanks at either end removed
// (also blanks that end up there after a removal). The caller's text becomes the result too.
QString Str_RemoveChar(QString &text, int characterCode);

// The running program's version as one number: the major number, a point, then the minor number
// and the revision written together ("3.1.3" gives 3.13, "3.0.5" gives 3.05).
double Get_AppVersionNumber();
// "Version " and that number, its digits as written (so "3.1.10" gives "Version 3.110", never the
// "3.11" of version 3.1.1) with the locale's decimal separator.
QString Get_VersionText();

namespace zym {

// The version number's text for a "major.minor.revision" version, with "." as the separator
// ("3.1.3" gives "3.13"); a version without a minor number or revision counts them as 0.
QString versionNumberText(const QString &version);

} // namespace zym
