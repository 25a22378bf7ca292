// FileContent: what a file holds, as the SHA-256 digest and the size of its bytes, and the fields where the e-mail database records it for an e-mail's files.
#pragma once

#include "common/TableFields.h"
#include "platform/base/Result.h"

#include <QString>
#include <QtGlobal>

#include <span>

namespace zym {

class Database;

struct FileContent {
    QString sha256; // 64 lower-case hexadecimal digits
    qint64 size = 0;
    bool operator==(const FileContent &) const = default;
};

// The content of an open file, read from its start; the file's offset is left where it was.
Result<FileContent> contentOfOpenFile(int fd);
// The content of the plain file at path. The last part of the path is not followed when it is a
// link: a link, a folder, a pipe or nothing there is an error, so that what is judged is the file
// that a move or a delete of path would act on.
Result<FileContent> contentOfFile(const QString &path);

// The import records the content of each holding file it writes: the message file's in Email, each
// attachment's in its EmailFile row; its staging rows carry them in the work database until then.
// Filing, unfiling and deleting later act on a file as the e-mail's only when its bytes are these,
// whatever its name, place or age.
//
// Beside them, the identity of each file (FileIdentity: its device, inode and marks), never kept in a file
// of the shared folders: the import records the holding file it wrote, filing the file it moved or
// copied into a document folder, unfile the copy it took back. A file found where a move would have
// put it, or left behind by a stopped move, is taken as the e-mail's own copy only when it is the
// very file these name (and holds the bytes above): equal bytes never make another file the
// e-mail's. Empty for an e-mail imported before they were recorded, and without marks for one
// recorded before the marks were kept or on a file system that gives none: none of its files is
// taken so.
inline constexpr TableField kEmailContentFields[] = {
    {"Email", "EmailDocSHA256", "TEXT"},
    {"Email", "EmailDocSize", "INTEGER"},
    {"EmailFile", "FileSHA256", "TEXT"},
    {"EmailFile", "FileSize", "INTEGER"},
    {"Email", "EmailDocIdentity", "TEXT"},
    {"EmailFile", "FileIdentity", "TEXT"},
};
inline constexpr TableField kStagedContentFields[] = {
    {"yyEmail2", "EmailDocSHA256", "TEXT"},
    {"yyEmail2", "EmailDocSize", "INTEGER"},
    {"yyEmail2File", "FileSHA256", "TEXT"},
    {"yyEmail2File", "FileSize", "INTEGER"},
    {"yyEmail2", "EmailDocIdentity", "TEXT"},
    {"yyEmail2File", "FileIdentity", "TEXT"},
};

// Adds those of the fields that the data file lacks, all in one transaction; a file that has them
// all is only read. Files made by earlier versions lack them until the filer's upgrade, or the
// agent's first run, adds them.
Status addContentFields(Database &db, std::span<const TableField> fields);

} // namespace zym
