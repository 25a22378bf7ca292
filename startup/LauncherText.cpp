// Text helpers of the launcher: the scrambled password of its settings.
#include "startup/LauncherText.h"

namespace zym {

QString Decode_Pwd(const QString &stored)
{
    if (stored.size() < 3)
        return stored;
    QString plain = stored;
    plain[0] = QChar(stored.back().unicode() - kPasswordShift);
    plain[plain.size() - 1] = QChar(stored.front().unicode() - kPasswordShift);
    return plain;
}

QString Encode_Pwd(const QString &password)
{
    if (password.size() < 3)
        return password;
    QString stored = password;
    stored[0] = QChar(password.back().unicode() + kPasswordShift);
    stored[stored.size() - 1] = QChar(password.front().unicode() + kPasswordShift);
    return stored;
}

} // namespace zym
