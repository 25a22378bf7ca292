// Text helpers of the launcher: dots and slashes, entries of file lists, the scrambled password.
#include "startup/LauncherText.h"

#include <QChar>
#include <QStringList>

namespace zym {

namespace {

const QChar kSlash(QLatin1Char('/'));
const QChar kDot(QLatin1Char('.'));

} // namespace

QString strGet_AfterDot(const QString &text)
{
    const qsizetype dot = text.indexOf(kDot);
    return dot < 0 ? QString() : text.mid(dot + 1);
}

QString strGet_BeforeSlash(const QString &text)
{
    const qsizetype slash = text.indexOf(kSlash);
    return slash < 0 ? QString() : text.left(slash);
}

QString withSlash(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(kSlash))
        return folder;
    return folder + kSlash;
}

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

bool isInsideEntry(const QString &entry)
{
    if (entry.isEmpty() || entry.startsWith(kSlash))
        return false;
    const QStringList parts = entry.split(kSlash);
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace zym
