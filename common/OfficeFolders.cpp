// OfficeFolders: the office's base folders and the moves, copies and removals of its files through folder handles opened from them.
#include "common/OfficeFolders.h"

#include "common/DocumentFolders.h"
#include "common/SafePath.h"
#include "common/StringHelpers.h"

#include <QFileInfo>

namespace zym {

namespace {

// The folder of a file's path, with "/" at its end, and the file's name.
std::pair<QString, QString> split(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path.left(slash + 1), path.mid(slash + 1)};
}

} // namespace

QStringList officeBaseFolders()
{
    QStringList bases = Getf_DocumentRoots();
    const QString holding = trimBlanks(emGetf_DocPathHoldingArea());
    if (isFullPath(holding))
        bases.prepend(withSlash(holding));
    return bases;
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

Status copyOfficeFile(const QString &source, const QString &destination, const QStringList &bases)
{
    return betweenFolders(source, destination, bases, [](const files::FolderHandle &from, const QString &fromName,
                                                         const files::FolderHandle &to, const QString &toName) {
        return from.copy(fromName, to, toName);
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

} // namespace zym
