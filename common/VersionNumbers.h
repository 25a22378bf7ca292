// Version numbers: the dotted comparison of the copy-down checks and the decimal value of the on-line check.
#pragma once

#include <QString>

namespace zym {

// The first width characters of the text, trimmed, with "0" put in front up to the width: two
// numbers padded to one width compare as texts as they do as numbers.
QString strZeroPad(const QString &text, int width);

// Compares two version texts number by number: "2.9" < "2.10" < "3.1", "2" == "2.0". The version is
// the leading run of digits and dots after any blanks ("2.10 beta" is 2.10); a text that does not
// start with a digit counts as 0, and missing numbers count as 0. Any number of digits is compared
// exactly. Negative when a is older than b, 0 when equal, positive when newer.
int compareDottedVersions(const QString &a, const QString &b);

// The decimal value of a version text, as the on-line update compares them: the leading decimal
// number after any blanks (an optional sign, digits, an optional "." and fraction); 0 when the text
// does not start with one. So "1.10" is less than "1.9".
double versionNumberValue(const QString &text);

} // namespace zym
