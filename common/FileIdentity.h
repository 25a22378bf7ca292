// FileIdentity: which file a name leads to (its device and inode), and the fields where the e-mail database keeps the identities of an e-mail's own files.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

namespace zym {

// The file itself, as the system knows it apart from every other: the device of its file system
// and its inode number there. A rename on one file system keeps it; a copy is a file of its own.
// Equal bytes, a name or a place never make two files one.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool isNull() const { return device == 0 && inode == 0; }
    bool operator==(const FileIdentity &) const = default;
};

// The identity of the open file; a null one when it cannot be told.
FileIdentity identityOfOpenFile(int fd);

// The identities an e-mail's row keeps, written as one text: "device:inode", several apart by a
// blank. Normally one: the file the import wrote, or the one a move across file systems made in
// its place. While such a move, or an unfile, is under way both the original and its copy are the
// e-mail's, and the row names both until the one left over has gone.
QString identitiesText(const QList<FileIdentity> &identities);
// The identities of such a text; what is not one is left out.
QList<FileIdentity> identitiesFromText(const QString &text);

} // namespace zym
