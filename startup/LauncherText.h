// Text helpers of the launcher: dots and slashes, entries of file lists, the scrambled password.
#pragma once

#include <QString>

namespace zym {

// Paths here are texts joined the way the launcher's settings store them: a folder ends with
// "/" and a file name is written straight after it. The path pieces (fleGet_Path, fleGet_FileName,
// fleGet_ParentFolder), strGet_BeforeDot, strTrimNulls and Nz are the shared ones of common/.

// The text after its first "."; empty when it has none.
QString strGet_AfterDot(const QString &text);
// The part of an entry before its first "/"; empty when it holds none.
QString strGet_BeforeSlash(const QString &text);
// The folder with a "/" added when it is not empty and does not end with one.
QString withSlash(const QString &folder);

// How far Decode_Pwd moves the two exchanged characters of a stored password.
inline constexpr int kPasswordShift = 3;
// The password behind its lightly scrambled stored form: for three or more characters the first and
// the last change places and each of them moves down by kPasswordShift character codes; shorter
// values are used as they stand.
QString Decode_Pwd(const QString &stored);
// The stored form of a password, the inverse of Decode_Pwd (for those who fill in the setting).
QString Encode_Pwd(const QString &password);

// True when a relative entry of a file or folder list names something inside the folder it is
// joined to: not empty, not absolute, no empty, "." or ".." component.
bool isInsideEntry(const QString &entry);

} // namespace zym
