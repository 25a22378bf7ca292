// OfficeFolders: the office's base folders (the holding area and the document folders' roots), and the folders, moves, copies and removals of the office's files made through handles opened from them with no link followed.
#pragma once

#include "platform/base/Result.h"
#include "platform/files/FolderHandle.h"

#include <QString>
#include <QStringList>

#include <functional>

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
// new and whole, keeping the original's permissions and time of change.
Status copyOfficeFile(const QString &source, const QString &destination, const QStringList &bases);
// Removes the name at path (a file, or a link itself) through its folder opened as above.
Status removeOfficeFile(const QString &path, const QStringList &bases);
// Removes the plain file at path the same way only when proven (given the file, open for reading)
// says it is the one the caller means, and it is still the file at that name as it goes
// (FolderHandle::removeIf); FileError::NotOwn otherwise.
Status removeOfficeFileIf(const QString &path, const QStringList &bases, const std::function<bool(int fd)> &proven);

} // namespace zym
