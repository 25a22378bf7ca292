// FileErrorText: how the file layer's classes name paths and turn system errors into their Error values, and the no-replace rename they share.
#pragma once

#include "platform/base/Result.h"
#include "platform/files/FileOps.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

namespace zym::files::detail {

inline QByteArray native(const QString &path) { return QFile::encodeName(path); }

inline QString quoted(const QString &path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

inline Error fail(FileError code, const QString &text) { return makeError(text, static_cast<int>(code)); }

// The error for a failed system call: NotFound and AlreadyExists told apart, the rest Failed.
Error failErrno(const QString &what, int err);

// Gives the file from (in the folder fromFolder, or AT_FDCWD for a path) the name to unless that
// name is taken; 0 or an errno. The kernel's no-replace rename is atomic; where the file system
// lacks it a hard link (refused when the name is taken) does the same, and only where neither
// exists does a look before a plain rename stand in.
int renameNoReplace(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to);

// Gives the open file without a name (O_TMPFILE) the name name in the folder folder (AT_FDCWD for
// a path); 0 or an errno. Linking never replaces a file that has the name (EEXIST).
int linkUnnamed(int fd, int folder, const QByteArray &name);

// Fills a new file through write, then makes it whole on the disk as flush asks; an error text,
// empty when all went well.
QString fillNewFile(int fd, Flush flush, const std::function<QString(int fd)> &write);

} // namespace zym::files::detail
