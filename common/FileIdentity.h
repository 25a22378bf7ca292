// FileIdentity: which file a name leads to (its device and inode, and the marks its file system gave it when it made it), and the fields where the e-mail database keeps the identities of an e-mail's own files.
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zym {

// The file itself, as the system knows it apart from every other: the device of its file system,
// its inode number there, and the marks the file system gave it when it made it. The inode number
// alone is no name for a file: a file system hands a freed number to the next new file (ext4 at
// once), so a file made later, in any folder of the same file system, may carry it. The marks are
// what the file system gives each new file afresh: the time of its birth (nanoseconds since 1970),
// where the file system keeps one, and its inode's generation, where it tells it. No program can set
// a birth time, and a file made later in a freed inode takes a generation of its own (at random, on
// ext4), so a file made in the place of another never carries all of its marks. Neither mark is
// written into the file or its folder. A rename on one file system keeps them; a copy is a file of
// its own. Equal bytes, a name or a place never make two files one.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    std::optional<qint64> birth = std::nullopt;
    std::optional<quint32> generation = std::nullopt;

    bool isNull() const { return device == 0 && inode == 0; }
    // Whether the file system gave the file a mark: without one, a file made later in its freed
    // inode cannot be told from it, and nothing may be taken for the file by this identity once the
    // file is out of the caller's hands.
    bool isMarked() const { return birth.has_value() || generation.has_value(); }
    bool operator==(const FileIdentity &) const = default;
};

// The identity of the open file, with every mark its file system gives; a null one when it cannot
// be told.
FileIdentity identityOfOpenFile(int fd);

// Whether the file is the one recorded. Where the record carries marks, the inode number and the
// marks decide, whatever the device: the same file system mounted again (after a reboot, on
// another PC, from another device) gives its files another device number and keeps all the rest,
// while no copy can carry a file's birth and generation. A record without marks names the device
// and the inode number alone.
bool sameFile(const FileIdentity &recorded, const FileIdentity &file);

// The identities kept of one file: those given, and the one added, last; the oldest go past a few
// (each copy or restore of the office adds one). A null identity adds nothing.
QList<FileIdentity> identitiesWith(QList<FileIdentity> identities, const FileIdentity &added);

// The identities an e-mail's row keeps, written as one text, several apart by a blank:
// "device:inode:birth:generation", a mark the file system does not give left empty. Normally one:
// the file the import wrote, or the one a move across file systems made in its place. While such a
// move, or an unfile, is under way both the original and its copy are the e-mail's, and the row
// names both until the one left over has gone.
QString identitiesText(const QList<FileIdentity> &identities);
// The identities of such a text; what is not one is left out. A text written before the marks were
// kept ("device:inode") gives an identity without marks.
QList<FileIdentity> identitiesFromText(const QString &text);

} // namespace zym
