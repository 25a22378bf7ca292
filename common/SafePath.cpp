// SafePath: cleaning one folder name and checking that a path stays inside its base.
#include "common/SafePath.h"

#include "common/StringHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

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

namespace {

// The path as the system will take it: its longest leading part that exists with every link in
// it resolved, and the rest, not there yet, as written. Empty where a link leads nowhere: a write
// through it would make its file wherever the link points.
QString resolvedPath(const QString &path)
{
    QString head = path;
    QStringList rest;
    for (;;) {
        const QFileInfo info(head);
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty()) {
            rest.prepend(real);
            return QDir::cleanPath(rest.join(QLatin1Char('/')));
        }
        if (info.isSymLink())
            return QString();
        const QString up = info.path();
        if (up == head)
            return QString();
        rest.prepend(info.fileName());
        head = up;
    }
}

// Whether the clean full path is the folder or lies below it, by their text.
bool textInside(const QString &path, const QString &folder)
{
    if (folder == QLatin1String("/"))
        return true;
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

bool pathTextInsideFolder(const QString &path, const QString &base)
{
    return isFullPath(path) && isFullPath(base) && textInside(QDir::cleanPath(path), QDir::cleanPath(base));
}

bool pathInsideFolder(const QString &path, const QString &base)
{
    if (!pathTextInsideFolder(path, base))
        return false;
    // A link below the folder may lead anywhere: what is moved, deleted or written is what the
    // path leads to, and that must lie inside the folder as it is found with its own links.
    const QString realPath = resolvedPath(path);
    const QString realBase = resolvedPath(base);
    return !realPath.isEmpty() && !realBase.isEmpty() && textInside(realPath, realBase);
}

LinkOnPath linkLeadingOut(const QString &path, const QString &base)
{
    if (!pathTextInsideFolder(path, base))
        return {};
    const QString folder = QDir::cleanPath(base);
    const QString realBase = resolvedPath(folder);
    const QStringList below = QDir::cleanPath(path).mid(folder.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString step = folder;
    for (const QString &name : below) {
        step = withSlash(step) + name;
        const QFileInfo info(step);
        if (!info.isSymLink())
            continue;
        const QString leadsTo = resolvedPath(step);
        if (leadsTo.isEmpty() || realBase.isEmpty() || !textInside(leadsTo, realBase))
            return {step, info.symLinkTarget()};
    }
    return {};
}

} // namespace zym
