// OfficeFolders: the office's base folders (the holding area and the document folders' roots), and the folders, moves, copies and removals of the office's files made through handles opened from them with no link followed.
#pragma once

#include "platform/base/Result.h"
#include "platform/files/FolderHandle.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace zym {

// The holding area and the document folders' roots (Getf_DocumentRoots), full paths ending in "/",
// as the settings and the main data file give them now (the main thread's to read). A link in a
// base's own path is the administrator's; below a base none is followed.
QStringList officeBaseFolders();

// Opens folder from the outermost of bases that holds it by its text, with no link followed below
// that base: a link anywhere on the way, now or put there later, leads nothing done through the
// handle elsewhere. With Make::Yes the missing folders are made on the way. A folder in none of
// the bases is refused (FileError::Outside), as is a link on the way (FileError::Link, by name).
Result<files::FolderHandle> openOfficeFolder(const QString &folder, const QStringList &bases,
                                             files::FolderHandle::Make make = files::FolderHandle::Make::No);

// Moves the plain file at source to destination, each folder opened as above (the destination's
// made when missing): a taken destination is never replaced (FileError::AlreadyExists), a link at
// either end is refused, and between file systems the move is a copy whose original then goes.
Status moveOfficeFile(const QString &source, const QString &destination, const QStringList &bases);
// Copies the plain file at source to destination, which must not be taken, the same way: written
// new and whole, keeping the original's permissions and time of change. beforeNamed, when given, is
// handed the original and the copy before the copy takes its name (FolderHandle::copy).
Status copyOfficeFile(const QString &source, const QString &destination, const QStringList &bases,
                      const std::function<QString(int original, int copy)> &beforeNamed = {});
// Removes the name at path (a file, or a link itself) through its folder opened as above.
Status removeOfficeFile(const QString &path, const QStringList &bases);
// Removes the plain file at path the same way only when proven (given the file, open for reading)
// says it is the one the caller means, and it is still the file at that name as it goes
// (FolderHandle::removeIf); FileError::NotOwn otherwise.
Status removeOfficeFileIf(const QString &path, const QStringList &bases, const std::function<bool(int fd)> &proven);

// The first folder below the office's base folder that holds folder by its text (the outermost of
// officeBaseFolders) which is a link; empty when none is. The base's own path is the
// administrator's. What the system moves or deletes through handles (openOfficeFolder) is refused
// there: a caller that looks first can name the link as the cause.
QString officeLinkOnTheWay(const QString &folder);

// Why the folder (one a row names) is no place of the office as it stands: it lies outside the
// holding area and the document folders as the settings name them now (officeBaseFolders), or it is
// not there; empty when it is. A file looked for there and not found may lie in the office under
// another path.
QString placeNotInOffice(const QString &folder);

// A file's folder, with "/" at its end, and its name.
std::pair<QString, QString> officeFileParts(const QString &path);

// The folders one piece of work (the moves of a filing plan) goes through, each opened once from
// the office's base folders as openOfficeFolder opens it and used for every file there: the work
// walks no folder from its base twice, and every step of it acts in the folders it opened.
class OfficeFolderSet {
public:
    explicit OfficeFolderSet(QStringList bases) : m_bases(std::move(bases)) {}
    // The folder, opened the first time it is asked for (made with Make::Yes when missing): from the
    // folder above it when that one is open, else from its base.
    Result<files::FolderHandle> folder(const QString &folder, files::FolderHandle::Make make = files::FolderHandle::Make::No);
    // What stands at path, the name not followed when it is a link; nothing when neither it nor its
    // folder is there.
    Result<std::optional<files::FolderHandle::Entry>> look(const QString &path);
    // Takes the folder as opened already (for several pieces of work) instead of opening it.
    void keep(const QString &folder, const files::FolderHandle &opened) { m_open.insert(withSlashed(folder), opened); }

private:
    static QString withSlashed(const QString &folder);
    QStringList m_bases;
    QHash<QString, files::FolderHandle> m_open;
};

} // namespace zym
