// Text helpers of the launcher: the scrambled password of its settings.
#pragma once

#include <QString>

namespace zym {

// How far Decode_Pwd moves the two exchanged characters of a stored password.
inline constexpr int kPasswordShift = 3;
// The password behind its lightly scrambled stored form: for three or more characters the first and
// the last change places and each of them moves down by kPasswordShift character codes; shorter
// values are used as they stand.
QString Decode_Pwd(const QString &stored);
// The stored form of a password, the inverse of Decode_Pwd (for those who fill in the setting).
QString Encode_Pwd(const QString &password);

} // namespace zym
