// FolderHandle: a folder of the office opened once from its base folder with no link followed on the way, and the files made, written, renamed and removed in it through that handle.
#pragma once

#include "platform/base/Result.h"
#include "platform/files/FileOps.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace zym::files {

// A folder reached from a base folder (the holding area, a document folder root: a folder the
// office's settings name) by opening each folder below the base in turn without following a link.
// Whatever is done through the handle happens in that very folder: a folder on the way renamed and
// replaced by a link later leads nothing of it elsewhere, and a link or a second name of another
// file at a file's own name is never written through. A handle is cheap to copy; the copies share
// the open folder, which closes with the last of them.
//
// The errors carry FileError codes: Link names the link found on the way or at the name,
// Moved says the folder no longer stands at its path, NotOwn that a file is not the one the caller
// proved (or has a second name), beside the usual NotFound, AlreadyExists, NotAFile, NotAFolder.
class FolderHandle {
public:
    enum class Make : bool { No, Yes };
    enum class Replace : bool { No, Yes };

    // What stands at a name of the folder, the name not followed when it is a link.
    struct Entry {
        enum class Kind { File, Folder, Link, Other } kind = Kind::File;
        qint64 size = 0;
        QDateTime modified;
        nlink_t links = 1; // names of the file (hard links), this one included
        dev_t device = 0;
        ino_t inode = 0;
    };

    FolderHandle() = default;

    // Opens folder, which must be base itself or lie below it by its text ("." and ".." are
    // refused). base is opened as the settings give it (a link in its own path is the
    // administrator's choice); every folder below it is opened without following a link. With
    // Make::Yes a missing folder on the way is made (shared as a new folder there is, Sharing.h). A
    // link on the way is refused by name (Link), as is a file where a folder should be (NotAFolder).
    static Result<FolderHandle> open(const QString &base, const QString &folder, Make make = Make::No);

    bool isOpen() const { return m_folder != nullptr; }
    // The open folder, for the system's *at calls; -1 when none is open.
    int fd() const;
    // The folder's path as it was opened, with "/" at its end, and its base's.
    const QString &path() const { return m_path; }
    const QString &base() const { return m_base; }
    QString filePath(const QString &name) const { return m_path + name; }
    // The device of the folder's file system: a rename moves a file between two folders only when
    // both are on one.
    dev_t device() const;

    // A folder directly inside this one, opened the same way.
    Result<FolderHandle> folder(const QString &name, Make make = Make::No) const;

    // Ok while the path still leads from the base (itself unchanged), with no link, to this very
    // folder; otherwise the error says what stands in its place (Link, or Moved).
    Status stillInPlace() const;

    // What stands at name; nothing when nothing does.
    Result<std::optional<Entry>> look(const QString &name) const;
    // Whether the open file fd is the one the folder has under name (the name not followed when it
    // is a link): false when the name leads to another file, or nothing, or cannot be looked at.
    bool isAt(const QString &name, int fd) const;
    // The names of the folder's entries, "." and ".." left out.
    Result<QStringList> names() const;

    // Makes a new file of the name: write (given the open file; it returns an error text, empty
    // when all went well) fills a file without a name (or, where the file system cannot make
    // one, a temporary file of the run's own, FileOps.h), which takes the name only once written. A name
    // that anything holds already (a file, a link, a second name of another file) is never
    // replaced: AlreadyExists. With Flush::Now the data is on the disk before the file is named. The
    // file is shared as a new file of the folder is (Sharing.h).
    Status writeNew(const QString &name, Flush flush, const std::function<QString(int fd)> &write) const;
    // Writes a new file as writeNew does and puts it at name in place of what stands there (a file
    // left by a stopped run, a link, a second name of another file: that file itself is not
    // touched); a folder there is refused. It takes the group and mode of a file it replaces
    // (Sharing.h). The new file comes back open for reading and writing (the caller closes it).
    Result<int> replaceWithNew(const QString &name, const std::function<QString(int fd)> &write) const;

    // Opens the plain file at name for reading: a link, a folder, a pipe or nothing there is an
    // error. The caller closes it.
    Result<int> openRead(const QString &name) const;
    // Opens the file at name again for reading and writing, made empty when missing, only when it
    // is a plain file that has this one name: a link, a file with a second name (which may be any
    // file of the office) or anything else is not opened (NotOwn), so that the caller replaces it
    // (replaceWithNew) rather than write into it. The caller closes it.
    Result<int> openOwn(const QString &name) const;

    // Gives the plain file from (a link is refused) the name toName in the folder to, which must not
    // be taken unless Replace::Yes. Between file systems the file is copied (keeping its
    // permissions and time of change) and the original removed, only while its name still leads to
    // the very file that was copied: a file put in its place meanwhile stays, and the copy stands as
    // the file moved. A copy whose original cannot go is taken back, so a move is either done or not
    // done. With Replace::Yes the file takes the group and mode of the file it replaces (Sharing.h).
    Status rename(const QString &from, const FolderHandle &to, const QString &toName, Replace replace = Replace::No) const;
    // Copies the plain file from to toName in the folder to, which must not be taken: written new
    // (writeNew), synced, keeping the permissions and time of change. beforeNamed, when given, is
    // handed the original (open for reading) and the whole copy before the copy takes its name; an
    // error text it returns (empty when all went well) leaves no copy.
    Status copy(const QString &from, const FolderHandle &to, const QString &toName,
                const std::function<QString(int original, int copy)> &beforeNamed = {}) const;
    // Removes the name (a file, or a link itself); a folder is refused.
    Status remove(const QString &name) const;
    // Removes the plain file at name only when proven (given the file, open for reading) says it
    // is the caller's, and it is still the file at that name as it is removed; NotOwn otherwise.
    Status removeIf(const QString &name, const std::function<bool(int fd)> &proven) const;

    // Removes the temporary files that runs which ended left in the folder (FileOps.h): those of
    // the file helpers' mark that no process holds locked.
    void removeTemporariesOfEndedRuns() const;

    // Flushes to the disk everything written on the folder's file system.
    Status flushFileSystem() const;
    // Puts the folder's own entries (names made or removed) on the disk.
    Status sync() const;

    // Whether the folders below a base are opened in one call that refuses every link and every
    // step out of the base, where the kernel has it (openat2), or one folder at a time, as on a
    // kernel without it (the walk). The walk is what the program falls back on; tests take each way.
    static void setOneCallOpening(bool on);

private:
    struct Open;
    FolderHandle(std::shared_ptr<const Open> folder, QString base, QString path);

    std::shared_ptr<const Open> m_folder;
    QString m_base;
    QString m_path;
};

} // namespace zym::files
