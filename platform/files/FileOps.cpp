// File and folder operations on POSIX calls, turned into Status results at this edge.
#include "platform/files/FileOps.h"

#include "platform/files/FileErrorText.h"
#include "platform/files/Sharing.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <set>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zym::files {

// Carries out file work on POSIX calls and hands failures back as Status, Result or errno values.
// A copy is filled without a name (O_TMPFILE) or, where that cannot be done, under a locked
// temporary name beside the target, and takes the target name in one step once it is whole. A move
// is a rename first and a copy plus delete only across file systems. The lock on a temporary file
// shows that its run is alive: makeOwnTemporary takes it, and the clearing functions delete the
// files whose lock they can get. Early checks give clear errors, but the no-replace rename or link
// decides whether a name is free.
Error detail::failErrno(const QString &what, int err)
{
    FileError code = FileError::Failed;
    // ENOTEMPTY counts as a taken name too: a rename gives it when a folder with entries stands at
    // the new name.
    if (err == ENOENT)
        code = FileError::NotFound;
    else if (err == EEXIST || err == ENOTEMPTY)
        code = FileError::AlreadyExists;
    return fail(code, what + QStringLiteral(": ") + qt_error_string(err));
}

int detail::renameNoReplace(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to)
{
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    int err = errno;
    // These three codes mean that the kernel or the file system does not know the no-replace flag.
    // Any other code is the real outcome and goes back as it is: EEXIST for a taken name, or
    // EXDEV, on which moveFile turns to copying.
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP)
        return err;
    if (::linkat(fromFolder, from.constData(), toFolder, to.constData(), 0) == 0) {
        // For a moment the file has both names; removing the old one completes the rename. If that
        // fails, the new name is taken back, so the file stays where it was.
        if (::unlinkat(fromFolder, from.constData(), 0) == 0)
            return 0;
        // Kept before the next call, which may overwrite errno.
        err = errno;
        ::unlinkat(toFolder, to.constData(), 0);
        return err;
    }
    err = errno;
    // The link could not be made because hard links are not supported or the file has as many as
    // it may have. EEXIST leaves here, so a taken name is still refused.
    if (err != EPERM && err != ENOTSUP && err != EMLINK)
        return err;
    struct stat st;
    // The look does not follow links, so a dangling link counts as a taken name.
    if (::fstatat(toFolder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0 ? 0 : errno;
}

int detail::linkUnnamed(int fd, int folder, const QByteArray &name)
{
    // A file without a name can still be reached through its descriptor's entry, for example
    // /proc/self/fd/7 for descriptor 7. AT_SYMLINK_FOLLOW makes linkat name the file behind that
    // entry and not the entry itself.
    const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), folder, name.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

QString detail::fillNewFile(int fd, Flush flush, const std::function<QString(int fd)> &write)
{
    QString failure = write(fd);
    // Tried only when the writing went well, so the text of the first failure is the one returned.
    if (failure.isEmpty() && flush == Flush::Now && ::fsync(fd) != 0)
        failure = qt_error_string(errno);
    // Starts the disk at work without waiting for it. The content is certain to be on the disk
    // only after a later flush, such as flushFileSystem.
    if (failure.isEmpty() && flush == Flush::Later)
        startWriteBack(fd);
    return failure;
}

namespace {

using detail::fail;
using detail::failErrno;
using detail::fillNewFile;
using detail::linkUnnamed;
using detail::native;
using detail::quoted;

Error noPath(const QString &what) { return fail(FileError::NotFound, what + QStringLiteral(": no path given")); }

// The folder that holds path; "." for a bare name.
QString folderOf(const QString &path)
{
    // Trailing slashes go first, since QFileInfo takes "/data/in/" as lying in "/data/in". Cut to
    // "/data/in", it gives "/data". The length test keeps the root "/" from becoming empty.
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return QFileInfo(clean).path();
}

// On false, errno still holds the reason. deleteFile and removeFolder build their errors from it,
// so no other system call may come between.
bool statOf(const QString &path, struct stat &st, bool followLinks = true)
{
    const QByteArray name = native(path);
    return (followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) == 0;
}

// True when something, even a dangling link, holds the name.
bool nameTaken(const QString &path)
{
    struct stat st;
    return statOf(path, st, false);
}

// Checks the source and target of a copy or move before anything is written.
Status checkSource(const QString &source, const QString &what)
{
    if (source.isEmpty())
        return noPath(what);
    struct stat st;
    // Links are followed: a link to a file passes as that file, and a dangling link is reported as
    // missing.
    if (!statOf(source, st))
        return fail(FileError::NotFound, what + QStringLiteral(": ") + quoted(source) + QStringLiteral(" does not exist"));
    if (S_ISDIR(st.st_mode))
        return fail(FileError::NotAFile, what + QStringLiteral(": ") + quoted(source) + QStringLiteral(" is a folder"));
    return {};
}

Status checkTargetFolder(const QString &target, const QString &what)
{
    if (target.isEmpty())
        return noPath(what);
    const QString folder = folderOf(target);
    // Looked at beforehand so that a missing folder is told as ParentMissing. The later calls
    // would give ENOENT, which failErrno turns into NotFound, as for a missing source.
    if (!QFileInfo(folder).isDir())
        return fail(FileError::ParentMissing,
                    what + QStringLiteral(": the folder ") + quoted(folder) + QStringLiteral(" does not exist"));
    return {};
}

// Used both by the early look at the name and where a later rename or link finds it taken, so a
// caller gets the same error whichever notices first.
Error targetTaken(const QString &target, const QString &what)
{
    return fail(FileError::AlreadyExists,
                what + QStringLiteral(": ") + quoted(target) + QStringLiteral(" already exists"));
}

int renamePathNoReplace(const QByteArray &from, const QByteArray &to) { return detail::renameNoReplace(AT_FDCWD, from, AT_FDCWD, to); }

// A copy of a file under a hidden temporary name of this run's own beside its target, held locked
// (an own temporary file) until the copy is put in place or removed again. The temporary file is
// removed again unless the copy is put in place and released.
class TempCopy {
public:
    TempCopy() = default;
    // Not copyable, because the destructor deletes the file and closes the descriptor: two objects
    // would do both twice.
    TempCopy(const TempCopy &) = delete;
    TempCopy &operator=(const TempCopy &) = delete;
    ~TempCopy()
    {
        // The name goes before the descriptor is closed, because closing drops the lock and
        // another run could then take the file for an abandoned one. The name is empty when
        // nothing was made or after release().
        if (!m_name.isEmpty())
            ::unlink(m_name.constData());
        if (m_fd >= 0)
            ::close(m_fd);
    }

    Status make(const QString &source, const QString &target, const QString &what)
    {
        const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return failErrno(what + QStringLiteral(": cannot read ") + quoted(source), errno);
        // The work lies in copyFrom so that its early returns all come back here and the source is
        // closed in one place.
        Status result = copyFrom(in, target, what);
        ::close(in);
        return result;
    }

    const QByteArray &name() const { return m_name; }
    // Call it only once the rename has succeeded; before that, it would leave the temporary file
    // behind. The descriptor stays open until the destructor.
    void release() { m_name.clear(); }

private:
    Status copyFrom(int in, const QString &target, const QString &what)
    {
        struct stat st;
        // Asked of the open descriptor, so permissions and times belong to the file being read
        // even if its name passes to another file meanwhile.
        if (::fstat(in, &st) != 0)
            return failErrno(what + QStringLiteral(": cannot read the source"), errno);

        // The temporary file lies in the target's own folder because a rename cannot cross file
        // systems.
        const QString folder = folderOf(target);
        const int dir = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return failErrno(what + QStringLiteral(": cannot write in the folder ") + quoted(folder), errno);
        removeTemporariesOfEndedRunsOnce(dir);
        // For a target "/data/a.txt" the mark is ".a.txt" followed by kTemporaryMark.
        // isTemporaryName looks for this leading dot and mark, so a change here must be matched
        // there.
        const QByteArray mark = '.' + native(QFileInfo(target).fileName()) + kTemporaryMark;
        const Result<std::pair<QByteArray, int>> made =
            makeOwnTemporary(dir, mark, what + QStringLiteral(": cannot write in the folder ") + quoted(folder));
        ::close(dir);
        if (!made)
            return made.error();
        // Stored before anything else can fail, so the destructor removes the file on each error
        // return below.
        m_name = native(folder) + '/' + made.value().first;
        m_fd = made.value().second;
        const int out = m_fd;
        // While it is being filled, only the owner can open the copy. makeOwnTemporary asks for
        // 0666, which could show a private source's content to others before the source's own
        // permissions are set.
        if (::fchmod(out, 0600) != 0)
            return failErrno(what + QStringLiteral(": cannot write the copy"), errno);

        Status written = writeAll(in, out, what);
        if (written.ok()) {
            // The copy keeps the source's permissions and time of last change, as a copy
            // on the office's file server does; readers that compare dates rely on it.
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            // The mask drops the file type and keeps the permission bits: 0100640 becomes 0640.
            if (::fchmod(out, st.st_mode & 07777) != 0)
                written = failErrno(what + QStringLiteral(": cannot finish the copy"), errno);
            // A copy that takes the place of a file is shared as that file was.
            if (written.ok())
                shareInPlaceOf(out, target);
            // The times come after the last write, which would otherwise set the time of change to
            // now. The fsync comes last so that it covers content, permissions and times.
            if (written.ok() && (::futimens(out, times) != 0 || ::fsync(out) != 0))
                written = failErrno(what + QStringLiteral(": cannot finish the copy"), errno);
        }
        return written;
    }

public:
    // Copies from the current position of in to its end, and is static because copyUnnamed uses it
    // without a temporary name. On failure, out keeps what was written so far; the callers throw
    // it away.
    static Status writeAll(int in, int out, const QString &what)
    {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(in, buffer, sizeof buffer);
            if (got == 0)
                return {};
            if (got < 0) {
                // A signal broke off the call before any byte was read; the read is simply
                // repeated.
                if (errno == EINTR)
                    continue;
                return failErrno(what + QStringLiteral(": cannot read the source"), errno);
            }
            ssize_t done = 0;
            // A write may take less than it was given. If 65536 bytes were read and 40000 written,
            // the next turn writes the remaining 25536 from offset 40000.
            while (done < got) {
                const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
                if (put < 0) {
                    if (errno == EINTR)
                        continue;
                    return failErrno(what + QStringLiteral(": cannot write the copy"), errno);
                }
                done += put;
            }
        }
    }

private:
    // Empty when there is no file to remove, which is what the destructor tests.
    QByteArray m_name;
    int m_fd = -1; // the copy, open and locked until it is put in place or removed
};

// Copies source to target through a file without a name in the target's folder, which takes the
// target name only once it is written whole and synced: a process killed on the way leaves no
// temporary file behind. Nothing when the file system cannot make such a file (the caller then
// copies through a named temporary file); otherwise the outcome, AlreadyExists when the target
// name is taken.
std::optional<Status> copyUnnamed(const QString &source, const QString &target, const QString &what)
{
    const QByteArray folder = native(folderOf(target));
    const int out = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Any failure counts as "cannot be done this way", even a folder that refuses writing. The
    // caller's named copy then meets the same obstacle and reports it.
    if (out < 0)
        return std::nullopt;
    const int in = ::open(native(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        // Kept because close may change errno.
        const int err = errno;
        ::close(out);
        return failErrno(what + QStringLiteral(": cannot read ") + quoted(source), err);
    }
    Status written = TempCopy::writeAll(in, out, what);
    struct stat st;
    if (written.ok() && ::fstat(in, &st) != 0)
        written = failErrno(what + QStringLiteral(": cannot read the source"), errno);
    ::close(in);
    if (written.ok()) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        if (::fchmod(out, st.st_mode & 07777) != 0)
            written = failErrno(what + QStringLiteral(": cannot finish the copy"), errno);
        // The target name was free when the copy began, so there is no earlier file whose sharing
        // could be taken over, as TempCopy does. The new file follows its folder.
        if (written.ok())
            shareAsNewIn(out, QFile::decodeName(folder));
        if (written.ok() && (::futimens(out, times) != 0 || ::fsync(out) != 0))
            written = failErrno(what + QStringLiteral(": cannot finish the copy"), errno);
    }
    if (!written.ok()) {
        ::close(out);
        return written;
    }
    // Until this link the content has no name, and closing the descriptor on an earlier failure
    // makes it vanish.
    const int err = linkUnnamed(out, AT_FDCWD, native(target));
    ::close(out);
    if (err == EEXIST)
        return targetTaken(target, what);
    // The file system made the unnamed file but could not name it. The copy is gone with its
    // descriptor, and the caller starts again with a named temporary file.
    if (err != 0)
        return std::nullopt;
    // The new name is on the disk before the source goes.
    if (const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    // Written out because {} would make an empty optional, which callers read as "not possible
    // here" and would copy again.
    return Status();
}

// A folder just made at path is shared as a new one in the folder above it is.
void shareNewFolder(const QString &path)
{
    QString clean = path;
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    const int fd = ::open(native(clean).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Passed over in silence: the folder is already made, and createFolder and createPath report
    // success whether or not it could be shared.
    if (fd < 0)
        return;
    shareAsNewIn(fd, folderOf(clean));
    ::close(fd);
}

QString moveWhat(const QString &source, const QString &target)
{
    return QStringLiteral("Cannot move ") + quoted(source) + QStringLiteral(" to ") + quoted(target);
}

} // namespace

// Follows links, so a dangling link gives false although nameTaken gives true for it.
bool fileExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

bool folderExists(const QString &path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

bool isReadOnly(const QString &path)
{
    struct stat st;
    // A missing file is not read-only: false here does not mean that the file exists or can be
    // written.
    if (path.isEmpty() || !statOf(path, st))
        return false;
    // Tested before access, which lets root write regardless of the permission bits. A file with
    // mode 0444 thus counts as read-only for root too.
    if ((st.st_mode & S_IWUSR) == 0)
        return true;
    // Catches what the owner's bit does not show, such as a 0644 file of another account or a file
    // system mounted read-only.
    return ::access(native(path).constData(), W_OK) != 0;
}

Result<qint64> fileSize(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return fail(FileError::NotFound, QStringLiteral("No file ") + quoted(path));
    return info.size();
}

bool sameContent(const QString &first, const QString &second, const std::function<void()> &eachBlock)
{
    constexpr qint64 kBlock = 1024 * 1024;
    QFile one(first);
    QFile two(second);
    // Different sizes settle the answer without reading. A file that cannot be opened also gives
    // false, so false means "not shown to be equal".
    if (!one.open(QIODevice::ReadOnly) || !two.open(QIODevice::ReadOnly) || one.size() != two.size())
        return false;
    for (;;) {
        const QByteArray a = one.read(kBlock);
        const QByteArray b = two.read(kBlock);
        if (a != b)
            return false;
        // An empty block comes at the end of a file but also after a read error; atEnd tells the
        // two apart.
        if (a.isEmpty())
            return one.atEnd() && two.atEnd();
        // Called after each equal block that holds data: three times for two equal files of 2.5
        // MiB, not at all for empty ones.
        if (eachBlock)
            eachBlock();
    }
}

Result<QDateTime> lastModified(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return fail(FileError::NotFound, QStringLiteral("No file ") + quoted(path));
    return info.lastModified();
}

Status copyFile(const QString &source, const QString &target, Overwrite overwrite)
{
    const QString what = QStringLiteral("Cannot copy ") + quoted(source) + QStringLiteral(" to ") + quoted(target);
    if (Status ok = checkSource(source, what); !ok)
        return ok;
    if (Status ok = checkTargetFolder(target, what); !ok)
        return ok;
    // Counts a dangling link as taken, so Overwrite::No refuses it as well.
    if (nameTaken(target)) {
        if (folderExists(target))
            return fail(FileError::NotAFile, what + QStringLiteral(": a folder of that name exists"));
        if (overwrite == Overwrite::No)
            return targetTaken(target, what);
        // A rename asks for write permission on the folder, not on the file it replaces, so
        // without this test a write-protected target would be overwritten.
        if (isReadOnly(target))
            return fail(FileError::ReadOnly, what + QStringLiteral(": the target is read-only"));
    } else if (const std::optional<Status> unnamed = copyUnnamed(source, target, what);
               unnamed && !(overwrite == Overwrite::Yes && unnamed->error().code == static_cast<int>(FileError::AlreadyExists))) {
        // A free name is taken by a copy without a name once it is whole: a process killed on the
        // way leaves nothing. A file that took the name meanwhile is replaced through the
        // temporary copy below when that is asked for.
        return *unnamed;
    }

    // Reached when an existing target is to be replaced, when the folder cannot hold an unnamed
    // file, or when the name was taken during the unnamed copy and overwriting is allowed.
    TempCopy copy;
    if (Status ok = copy.make(source, target, what); !ok)
        return ok;
    const QByteArray to = native(target);
    // A plain rename swaps the old file for the new in one step. With Overwrite::No, the
    // no-replace rename still refuses a name that was taken while the copy was being written.
    const int err = overwrite == Overwrite::Yes
        ? (::rename(copy.name().constData(), to.constData()) == 0 ? 0 : errno)
        : renamePathNoReplace(copy.name(), to);
    if (err == EEXIST)
        return targetTaken(target, what);
    if (err != 0)
        return failErrno(what, err);
    copy.release();
    return {};
}

Status moveFile(const QString &source, const QString &target)
{
    const QString what = moveWhat(source, target);
    if (Status ok = checkSource(source, what); !ok)
        return ok;
    if (Status ok = checkTargetFolder(target, what); !ok)
        return ok;
    if (nameTaken(target))
        return targetTaken(target, what);

    const int err = renamePathNoReplace(native(source), native(target));
    if (err == 0)
        return {};
    // Source and target lie on different file systems, where a rename cannot work.
    if (err == EXDEV)
        return detail::moveByCopy(source, target);
    if (err == EEXIST)
        return targetTaken(target, what);
    return failErrno(what, err);
}

Status detail::moveByCopy(const QString &source, const QString &target)
{
    const QString what = moveWhat(source, target);
    // Repeats moveFile's checks because it can be called directly, and time may have passed since
    // they were made.
    if (Status ok = checkSource(source, what); !ok)
        return ok;
    if (Status ok = checkTargetFolder(target, what); !ok)
        return ok;
    if (nameTaken(target))
        return targetTaken(target, what);

    const QByteArray to = native(target);
    const std::optional<Status> unnamed = copyUnnamed(source, target, what);
    // A failure with an outcome ends the move with the source untouched. An empty optional goes on
    // to the named temporary copy instead.
    if (unnamed && !unnamed->ok())
        return *unnamed;
    if (!unnamed) {
        TempCopy copy;
        if (Status ok = copy.make(source, target, what); !ok)
            return ok;
        const int err = renamePathNoReplace(copy.name(), to);
        if (err == EEXIST)
            return targetTaken(target, what);
        if (err != 0)
            return failErrno(what, err);
        copy.release();
    }

    // A moved file must not stay in two places: when the source cannot go, neither
    // does the move happen.
    if (::unlink(native(source).constData()) != 0) {
        // Saved first, since removing the copy may change errno and the message must tell why the
        // source could not go.
        const int unlinkErr = errno;
        ::unlink(to.constData());
        return failErrno(what + QStringLiteral(": the source cannot be deleted, so the copy was taken back"), unlinkErr);
    }
    return {};
}

Status deleteFile(const QString &path, Force force)
{
    const QString what = QStringLiteral("Cannot delete ") + quoted(path);
    if (path.isEmpty())
        return noPath(QStringLiteral("Cannot delete"));
    struct stat st;
    // Does not follow links: a link is judged and deleted itself, even a dangling one, and its
    // target stays.
    if (!statOf(path, st, false))
        return failErrno(what, errno);
    if (S_ISDIR(st.st_mode))
        return fail(FileError::NotAFile, what + QStringLiteral(": it is a folder"));
    // unlink depends on the folder's permissions, so a read-only file would go without this test.
    // Links are left out because isReadOnly would judge the file they point to.
    if (force == Force::No && !S_ISLNK(st.st_mode) && isReadOnly(path))
        return fail(FileError::ReadOnly, what + QStringLiteral(": the file is read-only"));
    if (::unlink(native(path).constData()) != 0)
        return failErrno(what, errno);
    return {};
}

Status createFolder(const QString &path)
{
    const QString what = QStringLiteral("Cannot create the folder ") + quoted(path);
    if (path.isEmpty())
        return noPath(QStringLiteral("Cannot create a folder"));
    // Tries first and reads the reason from errno afterwards, which leaves no gap between a look
    // and the making. The umask reduces 0777.
    if (::mkdir(native(path).constData(), 0777) == 0) {
        shareNewFolder(path);
        return {};
    }
    const int err = errno;
    if (err == EEXIST)
        return fail(FileError::AlreadyExists,
                    what + (folderExists(path) ? QStringLiteral(": it already exists") : QStringLiteral(": a file of that name exists")));
    // One level is made per call; createPath makes the missing ones above it too.
    if (err == ENOENT)
        return fail(FileError::ParentMissing, what + QStringLiteral(": the folder above it does not exist"));
    if (err == ENOTDIR)
        return fail(FileError::NotAFolder, what + QStringLiteral(": a file stands in its path"));
    return failErrno(what, err);
}

Status createPath(const QString &path)
{
    const QString what = QStringLiteral("Cannot create the folder ") + quoted(path);
    if (path.isEmpty())
        return noPath(QStringLiteral("Cannot create a folder"));
    // Made absolute and freed of "..", "." and doubled slashes, so each piece between slashes is a
    // real level.
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // Starts behind the root's slash. "/data/in/new" gives the levels "/data", "/data/in" and
    // "/data/in/new"; the last has no slash after it and ends the loop.
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        const QString level = slash < 0 ? clean : clean.left(slash);
        if (::mkdir(native(level).constData(), 0777) != 0) {
            const int err = errno;
            // A level that is already there is no failure, whether it is old or another program
            // made it just now. A path that exists in full therefore succeeds.
            if (err != EEXIST)
                return failErrno(what + QStringLiteral(" (at ") + quoted(level) + QLatin1Char(')'), err);
            if (!folderExists(level))
                return fail(FileError::NotAFolder, what + QStringLiteral(": ") + quoted(level) + QStringLiteral(" is a file"));
        } else {
            // Only levels made here are shared; existing folders keep the access they have.
            shareNewFolder(level);
        }
        if (slash < 0)
            return {};
        from = slash + 1;
    }
}

Status removeFolder(const QString &path, Force force)
{
    const QString what = QStringLiteral("Cannot delete the folder ") + quoted(path);
    if (path.isEmpty())
        return noPath(QStringLiteral("Cannot delete a folder"));
    struct stat st;
    if (!statOf(path, st, false))
        return failErrno(what, errno);
    // Links were not followed, so a link to a folder is refused here and the folder behind it is
    // left alone.
    if (!S_ISDIR(st.st_mode))
        return fail(FileError::NotAFolder, what + QStringLiteral(": it is not a folder"));
    // Goes through the whole tree before anything is deleted, so a refusal over one read-only file
    // leaves the folder complete.
    if (force == Force::No) {
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (!it.fileInfo().isSymLink() && isReadOnly(file))
                return fail(FileError::ReadOnly, what + QStringLiteral(": ") + quoted(file) + QStringLiteral(" is read-only"));
        }
    }
    // Goes on past what it cannot delete, so after this error part of the content may be gone.
    if (!QDir(path).removeRecursively())
        return fail(FileError::Failed, what + QStringLiteral(": not everything in it could be deleted"));
    return {};
}

bool isTemporaryName(const QByteArray &name) { return name.startsWith('.') && name.contains(kTemporaryMark); }

// Host, process number and counter together keep names apart between machines on a shared folder,
// processes and threads. On host desk1 in process 4711 the first two names end in "desk1-4711-1"
// and "desk1-4711-2".
QByteArray ownTemporaryName(const QByteArray &mark)
{
    static const QByteArray host = [] {
        char text[256] = {};
        // One byte stays unused and zero, because gethostname may leave a cut-off name without an
        // end mark.
        if (::gethostname(text, sizeof text - 1) != 0 || text[0] == '\0')
            return QByteArray("localhost");
        // Nothing that could make the name mean something else.
        return QByteArray(text).replace('/', '_');
    }();
    static std::atomic<quint64> counter{0};
    return mark + host + '-' + QByteArray::number(::getpid()) + '-' + QByteArray::number(++counter);
}

// The caller owns the returned descriptor and must keep it open while the file is temporary, since
// closing it gives up the lock.
Result<std::pair<QByteArray, int>> makeOwnTemporary(int folder, const QByteArray &mark, const QString &what)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QByteArray name = ownTemporaryName(mark);
        // O_EXCL refuses an existing file, such as one left by an ended process with the same
        // number. The counter has moved on by the next attempt, so that tries a new name.
        const int fd = ::openat(folder, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return failErrno(what, errno);
        // Until it is locked, a run clearing the folder may take the new file for one left by a run
        // that ended: it is used only once locked and still at its name, and otherwise left to that
        // run (which removes it) for a file of another name.
        struct stat open {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &open) == 0 &&
            ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && open.st_dev == named.st_dev &&
            open.st_ino == named.st_ino)
            return std::make_pair(name, fd);
        ::close(fd);
    }
    return fail(FileError::Failed, what + QStringLiteral(": no free name of its own"));
}

