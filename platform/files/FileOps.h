// File and folder operations with the results the system's file helpers rely on.
#pragma once

#include "platform/base/Result.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace zym::files {

// Codes carried in Error::code, so that callers can tell the usual refusals apart.
enum class FileError : int {
    None = 0,
    NotFound = 1,      // the file or folder is not there
    AlreadyExists = 2, // the target name is taken (a move or a no-overwrite copy never replaces it)
    ReadOnly = 3,      // the file is read-only and the operation does not force it
    ParentMissing = 4, // the folder that should hold the target does not exist
    NotAFile = 5,      // a folder stands where a file was expected
    NotAFolder = 6,    // a file stands where a folder was expected
    Failed = 7,        // any other failure of the file system; the text says which
    Link = 8,          // a link stands on the way to a folder, or at a name that must not be one (FolderHandle)
    Moved = 9,         // the folder no longer stands at its path (FolderHandle)
    NotOwn = 10,       // the file is not the caller's own: not proven, changed meanwhile, or with a second name
    Outside = 11,      // the path does not lie below the base folder it is opened from
    TooLarge = 12,     // the file holds more than the bound its reader set for its kind (readWithin)
};

enum class Overwrite : bool { No, Yes };
enum class Force : bool { No, Yes };
// Whether a written file's data goes to the disk before the call returns, or later, when the caller
// flushes the file system (flushFileSystem) once for many files.
enum class Flush : bool { Now, Later };

// True when a file (or a link to one) is at the path; a folder is not a file.
bool fileExists(const QString &path);
// True when a folder (or a link to one) is at the path.
bool folderExists(const QString &path);

// A file is read-only when its owner's write permission is cleared, the way a
// read-only attribute maps onto Linux file modes, or when this process may not
// write it. The owner bit is looked at directly so that the answer also holds for
// root, whom the operating system lets write anything. A missing path is not read-only.
bool isReadOnly(const QString &path);

Result<qint64> fileSize(const QString &path);
Result<QDateTime> lastModified(const QString &path);

// True when both files can be read and hold the same bytes. Sizes are compared first, and the
// reading stops at the first block that differs. eachBlock, when given, is called after each block
// that matched (a caller that waits on a slow folder tells it as progress).
bool sameContent(const QString &first, const QString &second, const std::function<void()> &eachBlock = {});

// Copies a file; the copy keeps the source's permissions and time of last change, and is shared
// in its folder as a new file there is (Sharing.h); a copy over a file takes that file's group and
// mode instead. The copy is written as a file without a name (for a free target name) or under a
// hidden temporary name in the target's folder, and only then takes the target name,
// so a failed copy never leaves a partial target behind, nor a killed copy to a free
// name a temporary file.
// Without Overwrite::Yes an existing target is refused; with it a read-only target is
// still refused.
Status copyFile(const QString &source, const QString &target, Overwrite overwrite);

// Moves a file to a new path, in the same or another folder or file system. An
// existing target, also one that appears while the move runs, is never replaced.
Status moveFile(const QString &source, const QString &target);

// Deletes a file. A read-only file is refused unless forced.
Status deleteFile(const QString &path, Force force = Force::No);

// Creates one folder; the folder above it must exist, and an existing folder is refused. A folder
// made is shared as a new one in the folder above it is (Sharing.h).
Status createFolder(const QString &path);
// Creates a folder together with every missing folder above it (each shared as createFolder's);
// an existing folder is fine.
Status createPath(const QString &path);

// Deletes a folder with everything in it. Unless forced, a folder that holds a
// read-only file is refused before anything is deleted.
Status removeFolder(const QString &path, Force force = Force::No);

// Writes a new file at path through a file without a name in its folder, which takes the name only
// once write (given the open descriptor; it returns an error text, empty when all went well) has
// filled it: a process stopped on the way leaves nothing, and a file that has the name is never
// replaced (AlreadyExists). The file is shared as a new file of its folder is (Sharing.h). With
// Flush::Later the data is left to the system's write-back. Nothing when the file system cannot
// make a file without a name: the caller writes it another way.
std::optional<Status> writeNewFile(const QString &path, Flush flush, const std::function<QString(int fd)> &write);

// Opens the file at path for appending, making it when missing, shared as a new file of its folder
// is (Sharing.h): a log that the programs of every account working there write. The descriptor (the
// caller closes it), or -1 with errno telling why.
int openAppending(const QString &path);

// Puts the file at from, one this program made to take the place of the file at to, at to in one
// rename (replacing what has that name), shared as the file it replaces was (Sharing.h). The error
// text is the system's reason alone; the caller says which file it was.
Status renameOver(const QString &from, const QString &to);

// Deletes the files in folder whose names match pattern (a wildcard) and that are an hour old or
// more, links left alone: copies a killed writer left between writing one and renaming it over its
// file, as no writer takes that long.
void removeStaleCopies(const QString &folder, const QString &pattern);

// A file a run writes under a name of its own before it takes its real name (or is removed again)
// is a temporary file of that run. Its name begins with a mark of its kind and says whose it is: the
// computer and the process that made it ("<mark><host>-<pid>-<n>"); and the process holds it locked
// (flock) for as long as it has it open, a lock the system lets go of however the process ends. A
// file of such a name that no process holds locked is therefore one a run left when it ended (it
// was killed on the way), and a later run clears it (removeTemporariesOfEndedRuns).

// The mark of the temporary files of the file helpers: a name that begins with "." and holds it is
// one of theirs.
inline constexpr char kTemporaryMark[] = ".zymtmp-";
bool isTemporaryName(const QByteArray &name);
// A new name for a temporary file of this process: mark, then "<host>-<pid>-<n>".
QByteArray ownTemporaryName(const QByteArray &mark);
// Makes a new file of such a name in the open folder, locked by this process before it is used;
// its name and the open file (the caller closes it, which lets go of the lock).
Result<std::pair<QByteArray, int>> makeOwnTemporary(int folder, const QByteArray &mark, const QString &what);
// Removes from the open folder each file whose name isTemporary takes for a temporary file, when it
// is a plain file of that one name and no process holds it locked: what runs that ended left. A
// file still locked (its run is at work), a link, a folder or a file with a second name stays.
void removeTemporariesOfEndedRuns(int folder, const std::function<bool(const QByteArray &name)> &isTemporary);
// The same for the file helpers' own temporary files (isTemporaryName), once per folder for the
// life of the process: the folders are written again and again.
void removeTemporariesOfEndedRunsOnce(int folder);

// Flushes to the disk everything written on the file system that holds folder, and reports a
// write the system could not carry out since.
Status flushFileSystem(const QString &folder);
// Sets a written file's data on its way to the disk without waiting for it (for a file written
// with Flush::Later), so that the flush that follows has less left to wait for.
void startWriteBack(int fd);

// Writes all of bytes to fd, again where a signal cut a write short. False when a write fails (errno
// says why) or writes nothing.
bool writeAll(int fd, const QByteArray &bytes);

// Reads the open file from where it stands to its end, when that is at most `most` bytes. A file
// that holds more (a sparse file of gigabytes among them) is not read past the bound: the error is
// TooLarge, and its text names the bound. The caller says which file it was.
Result<QByteArray> readWithin(int fd, qint64 most);

namespace detail {
// The cross-file-system half of moveFile: copy beside the target, put it in place,
// then delete the source; when the source cannot be deleted the copy is taken back,
// so a move is either done or not done. moveFile calls it when a rename cannot cross
// file systems; it is open here so that tests can run it on one file system.
Status moveByCopy(const QString &source, const QString &target);
} // namespace detail

} // namespace zym::files
