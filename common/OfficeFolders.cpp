// OfficeFolders: the office's base folders and the moves, copies and removals of its files through folder handles opened from them.
#include "common/OfficeFolders.h"

#include "common/DocumentFolders.h"
#include "common/SafePath.h"
#include "common/StringHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <sys/stat.h>

namespace zym {

// Changes the office's files only through folder handles. A path is split at its last "/", its
// folder is opened from the outermost base that holds it, and the move, copy or removal then names
// just the file within that handle. officeLinkOnTheWay and placeNotInOffice merely look by path
// and explain a refusal; they hold nothing open. OfficeFolderSet keeps the handles it has opened,
// so a run of work on the same folders reuses them.
std::pair<QString, QString> officeFileParts(const QString &path)
{
    // Without a "/" the index is -1, which leaves the folder empty and the whole path as the name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path.left(slash + 1), path.mid(slash + 1)};
}

namespace {

std::pair<QString, QString> split(const QString &path) { return officeFileParts(path); }

} // namespace

QStringList officeBaseFolders()
{
    QStringList bases = Getf_DocumentRoots();
    const QString holding = trimBlanks(emGetf_DocPathHoldingArea());
    // A holding area that is not a full path adds no base; the document roots stand alone then.
    if (isFullPath(holding))
        bases.prepend(withSlash(holding));
    return bases;
}

QString officeLinkOnTheWay(const QString &folder)
{
    QString base;
    for (const QString &candidate : officeBaseFolders()) {
        // Bases that hold the same folder are nested, so the shortest is the outermost: for
        // "/o/acme/in/", "/o/" wins over "/o/acme/".
        if (pathTextInsideFolder(folder, candidate) && (base.isEmpty() || candidate.size() < base.size()))
            base = candidate;
    }
    if (base.isEmpty())
        return QString();
    QString path = withSlash(base);
    // Both paths are cleaned so that the length cut off matches the text: folder "/o/a/b/" under
    // base "/o/" leaves "/a/b", and the loop looks at "/o/a", then "/o/a/b".
    const QString below = QDir::cleanPath(folder).mid(QDir::cleanPath(base).size());
    for (const QString &part : below.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += part;
        struct stat st {};
        // lstat looks at the entry itself, where stat would look at the link's target. A part that
        // is missing is no link, and the walk goes on.
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return path;
        path += QLatin1Char('/');
    }
    return QString();
}

QString placeNotInOffice(const QString &folder)
{
    const QString clean = withSlash(trimBlanks(folder));
    const QStringList bases = officeBaseFolders();
    // The text is compared before the disk is touched, so a folder outside is reported as outside
    // even when it is also missing.
    if (!std::any_of(bases.cbegin(), bases.cend(), [&clean](const QString &base) { return pathTextInsideFolder(clean, base); }))
        return QStringLiteral("lies outside the holding area and the document folders the settings name");
    struct stat st {};
    // stat follows links, so a link to a folder passes here; officeLinkOnTheWay is the one that
    // finds links.
    if (::stat(QFile::encodeName(clean).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("is not there");
    return QString();
}

Result<files::FolderHandle> openOfficeFolder(const QString &folder, const QStringList &bases, files::FolderHandle::Make make)
{
    // The outermost base: a base that lies below another (a company's own folder in the company
    // folders) is itself on the way from the outer one, and a link put in its place is refused.
    QString base;
    for (const QString &candidate : bases) {
        if (pathTextInsideFolder(folder, candidate) && (base.isEmpty() || candidate.size() < base.size()))
            base = candidate;
    }
    if (base.isEmpty())
        return makeError(QStringLiteral("The folder \"%1\" lies in neither the holding area nor a document folder").arg(folder),
                         static_cast<int>(files::FileError::Outside));
    return files::FolderHandle::open(base, folder, make);
}

namespace {

// Opens the folders of source and destination (the destination's made when missing) and hands them
// to act with the two names.
Status betweenFolders(const QString &source, const QString &destination, const QStringList &bases,
                      const std::function<Status(const files::FolderHandle &, const QString &, const files::FolderHandle &,
                                                 const QString &)> &act)
{
    const auto [fromFolder, fromName] = split(source);
    const auto [toFolder, toName] = split(destination);
    // The source folder is opened first: when that fails, no destination folders have been made.
    // Whether the file itself is there shows only in act, after they have.
    ZYM_TRY_ASSIGN(const files::FolderHandle from, openOfficeFolder(fromFolder, bases));
    ZYM_TRY_ASSIGN(const files::FolderHandle to, openOfficeFolder(toFolder, bases, files::FolderHandle::Make::Yes));
    return act(from, fromName, to, toName);
}

} // namespace

Status moveOfficeFile(const QString &source, const QString &destination, const QStringList &bases)
{
    return betweenFolders(source, destination, bases, [](const files::FolderHandle &from, const QString &fromName,
                                                         const files::FolderHandle &to, const QString &toName) {
        return from.rename(fromName, to, toName);
    });
}

Status copyOfficeFile(const QString &source, const QString &destination, const QStringList &bases,
                      const std::function<QString(int original, int copy)> &beforeNamed)
{
    // beforeNamed is captured by reference, which holds because betweenFolders runs act before it
    // returns.
    return betweenFolders(source, destination, bases, [&beforeNamed](const files::FolderHandle &from, const QString &fromName,
                                                                     const files::FolderHandle &to, const QString &toName) {
        return from.copy(fromName, to, toName, beforeNamed);
    });
}

Status removeOfficeFile(const QString &path, const QStringList &bases)
{
    const auto [folder, name] = split(path);
    ZYM_TRY_ASSIGN(const files::FolderHandle opened, openOfficeFolder(folder, bases));
    return opened.remove(name);
}

Status removeOfficeFileIf(const QString &path, const QStringList &bases, const std::function<bool(int fd)> &proven)
{
    const auto [folder, name] = split(path);
    ZYM_TRY_ASSIGN(const files::FolderHandle opened, openOfficeFolder(folder, bases));
    return opened.removeIf(name, proven);
}

Result<files::FolderHandle> OfficeFolderSet::folder(const QString &folder, files::FolderHandle::Make make)
{
    // With the "/" added, "/o/a" and "/o/a/" share one entry. An entry found is returned whatever
    // make says, since the folder was there when it was opened.
    const QString key = withSlash(folder);
    if (const auto open = m_open.constFind(key); open != m_open.constEnd())
        return open.value();
    // A folder below one open already is opened from it, one step without following a link.
    const auto [parent, name] = split(key.chopped(1));
    // Only the direct parent is looked up: "/o/a/b/" loses its last "/" and splits into "/o/a/"
    // and "b". The bases are not compared again on that way, so a folder given to keep() vouches
    // for those below it.
    const auto above = m_open.constFind(parent);
    ZYM_TRY_ASSIGN(files::FolderHandle opened, above != m_open.constEnd() && !name.isEmpty()
                                                   ? above.value().folder(name, make)
                                                   : openOfficeFolder(key, m_bases, make));
    // Only an opened folder is stored. One that was missing is tried afresh at the next call,
    // which may then make it with Make::Yes.
    m_open.insert(key, opened);
    return opened;
}

// Gives keep(), which is defined in the header, the same form of key that folder() looks up.
QString OfficeFolderSet::withSlashed(const QString &folder) { return withSlash(folder); }

Result<std::optional<files::FolderHandle::Entry>> OfficeFolderSet::look(const QString &path)
{
    const auto [folderPath, name] = split(path);
    // Opened without Make::Yes, so a look creates no folder.
    const Result<files::FolderHandle> opened = folder(folderPath);
    // A missing folder means nothing stands at the path, which is an answer and not an error.
    // Other failures, such as a link on the way or a path outside the bases, go back to the
    // caller.
    if (!opened && opened.error().code == static_cast<int>(files::FileError::NotFound))
        return std::optional<files::FolderHandle::Entry>();
    if (!opened)
        return opened.error();
    return opened.value().look(name);
}

} // namespace zym