void removeTemporariesOfEndedRuns(int folder, const std::function<bool(const QByteArray &name)> &isTemporary)
{
    // Opens the folder anew because closedir closes the descriptor it was given, and the caller's
    // must stay open.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    // Names are gathered first so that files are not deleted from a folder while it is being
    // listed.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (isTemporary(name))
            names << name;
    }
    ::closedir(dir);
    for (const QByteArray &name : names) {
        // Not waiting on a pipe, and never through a link.
        const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A file qualifies only if it is a regular one with a single name. The kernel drops a
        // flock when its process ends, however it ends, so getting the lock shows that the maker
        // is gone.
        struct stat open {};
        struct stat named {};
        // Locked here, the file is no live run's; it goes only while it is still the file of that name.
        if (::fstat(fd, &open) == 0 && S_ISREG(open.st_mode) && open.st_nlink == 1 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == open.st_dev &&
            named.st_ino == open.st_ino)
            (void)::unlinkat(folder, name.constData(), 0);
        ::close(fd);
    }
}

void removeTemporariesOfEndedRunsOnce(int folder)
{
    struct stat st {};
    if (::fstat(folder, &st) != 0)
        return;
    static std::mutex guard;
    // Keyed by device and inode, so one folder reached by two paths is cleared once per process.
    static std::set<std::pair<dev_t, ino_t>> cleared;
    {
        const std::lock_guard lock(guard);
        // The folder is noted before it is cleared and the mutex covers only the note, so other
        // threads need not wait while it is searched.
        if (!cleared.insert({st.st_dev, st.st_ino}).second)
            return;
    }
    removeTemporariesOfEndedRuns(folder, isTemporaryName);
}

