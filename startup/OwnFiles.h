// OwnFiles: the launcher's record files, taken back only as the very files it wrote, and which file stands at a name.
#pragma once

#include "common/FileIdentity.h"
#include "platform/base/Result.h"
#include "platform/files/FolderHandle.h"

#include <QByteArray>
#include <QString>

namespace zym {

// What stands at a name of a folder, the name not followed when it is a link.
struct NamedFile {
    enum class Kind { None, File, Link, Other };
    Kind kind = Kind::None;
    FileIdentity identity; // the file itself (a link itself); null for None
    qint64 size = 0;
    qint64 modifiedNs = 0; // its time of last change of its bytes
};

// Looks at the name through the folder's handle. A plain file is opened for reading (without
// waiting on anything put in its place) so that its identity carries every mark the file system
// gives; a link is known as the link itself. Every identity the launcher keeps of a file in its
// folders is taken this way, so that two takings of one file agree.
NamedFile namedFile(const files::FolderHandle &folder, const QString &name);

// Identities as one field of a record's line: their text (identitiesText), percent-encoded so that
// it holds no blank; and back.
QByteArray identitiesField(const QList<FileIdentity> &identities);
QList<FileIdentity> identitiesFromField(const QByteArray &field);

// The identity of the folder itself.
FileIdentity folderIdentity(const files::FolderHandle &folder);

// The folder at path (made absolute and clean), opened as the top of the places reached below it.
Result<files::FolderHandle> openTopFolder(const QString &path);

// A place below a folder (relative: the names of folders below it and the file's name, apart by
// "/"): the folder that holds it, reached one folder at a time with no link followed, and the
// file's name there. A place that names "." or "..", or a link or a file on the way, is refused.
struct Place {
    files::FolderHandle folder;
    QString name;
};
Result<Place> placeBelow(const files::FolderHandle &top, const QString &relative);

// A record of the launcher's own (the kept set's list, the record of where placed copies came
// from, the files it has seen on the share) is made new and renamed into place through the folder's
// handle. It names itself and its folder by their identities and carries the digest of its text, so
// a record counts only while it is the very file that was written, in that very folder, whole: a
// copy of it, one planted or brought from elsewhere, one whose last bytes are cut off or whose
// lines were changed is refused, and says why.
class OwnRecord {
public:
    enum class State {
        Missing, // nothing at the name
        Own,     // the very record written there, whole
        Damaged, // its text is not whole: cut off, changed, or not one of these records at all
        Foreign, // whole, but not the file written in this folder (a copy, or one from elsewhere)
        Unread,  // it cannot be read (a link, a folder, too large, or the system refused)
    };
    struct Read {
        State state = State::Missing;
        QByteArray body;
        QString reason; // why it is not taken, for every state but Missing and Own
    };

    // Writes the record kind (its first line, such as "kept-set 2") with body, in place of what
    // stands at name.
    static Status write(const files::FolderHandle &folder, const QString &name, const QByteArray &kind, const QByteArray &body);
    // Reads it back, at most bound bytes.
    static Read read(const files::FolderHandle &folder, const QString &name, const QByteArray &kind, qint64 bound);
};

} // namespace zym
