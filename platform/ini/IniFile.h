// IniFile: one settings file of the profile-string kind, read and written key by key.
#pragma once

#include "platform/base/Result.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace zym {

// One value of a settings file: its section, its key and its text.
struct IniValue {
    QString section;
    QString key;
    QString value;
};

// A Windows-style INI file: "[Section]" lines open sections, "Key=Value" lines hold
// values, and lines starting with ';' or '#' are comments. Section and key names are
// matched without case and without the blanks around them; the first section and the
// first key of a name count. A value that another program wrote is seen at once: the
// parsed file is kept only while the file on disk is unchanged (same inode, size,
// modification and change time, looked at on every call), and a file changed in the
// last two seconds is read again on every call.
//
// The file is read as UTF-8, or as Latin-1 when it is not valid UTF-8 (files written
// on older Windows machines). Both CRLF and LF line ends are read.
class IniFile {
public:
    // The buffer the system's readers give: at most kBufferLength - 1 characters of a
    // value come back.
    static constexpr int kBufferLength = 255;

    // Bounds far above any real settings file (a few kilobytes, a dozen sections). A file
    // beyond one of them is refused whole: reading it would take a run minutes and
    // hundreds of megabytes, and no program wrote it so.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr int kMaxLineLength = 64 * 1024;
    static constexpr int kMaxSections = 10000;

    explicit IniFile(QString path);

    QString path() const;

    // The value of a key as the system's readers see it: blanks around it dropped, one
    // pair of matching quotes (' or ") around it dropped, cut at a NUL character and to
    // bufferLength - 1 characters, and trimmed again. A key that is present with an
    // empty value gives an empty text; a missing file, section or key gives
    // defaultValue, cut and trimmed the same way.
    QString read(const QString &section, const QString &key, const QString &defaultValue = {},
                 int bufferLength = kBufferLength) const;

    // Whether the file may be read: a missing one may (it reads as empty). One larger than
    // kMaxFileBytes, with a line longer than kMaxLineLength characters or with more than
    // kMaxSections sections is refused, the error naming the file and the bound; every read
    // of it then gives what a missing file gives, and a write is refused with that error.
    Status check() const;

    // Every key of a section with its value as read() gives it, all from one read of the file, so
    // that they belong together; keys in lower case. Empty for a missing section, nullopt for a
    // file that is missing, cannot be read or is refused (check).
    std::optional<QHash<QString, QString>> readSection(const QString &section, int bufferLength = kBufferLength) const;
    // What read() gives for a value stored as that text.
    static QString shapedValue(const QString &stored, int bufferLength = kBufferLength);

    bool contains(const QString &section, const QString &key) const;
    // Section names in file order, each name once, spelt as in the file.
    QStringList sections() const;
    // Key names of a section in file order, each name once, spelt as in the file.
    QStringList keys(const QString &section) const;

    // Writes one value, creating the file, the section and the key as needed and
    // replacing the value of an existing key. Every other line of the file is kept as
    // it stands, with its own line end; new lines take the file's line ends (LF for a
    // new file). The new content is written beside the file and renamed over it, so
    // the file is never left half-written (a copy "<name>.zym-new-XXXXXX" that a writer
    // killed before the rename left goes at a write an hour later or more); the folder
    // must exist and be writable, and a read-only file is refused: one whose owner may not
    // write it, or one of this account's groups that this account may not write. The new
    // file keeps the group and mode of the one it replaces (files::renameOver), so that the
    // other accounts of an office go on writing it. A value cannot hold a line break, and
    // names cannot hold the characters that would make the line mean something else.
    Status write(const QString &section, const QString &key, const QString &value);
    // Writes several values the same way, in one rewrite of the file: all of them or none.
    Status write(const QList<IniValue> &values);
    // Whether a write could rewrite the file now: its folder is there and takes new files, the
    // path is no folder, and the file, when there, is not read-only. The error is write()'s.
    // Callers that write several files as one look at each before they write any.
    Status writable() const;

private:
    QString m_path;
};

} // namespace zym
