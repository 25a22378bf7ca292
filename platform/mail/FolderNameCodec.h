// FolderNameCodec: folder names as Maildir directory names, so that any company or group name can be a folder.
#pragma once

#include "platform/base/Result.h"

#include <QString>

namespace zym::mail {

// A folder is a directory, so a few characters of a folder name cannot stand as they are.
// They are written as "\" and two hexadecimal digits, the escape the mail server's list-escape
// support reads back: "/" (the path separator), "\" itself, control characters, a leading "."
// (hidden, and "." / ".."), a leading "~" (the server refuses it), and the first letter of the
// names "cur", "new" and "tmp", which would clash with a Maildir's own sub-folders. Everything
// else, non-ASCII letters included, is kept as UTF-8.
class FolderNameCodec {
public:
    // The directory name for a folder name; InvalidName for an empty name or one longer
    // than a directory name may be.
    static Result<QString> encode(const QString &name);
    // The folder name of a directory name; escapes that do not stand for a character are kept.
    static QString decode(const QString &storedName);
};

} // namespace zym::mail