void removeStaleCopies(const QString &folder, const QString &pattern)
{
    // Age decides here, not a lock: at 10:00 a file last changed at 09:00 goes and one changed at
    // 09:01 stays.
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    const QFileInfoList left = QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : left) {
        // Links are passed over, as their time would be that of the file they point to. A file
        // that cannot be deleted is left without a report.
        if (!file.isSymLink() && file.lastModified() <= hourAgo)
            ::unlink(native(file.filePath()).constData());
    }
}

// An empty optional means that the folder cannot take a file this way and that nothing was left at
// path. As write may have run by then, a caller that falls back to another way needs its content a
// second time.
std::optional<Status> writeNewFile(const QString &path, Flush flush, const std::function<QString(int fd)> &write)
{
    const QString what = QStringLiteral("Cannot write ") + quoted(path);
    if (path.isEmpty())
        return noPath(QStringLiteral("Cannot write a file"));
    const int out = ::open(native(folderOf(path)).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (out < 0)
        return std::nullopt;
    const QString failure = fillNewFile(out, flush, write);
    if (!failure.isEmpty()) {
        ::close(out);
        return fail(FileError::Failed, what + QStringLiteral(": ") + failure);
    }
    shareAsNewIn(out, folderOf(path));
    const int err = linkUnnamed(out, AT_FDCWD, native(path));
    ::close(out);
    if (err == EEXIST)
        return fail(FileError::AlreadyExists, what + QStringLiteral(": a file of that name is there already"));
    if (err != 0)
        return std::nullopt;
    return Status();
}

int openAppending(const QString &path)
{
    const QByteArray name = native(path);
    // O_EXCL tells a new file from an existing one, so sharing is set only on a file made here.
    const int made = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (made >= 0) {
        shareAsNewIn(made, folderOf(path));
        return made;
    }
    // Opened without O_CREAT, so a file deleted since the first try gives -1. The caller closes
    // the descriptor it gets.
    return errno == EEXIST ? ::open(name.constData(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
}

Status renameOver(const QString &from, const QString &to)
{
    const QByteArray source = native(from);
    // Sharing is set before the rename, so the file has the replaced one's access from the moment
    // it takes the name. If it cannot be opened, the rename goes ahead without that.
    if (const int fd = ::open(source.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        shareInPlaceOf(fd, to);
        ::close(fd);
    }
    if (::rename(source.constData(), native(to).constData()) != 0)
        return fail(FileError::Failed, qt_error_string(errno));
    return {};
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure, since repeating a write that takes nothing could go on without
        // end. Bytes written before a failure stay in the file.
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

Result<QByteArray> readWithin(int fd, qint64 most)
{
    // One byte past the bound tells a file that is too long from one that fills it exactly; the
    // size the file gives is only where to start, as a file being written grows while it is read.
    QByteArray bytes;
    char buffer[16 * 1024];
    for (;;) {
        // With a bound of 10, a file of 10 bytes leaves room for 1 more, the next read finds the
        // end and the bytes are returned. A file of 11 fills the room and gives TooLarge.
        const qint64 room = most + 1 - bytes.size();
        if (room <= 0)
            return makeError(QStringLiteral("it holds more than %1 bytes").arg(most), static_cast<int>(FileError::TooLarge));
        const ssize_t n = ::read(fd, buffer, static_cast<size_t>(std::min<qint64>(room, sizeof buffer)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failErrno(QStringLiteral("cannot read it"), errno);
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

// Asks the kernel to begin writing the file's changed pages and does not wait for them; a length
// of 0 means up to the end of the file.
void startWriteBack(int fd)
{
    // Only a hint: where the file system cannot, the flush does it all.
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

Status flushFileSystem(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failErrno(QStringLiteral("Cannot flush the files of ") + quoted(folder), errno);
    // syncfs covers the whole file system that holds the folder, so one call after many files
    // written with Flush::Later replaces an fsync for each.
    const bool flushed = ::syncfs(fd) == 0;
    const int err = errno;
    ::close(fd);
    if (!flushed)
        return failErrno(QStringLiteral("Cannot flush the files of ") + quoted(folder), err);
    return {};
}

} // namespace zym::files
