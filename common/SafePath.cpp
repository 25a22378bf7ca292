// SafePath: cleaning one folder name and checking that a path stays inside its base.
#include "common/SafePath.h"

#include "common/StringHelpers.h"

#include <QDir>

namespace zym {

bool isControlCharacter(QChar c)
{
    const char16_t code = c.unicode();
    // The bidirectional embeddings, overrides and isolates turn the text after them around, so a
    // name could show "exe.pdf" as "fdp.exe": they are treated as control characters too.
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
           (code >= 0x2066 && code <= 0x2069);
}

QString withoutControlCharacters(const QString &text)
{
    QString clean = text;
    for (QChar &c : clean) {
        if (isControlCharacter(c))
            c = QLatin1Char('_');
    }
    return clean;
}

QString safePathComponent(const QString &text)
{
    QString name = withoutControlCharacters(trimBlanks(text));
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    }
    name = trimBlanks(name);
    bool dotsOnly = !name.isEmpty();
    for (const QChar c : name)
        dotsOnly = dotsOnly && c == QLatin1Char('.');
    if (dotsOnly)
        name.fill(QLatin1Char('_'));
    return name;
}

bool isFullPath(const QString &path) { return path.startsWith(QLatin1Char('/')); }

bool pathInsideFolder(const QString &path, const QString &base)
{
    if (!isFullPath(path) || !isFullPath(base))
        return false;
    const QString cleanBase = QDir::cleanPath(base);
    const QString cleanPath = QDir::cleanPath(path);
    if (cleanBase == QLatin1String("/"))
        return true;
    return cleanPath == cleanBase || cleanPath.startsWith(cleanBase + QLatin1Char('/'));
}

} // namespace zym
