// Version numbers: version files read as their makers write them, the dotted comparison of the copy-down checks
// and the decimal value of the on-line check.
#pragma once

#include "platform/base/Result.h"

#include <QByteArray>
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

// Why a version file gives no version number: the error code of readVersionFile.
enum VersionFileError : int {
    VersionFileNotOpened = 1, // missing, or not readable
    VersionFileNoNumber = 2,  // read, but it holds no version number
};

// The version number a line of a version text gives, as makers write it: blanks around it, a
// leading "v" or "Version" (with or without a blank or ":" after it, any letter case), then the
// dotted number ("2", "2.4", "1.0.0.10"), then nothing or a blank and a note ("2.10 beta"). Comes
// back as the dotted number alone; any other line gives an error that quotes it: such a text is
// never taken as some version.
Result<QString> versionFromLine(const QString &line);

// The version number of the bytes of a version file: UTF-8 with or without its byte-order mark,
// or UTF-16 in either byte order, with or without its mark; any line ends; blank lines before the
// first line of text skipped. The number is that line's (versionFromLine); when that line gives
// none and holds characters that do not show (a text in another encoding, such as UTF-32), the
// error quotes the file's first bytes in hexadecimal instead of the line.
Result<QString> versionFromBytes(const QByteArray &bytes);

// The version number of the version file at path. The error names the file as shownName (the
// path when empty), says why, and carries a VersionFileError code.
Result<QString> readVersionFile(const QString &path, const QString &shownName = QString());

// The decimal value of a version text, as the on-line update compares them: the leading decimal
// number after any blanks (an optional sign, digits, an optional "." and fraction); 0 when the text
// does not start with one. So "1.10" is less than "1.9".
double versionNumberValue(const QString &text);

} // namespace zym
