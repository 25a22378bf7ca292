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
// "Version " and that number in its shortest form with the locale's decimal separator
// (zym::versionText).
QString Get_VersionText();

namespace zym {

// The version number's text for a "major.minor.revision" version, with "." as the separator
// ("3.1.3" gives "3.13"); a version without a minor number or revision counts them as 0.
QString versionNumberText(const QString &version);
// "Version " and the version's number in its shortest decimal form, with the locale's decimal
// separator: "2.0.0" gives "Version 2", "3.1.0" "Version 3.1", "3.0.5" "Version 3.05". As a number
// "3.1.10" (3.110) reads like "3.1.1": "Version 3.11".
QString versionText(const QString &version);

} // namespace zym
