// FolderHandle: folders opened from their base without following a link, and the *at calls made through them, turned into Status results.
#include "platform/files/FolderHandle.h"

#include "platform/files/Descriptor.h"
#include "platform/files/FileErrorText.h"
#include "platform/files/Sharing.h"

#include <QFile>

#include <atomic>
#include <utility>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zym::files {

// Opens folders below a base without following links and does file work inside them through *at
// calls on the held descriptor. A handle shares one immutable Open, which owns that descriptor and
// records the device and inode of folder and base, so stillInPlace can walk the path again and
// compare. New content is written to an unnamed or temporary file and takes its final name last. A
// rename goes through the kernel first; between file systems it becomes copy, which reads through
// openRead and writes through writeNew, followed by removeIf on the original. Failures come back
// as Status or Result values.
struct FolderHandle::Open {
    // Stays -1 until a folder has been opened; the destructor closes it only from 0 up, so an Open
    // dropped halfway through a failed opening is cleaned up as well.
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    // The base's own descriptor is not kept, so its identity is noted here for stillInPlace to
    // compare with whatever the base path leads to later.
    dev_t baseDevice = 0;
    ino_t baseInode = 0;
    QStringList below; // the folders from the base down to this one

    Open() = default;
    // A copy would close the same descriptor number a second time, perhaps after the system had
    // given it to another file. Sharing goes through the shared_ptr instead.
    Open(const Open &) = delete;
    Open &operator=(const Open &) = delete;
    ~Open()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

using detail::fail;
using detail::failErrno;
using detail::fillNewFile;
using detail::linkUnnamed;
using detail::native;
using detail::quoted;
using detail::renameNoReplace;

// One name of a folder: no separator, not "." or "..", not empty.
bool plainName(const QString &name)
{
    // O_NOFOLLOW guards only the last part of a path. A name such as "a/b" could pass through a
    // link at a, and ".." would leave the folder, so every name has to be a single part before it
    // reaches an *at call.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") && name != QLatin1String("..");
}

// what gives the text of the failure; it is built only when there is one.
template <typename What>
Status checkName(const QString &name, const What &what)
{
    if (plainName(name))
        return {};
    return fail(FileError::NotFound, what() + QStringLiteral(": ") + quoted(name) + QStringLiteral(" is not the name of one file"));
}

// The parts of a full path; nothing when it is not one or holds "." or "..".
std::optional<QStringList> partsOf(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Empty parts are dropped, so "/srv//docs/" and "/srv/docs" both give srv, docs, and "/" gives
    // an empty list, which is a valid path and not a failure.
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
    }
    return parts;
}

QString joined(const QStringList &parts)
{
    // The result ends with one slash, so a name can be appended directly: srv, docs gives
    // "/srv/docs/", and an empty list gives "/" rather than "//".
    return QLatin1Char('/') + parts.join(QLatin1Char('/')) + (parts.isEmpty() ? QString() : QStringLiteral("/"));
}

// Where the kernel offers it, the whole way below the base is opened in one call that refuses any
// link and any step out of the base; the walk below, one folder at a time, stands in where it
// does not, and names the step that failed.
std::atomic<bool> g_noOpenBeneath{false};

int openBeneath(int base, const QByteArray &relative)
{
    // Once the call is known to be missing, or was switched off, this answers as a kernel without
    // it would, and walk goes on to its step by step way.
    if (g_noOpenBeneath.load(std::memory_order_relaxed)) {
        errno = ENOSYS;
        return -1;
    }
    // The structure is zeroed because openat2 refuses a mode other than 0 when no file is to be
    // created.
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, base, relative.constData(), &how, sizeof how);
    // ENOSYS comes from a kernel without the call, EPERM may come from a system call filter that
    // blocks it. Either is remembered for the whole process. Other errors concern this one path
    // and leave the flag alone. Relaxed order is enough, as no other data depends on the flag; a
    // thread that sees it late merely tries once more.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM))
        g_noOpenBeneath.store(true, std::memory_order_relaxed);
    return static_cast<int>(fd);
}

// Opens the folder name inside the open folder at, without following a link; made first when
// missing and make says so. shownAs names it in the errors.
Result<int> openStep(int at, const QString &name, FolderHandle::Make make, const QString &shownAs)
{
    const QByteArray bytes = native(name);
    bool made = false;
    // The first pass may find nothing and make the folder; the second opens what then stands
    // there. It is opened by the same guarded call even after our own mkdirat, because another
    // process may have put a link or a file at the name in between.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::openat(at, bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            // Only a folder made by this call is given the sharing of a new one. One that was
            // there before, or that another process made first, keeps what it has.
            if (made)
                shareAsNew(fd, at);
            return fd;
        }
        // The error of the open is saved before fstatat can overwrite errno. The look that follows
        // is needed to tell a link from a plain file, since the open can fail with ENOTDIR for
        // both.
        const int err = errno;
        struct stat st {};
        const bool there = ::fstatat(at, bytes.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (there && S_ISLNK(st.st_mode))
            return fail(FileError::Link, QStringLiteral("%1 is a link, which is not followed").arg(quoted(shownAs)));
        if (there && !S_ISDIR(st.st_mode))
            return fail(FileError::NotAFolder, QStringLiteral("%1 is not a folder").arg(quoted(shownAs)));
        // Making a folder is tried only for a missing name, only when asked for, and only once. A
        // name that is still missing on the second pass is reported as an error instead of being
        // made again.
        if (err != ENOENT || make == FolderHandle::Make::No || attempt > 0)
            return failErrno(QStringLiteral("Cannot open the folder %1").arg(quoted(shownAs)), err);
        made = ::mkdirat(at, bytes.constData(), 0777) == 0;
        // EEXIST means another process made the name between the open and the mkdirat. That is no
        // failure here: made stays false and the next pass opens whatever is there.
        if (!made && errno != EEXIST)
            return failErrno(QStringLiteral("Cannot make the folder %1").arg(quoted(shownAs)), errno);
    }
    return fail(FileError::Failed, QStringLiteral("Cannot open the folder %1").arg(quoted(shownAs)));
}

// Opens the folders below the open base one by one (in one call where it can and nothing is to be
// made); the folder reached, open.
Result<int> walk(int base, const QString &basePath, const QStringList &below, FolderHandle::Make make)
{
    // The base itself is wanted. The caller closes its own base descriptor, so the result has to
    // be a separate one, and F_DUPFD_CLOEXEC keeps it from being inherited by programs that are
    // started.
    if (below.isEmpty()) {
        const int fd = ::fcntl(base, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            return failErrno(QStringLiteral("Cannot open the folder %1").arg(quoted(basePath)), errno);
        return fd;
    }
    // This is tried with Make::Yes too: when the whole way exists already, nothing has to be made.
    // On any failure, a missing folder included, the loop below starts again from the base and
    // either makes what is missing or finds the step to name in the error.
    const int whole = openBeneath(base, native(below.join(QLatin1Char('/'))));
    if (whole >= 0)
        return whole;
    // The walk starts from a duplicate because current is replaced at each step, and the base
    // descriptor still belongs to the caller.
    Descriptor current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (current.get() < 0)
        return failErrno(QStringLiteral("Cannot open the folder %1").arg(quoted(basePath)), errno);
    QString shown = basePath;
    for (const QString &name : below) {
        shown += name + QLatin1Char('/');
        // Each step opens a single name relative to the folder just opened, so a change higher up
        // the path cannot divert the steps that remain. The chopped slash gives the error
        // "/srv/docs/a" rather than "/srv/docs/a/".
        ZYM_TRY_ASSIGN(const int next, openStep(current.get(), name, make, shown.chopped(1)));
        current.reset(next);
    }
    return current.release();
}

bool identity(int fd, dev_t &device, ino_t &inode)
{
    // Device and inode together tell one file from another, whatever its path. On failure the two
    // outputs are left as they were and errno holds the reason.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    device = st.st_dev;
    inode = st.st_ino;
    return true;
}

// Makes a file under a name of the run's own in the folder (an own temporary file, locked while it
// is open); its name and the open file. The temporary files of runs that ended go first, once for
// the life of the process.
Result<std::pair<QByteArray, int>> makePrivate(int folder, const QString &what)
{
    removeTemporariesOfEndedRunsOnce(folder);
    return makeOwnTemporary(folder, kTemporaryMark, what);
}

// Copies the whole of in (from its start) to out; an error text, empty when all went well.
QString copyBytes(int in, int out)
{
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        // pread takes its own offset, so the copy starts at byte 0 even when in has just been
        // written and its file position stands at the end. An interrupted read is repeated at the
        // same offset.
        const ssize_t got = ::pread(in, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return qt_error_string(errno);
        if (got == 0)
            return {};
        // The byte array only points into buffer and holds just the bytes read, so a short read of
        // 100 bytes writes 100 and moves the offset by 100.
        if (!writeAll(out, QByteArray::fromRawData(buffer, got)))
            return qt_error_string(errno);
        offset += got;
    }
}

FolderHandle::Entry entryOf(const struct stat &st)
{
    FolderHandle::Entry entry;
    // Link can come out only when the stat was taken without following the name, as look does; a
    // stat that follows links would describe the target.
    entry.kind = S_ISREG(st.st_mode)   ? FolderHandle::Entry::Kind::File
                 : S_ISDIR(st.st_mode) ? FolderHandle::Entry::Kind::Folder
                 : S_ISLNK(st.st_mode) ? FolderHandle::Entry::Kind::Link
                                       : FolderHandle::Entry::Kind::Other;
    entry.size = st.st_size;
    // Kept in UTC, which compares as any other time does and needs no look at the time zone.
    entry.modified =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, Qt::UTC);
    // Seconds and nanoseconds were joined to milliseconds above, the rest cut off: 2 s and
    // 345678901 ns give 2345. The link count is what tells whether a file has a second name.
    entry.links = st.st_nlink;
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    return entry;
}

} // namespace

FolderHandle::FolderHandle(std::shared_ptr<const Open> folder, QString base, QString path)
    : m_folder(std::move(folder)), m_base(std::move(base)), m_path(std::move(path))
{
}

// With no folder open the -1 makes an *at call on a relative name fail with EBADF. It is not
// AT_FDCWD, so such a call does not fall back to the working directory.
int FolderHandle::fd() const { return m_folder ? m_folder->fd : -1; }

dev_t FolderHandle::device() const { return m_folder ? m_folder->device : 0; }

// The flag has the opposite sense, hence the negation. It holds for the whole process. Switching
// on also clears what an earlier ENOSYS or EPERM left, so the call is tried again and the flag set
// anew if the kernel still refuses.
void FolderHandle::setOneCallOpening(bool on) { g_noOpenBeneath.store(!on, std::memory_order_relaxed); }

Result<FolderHandle> FolderHandle::open(const QString &base, const QString &folder, Make make)
{
    const std::optional<QStringList> baseParts = partsOf(base);
    const std::optional<QStringList> folderParts = partsOf(folder);
    if (!baseParts || !folderParts)
        return fail(FileError::Outside, QStringLiteral("Cannot open the folder %1 from %2: both must be full paths without "
                                                       "\".\" or \"..\"")
                                            .arg(quoted(folder), quoted(base)));
    // Whole parts are compared, not text: for the base "/srv/docs" the folder "/srv/docs2/a"
    // starts with srv, docs2 and is refused, though its text begins the same. A folder with fewer
    // parts than the base fails the comparison too.
    if (folderParts->mid(0, baseParts->size()) != *baseParts)
        return fail(FileError::Outside,
                    QStringLiteral("The folder %1 does not lie in %2").arg(quoted(folder), quoted(base)));
    const QString basePath = joined(*baseParts);
    // O_NOFOLLOW is left out on purpose here: links are allowed in the base's own path and refused
    // only below it.
    Descriptor baseFd(::open(native(basePath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (baseFd.get() < 0)
        return failErrno(QStringLiteral("Cannot open the folder %1").arg(quoted(basePath)), errno);
    auto opened = std::make_shared<Open>();
    // What remains after the base's parts: base "/srv/docs" and folder "/srv/docs/a/b" give a, b.
    // stillInPlace walks this same list again.
    opened->below = folderParts->mid(baseParts->size());
    if (!identity(baseFd.get(), opened->baseDevice, opened->baseInode))
        return failErrno(QStringLiteral("Cannot open the folder %1").arg(quoted(basePath)), errno);
    // The descriptor goes straight into the Open, whose destructor closes it should the identity
    // check after it fail.
    ZYM_TRY_ASSIGN(opened->fd, walk(baseFd.get(), basePath, opened->below, make));
    if (!identity(opened->fd, opened->device, opened->inode))
        return failErrno(QStringLiteral("Cannot open the folder %1").arg(quoted(folder)), errno);
    return FolderHandle(std::move(opened), basePath, joined(*folderParts));
}

Result<FolderHandle> FolderHandle::folder(const QString &name, Make make) const
{
    // The handle must have a folder open, since m_folder is read directly below. The name is
    // checked first, so the new list of folders gains exactly one plain part.
    ZYM_TRY(checkName(name, [&] { return QStringLiteral("Cannot open a folder in %1").arg(quoted(m_path)); }));
    auto opened = std::make_shared<Open>();
    opened->below = m_folder->below;
    opened->below << name;
    opened->baseDevice = m_folder->baseDevice;
    opened->baseInode = m_folder->baseInode;
    // A single step from the open folder is enough; the base is not opened again. Its identity was
    // carried over above, so the new handle can still be checked all the way from the base.
    ZYM_TRY_ASSIGN(opened->fd, openStep(fd(), name, make, m_path + name));
    if (!identity(opened->fd, opened->device, opened->inode))
        return failErrno(QStringLiteral("Cannot open the folder %1").arg(quoted(m_path + name)), errno);
    return FolderHandle(std::move(opened), m_base, m_path + name + QLatin1Char('/'));
}

Status FolderHandle::stillInPlace() const
{
    if (!m_folder)
        return fail(FileError::NotFound, QStringLiteral("No folder is open"));
    const QString moved = QStringLiteral("The folder %1 is no longer the folder that was opened there: another folder or "
                                         "a link has taken its place")
                              .arg(quoted(m_path));
    // Base and folder are reached afresh by path and compared with what was noted at opening. This
    // handle keeps its folder open, so the folder's inode cannot pass to a new one meanwhile, and
    // equal numbers mean the same folder.
    Descriptor base(::open(native(m_base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    dev_t device = 0;
    ino_t inode = 0;
    if (base.get() < 0 || !identity(base.get(), device, inode))
        return failErrno(moved, errno);
    if (device != m_folder->baseDevice || inode != m_folder->baseInode)
        return fail(FileError::Moved, moved);
    const Result<int> now = walk(base.get(), m_base, m_folder->below, Make::No);
    // The walk's own code is passed on, so a link found on the way is reported as Link and a
    // missing folder as the failed open it is; Moved is kept for a folder that opens but is a
    // different one.
    if (!now)
        return fail(static_cast<FileError>(now.error().code), moved + QStringLiteral(" (") + now.errorText() + QLatin1Char(')'));
    Descriptor reached(now.value());
    if (!identity(reached.get(), device, inode) || device != m_folder->device || inode != m_folder->inode)
        return fail(FileError::Moved, moved);
    return {};
}

Result<std::optional<FolderHandle::Entry>> FolderHandle::look(const QString &name) const
{
    ZYM_TRY(checkName(name, [&] { return QStringLiteral("Cannot look at a file in %1").arg(quoted(m_path)); }));
    struct stat st {};
    if (::fstatat(fd(), native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return std::optional<Entry>(entryOf(st));
    // A missing name is a successful answer with no entry. Callers must therefore test both: the
    // Result for a failed look, then the optional inside it for absence.
    if (errno == ENOENT)
        return std::optional<Entry>();
    return failErrno(QStringLiteral("Cannot look at %1").arg(quoted(filePath(name))), errno);
}

bool FolderHandle::isAt(const QString &name, int fd) const
{
    struct stat open {};
    const Result<std::optional<Entry>> there = look(name);
    return there && there.value() && ::fstat(fd, &open) == 0 && open.st_dev == there.value()->device &&
           open.st_ino == there.value()->inode;
}

Result<QStringList> FolderHandle::names() const
{
    // The folder is opened anew rather than duplicated, because a duplicate would share its read
    // position with the held descriptor and a second listing would start at the end. After
    // fdopendir the descriptor belongs to dir, and closedir closes it.
    const int listed = ::openat(fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listed < 0 ? nullptr : ::fdopendir(listed);
    if (!dir) {
        // Saved before close, which may change errno. The descriptor is closed by hand only here,
        // where fdopendir did not take it over.
        const int err = errno;
        if (listed >= 0)
            ::close(listed);
        return failErrno(QStringLiteral("Cannot list the folder %1").arg(quoted(m_path)), err);
    }
    // The names come in the order the file system gives them, which is not sorted.
    QStringList names;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(dir);
    return names;
}

Status FolderHandle::writeNew(const QString &name, Flush flush, const std::function<QString(int fd)> &write) const
{
    const auto what = [&] { return QStringLiteral("Cannot write %1").arg(quoted(filePath(name))); };
    ZYM_TRY(checkName(name, what));
    const QByteArray target = native(name);
    // Turns the error number from linking or renaming into a Status; 0 is success, and only a
    // taken name becomes AlreadyExists.
    const auto named = [&](int err) -> Status {
        if (err == 0)
            return {};
        if (err == EEXIST)
            return fail(FileError::AlreadyExists, what() + QStringLiteral(": a file of that name is there already"));
        return failErrno(what(), err);
    };
    // O_TMPFILE makes a file with no name in this folder's file system. If the run stops before it
    // is linked, nothing stays behind. A file system that cannot do this gives a negative
    // descriptor, and the named temporary file below is used.
    Descriptor unnamed(::openat(fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
    if (unnamed.get() >= 0) {
        if (const QString failure = fillNewFile(unnamed.get(), flush, write); !failure.isEmpty())
            return fail(FileError::Failed, what() + QStringLiteral(": ") + failure);
        // Sharing is set before the file gets its name, so others never find it at the target with
        // rights that are still to change.
        shareAsNew(unnamed.get(), fd());
        const int err = linkUnnamed(unnamed.get(), fd(), target);
        if (err == 0 || err == EEXIST)
            return named(err);
        // The system cannot name such a file here (no /proc): what was written goes to a file of
        // the run's own name, renamed as below.
    }
    ZYM_TRY_ASSIGN(const auto made, makePrivate(fd(), what()));
    Descriptor out(made.second);
    // When the unnamed file was filled but could not be linked, its bytes are copied, so the
    // caller's write is not run a second time. Otherwise write fills the temporary file directly.
    const QString failure = unnamed.get() >= 0 ? copyBytes(unnamed.get(), out.get()) : fillNewFile(out.get(), flush, write);
    if (failure.isEmpty())
        shareAsNew(out.get(), fd());
    // fillNewFile was given flush and deals with it for a file it filled itself; only the copied
    // bytes still need their own fsync, and only when the caller did not choose Flush::Later.
    const bool synced = failure.isEmpty() && (unnamed.get() < 0 || flush == Flush::Later || ::fsync(out.get()) == 0);
    // The -1 stands for "not tried": it makes the temporary name go in the next step, and it does
    // not reach named, since a failed fill or sync returns before that.
    const int err = failure.isEmpty() && synced ? renameNoReplace(fd(), made.first, fd(), target) : -1;
    if (err != 0)
        ::unlinkat(fd(), made.first.constData(), 0);
    if (!failure.isEmpty())
        return fail(FileError::Failed, what() + QStringLiteral(": ") + failure);
    if (!synced)
        return failErrno(what(), errno);
    return named(err);
}

Result<int> FolderHandle::replaceWithNew(const QString &name, const std::function<QString(int fd)> &write) const
{
    const auto what = [&] { return QStringLiteral("Cannot write %1").arg(quoted(filePath(name))); };
    ZYM_TRY(checkName(name, what));
    ZYM_TRY_ASSIGN(const std::optional<Entry> there, look(name));
    // Links and files with several names are let through here: the rename further down replaces
    // only the directory entry, and the file or target behind it is left as it was.
    if (there && there->kind == Entry::Kind::Folder)
        return fail(FileError::NotAFile, what() + QStringLiteral(": a folder has that name"));
    ZYM_TRY_ASSIGN(const auto made, makePrivate(fd(), what()));
    Descriptor out(made.second);
    QString failure = write(out.get());
    // Done before the rename, while the old file still stands at the name and its group and mode
    // can be read.
    if (failure.isEmpty())
        shareInPlaceOf(out.get(), fd(), native(name));
    if (failure.isEmpty() && ::renameat(fd(), made.first.constData(), fd(), native(name).constData()) != 0)
        failure = qt_error_string(errno);
    // The failure text was built before this point, so unlinkat cannot change the reason reported.
    // After a successful rename the temporary name is gone and there is nothing to remove.
    if (!failure.isEmpty()) {
        ::unlinkat(fd(), made.first.constData(), 0);
        return fail(FileError::Failed, what() + QStringLiteral(": ") + failure);
    }
    // A rename moves the name and not the open file, so this descriptor now refers to the file
    // standing at name.
    return out.release();
}

Result<int> FolderHandle::openRead(const QString &name) const
{
    const auto what = [&] { return QStringLiteral("Cannot read %1").arg(quoted(filePath(name))); };
    ZYM_TRY(checkName(name, what));
    // Not waiting on a pipe put in the file's place.
    Descriptor in(::openat(fd(), native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // With O_NOFOLLOW the kernel answers ELOOP when the last part is a link, which gives the
    // refusal its own code.
    if (in.get() < 0 && errno == ELOOP)
        return fail(FileError::Link, what() + QStringLiteral(": it is a link"));
    if (in.get() < 0)
        return failErrno(what(), errno);
    struct stat st {};
    if (::fstat(in.get(), &st) != 0)
        return failErrno(what(), errno);
    // The type is asked of the open descriptor, not of the name, so it holds for the very file
    // handed back. Folders and pipes can be opened for reading and are turned away here.
    if (!S_ISREG(st.st_mode))
        return fail(FileError::NotAFile, what() + QStringLiteral(": it is not a file"));
    return in.release();
}

Result<int> FolderHandle::openOwn(const QString &name) const
{
    const auto what = [&] { return QStringLiteral("Cannot open %1").arg(quoted(filePath(name))); };
    ZYM_TRY(checkName(name, what));
    // Without O_EXCL an existing file is opened, and without O_TRUNC its content is kept, so
    // nothing has been altered when one of the checks below refuses it.
    Descriptor file(::openat(fd(), native(name).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
    if (file.get() < 0 && errno == ELOOP)
        return fail(FileError::NotOwn, what() + QStringLiteral(": it is a link"));
    if (file.get() < 0 && errno == EISDIR)
        return fail(FileError::NotAFile, what() + QStringLiteral(": it is a folder"));
    if (file.get() < 0)
        return failErrno(what(), errno);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return failErrno(what(), errno);
    if (!S_ISREG(st.st_mode))
        return fail(FileError::NotOwn, what() + QStringLiteral(": it is not a file"));
    // A count of 2 means the same inode also has a name elsewhere, and writing here would change
    // that file. A count of 0 means the name was removed after the open, and the file could no
    // longer be found under it.
    if (st.st_nlink != 1)
        return fail(FileError::NotOwn, what() + QStringLiteral(": the file has another name too"));
    return file.release();
}

Status FolderHandle::rename(const QString &from, const FolderHandle &to, const QString &toName, Replace replace) const
{
    const auto what = [&] { return QStringLiteral("Cannot move %1 to %2").arg(quoted(filePath(from)), quoted(to.filePath(toName))); };
    ZYM_TRY(checkName(from, what));
    ZYM_TRY(checkName(toName, what));
    ZYM_TRY_ASSIGN(const std::optional<Entry> source, look(from));
    if (!source)
        return fail(FileError::NotFound, what() + QStringLiteral(": it is not there"));
    if (source->kind == Entry::Kind::Link)
        return fail(FileError::Link, what() + QStringLiteral(": it is a link"));
    if (source->kind != Entry::Kind::File)
        return fail(FileError::NotAFile, what() + QStringLiteral(": it is not a file"));
    const QByteArray fromName = native(from);
    const QByteArray target = native(toName);
    if (replace == Replace::Yes) {
        // The file takes the place of another: it is shared as that one was.
        const Descriptor moving(::openat(fd(), fromName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (moving.get() >= 0)
            shareInPlaceOf(moving.get(), to.fd(), target);
    }
    // Both ways yield 0 or an error number. The no-replace form leaves the check for a taken name
    // to the rename itself, so no gap opens between looking and moving.
    const int err = replace == Replace::No ? renameNoReplace(fd(), fromName, to.fd(), target)
                    : ::renameat(fd(), fromName.constData(), to.fd(), target.constData()) == 0 ? 0
                                                                                                : errno;
    if (err == 0)
        return {};
    if (err == EEXIST || (err == ENOTEMPTY && replace == Replace::No))
        return fail(FileError::AlreadyExists, what() + QStringLiteral(": ") + quoted(to.filePath(toName)) +
                                                  QStringLiteral(" already exists"));
    if (err != EXDEV)
        return failErrno(what(), err);
    // Between file systems: a copy, and the original goes. The original and the copy are held open
    // from the copy on, so that no other file takes their inodes: whatever is removed afterwards is
    // removed only while its name still leads to the very file copied, or made. A name to replace is
    // given up only once the copy stands beside it.
    Descriptor original;
    Descriptor made;
    // Runs inside copy, just before the copy gets its name. The two descriptors passed in belong
    // to copy and writeNew and are closed there, so duplicates are kept for the comparisons made
    // afterwards.
    const auto hold = [&original, &made](int in, int out) -> QString {
        original.reset(::fcntl(in, F_DUPFD_CLOEXEC, 0));
        made.reset(::fcntl(out, F_DUPFD_CLOEXEC, 0));
        return original.get() < 0 || made.get() < 0 ? qt_error_string(errno) : QString();
    };
    // Builds the proof that removeIf asks for: the file opened at the name has the device and
    // inode of the held one. It refers to the held descriptor, which must outlive it.
    const auto sameAs = [](const Descriptor &held) {
        return [&held](int fd) {
            struct stat a {};
            struct stat b {};
            return ::fstat(fd, &a) == 0 && ::fstat(held.get(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        };
    };
    if (replace == Replace::No) {
        ZYM_TRY(copy(from, to, toName, hold));
    } else {
        // Only the unused name is wanted. The file made with it is closed and removed at once,
        // because copy writes through writeNew, which refuses a name that is taken.
        ZYM_TRY_ASSIGN(const auto staged, makePrivate(to.fd(), what()));
        ::close(staged.second);
        ::unlinkat(to.fd(), staged.first.constData(), 0);
        ZYM_TRY(copy(from, to, QFile::decodeName(staged.first), hold));
        shareInPlaceOf(made.get(), to.fd(), target);
        if (::renameat(to.fd(), staged.first.constData(), to.fd(), target.constData()) != 0) {
            // Kept because removing the staged copy makes further system calls that may overwrite
            // errno.
            const int renameErr = errno;
            (void)to.removeIf(QFile::decodeName(staged.first), sameAs(made));
            return failErrno(what(), renameErr);
        }
    }
    // A file put in the original's place since it was copied, or the original gone meanwhile,
    // leaves the copy as the file moved: the file at the name now is another's, and stays.
    const Status removed = removeIf(from, sameAs(original));
    // These codes mean that the name no longer leads to the file copied, so there is nothing of
    // ours left to remove. Any other failure, such as a missing right to delete, leaves the
    // original standing, and the copy is removed if its name still leads to it.
    if (removed || removed.error().code == static_cast<int>(FileError::NotFound) ||
        removed.error().code == static_cast<int>(FileError::NotOwn) || removed.error().code == static_cast<int>(FileError::Link) ||
        removed.error().code == static_cast<int>(FileError::NotAFile))
        return {};
    (void)to.removeIf(toName, sameAs(made));
    return fail(static_cast<FileError>(removed.error().code),
                what() + QStringLiteral(": the original cannot be removed, so the copy was taken back: ") + removed.errorText());
}

Status FolderHandle::copy(const QString &from, const FolderHandle &to, const QString &toName,
                          const std::function<QString(int original, int copy)> &beforeNamed) const
{
    const auto what = [&] { return QStringLiteral("Cannot copy %1 to %2").arg(quoted(filePath(from)), quoted(to.filePath(toName))); };
    ZYM_TRY_ASSIGN(const int opened, openRead(from));
    Descriptor in(opened);
    struct stat st {};
    // Taken before the first read, so the access time kept for the copy is the one from before
    // copying.
    if (::fstat(in.get(), &st) != 0)
        return failErrno(what(), errno);
    const Status written = to.writeNew(toName, Flush::Now, [&](int out) {
        if (const QString failure = copyBytes(in.get(), out); !failure.isEmpty())
            return failure;
        // The copy keeps the original's permissions and time of change, as a copy on the office's
        // file server does; readers that compare dates rely on it.
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        // Mode and times are set after the bytes, since writing would move the time of change
        // again. The mask drops the file type: 0100640 becomes 0640. The times array has access
        // first, then change, as futimens expects.
        if (::fchmod(out, st.st_mode & 07777) != 0 || ::futimens(out, times) != 0)
            return qt_error_string(errno);
        return beforeNamed ? beforeNamed(in.get(), out) : QString();
    });
    // The error is worded again because writeNew speaks of writing one file, while here the user
    // needs to see both names.
    if (!written)
        return written.error().code == static_cast<int>(FileError::AlreadyExists)
                   ? fail(FileError::AlreadyExists, what() + QStringLiteral(": ") + quoted(to.filePath(toName)) +
                                                        QStringLiteral(" already exists"))
                   : written;
    // The new name is on the disk before the original goes.
    return to.sync();
}

Status FolderHandle::remove(const QString &name) const
{
    const auto what = [&] { return QStringLiteral("Cannot delete %1").arg(quoted(filePath(name))); };
    ZYM_TRY(checkName(name, what));
    // Looking first separates a missing name and a folder from other failures. A link is not
    // followed, by the look or by unlinkat, so the link itself goes and its target stays.
    ZYM_TRY_ASSIGN(const std::optional<Entry> there, look(name));
    if (!there)
        return fail(FileError::NotFound, what() + QStringLiteral(": it is not there"));
    if (there->kind == Entry::Kind::Folder)
        return fail(FileError::NotAFile, what() + QStringLiteral(": it is a folder"));
    if (::unlinkat(fd(), native(name).constData(), 0) != 0)
        return failErrno(what(), errno);
    return {};
}

Status FolderHandle::removeIf(const QString &name, const std::function<bool(int fd)> &proven) const
{
    const auto what = [&] { return QStringLiteral("Cannot delete %1").arg(quoted(filePath(name))); };
    ZYM_TRY_ASSIGN(const int opened, openRead(name));
    // Held open until the function returns, so the inode cannot be given to a new file, and equal
    // numbers in the second look do mean the same file.
    Descriptor file(opened);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return failErrno(what(), errno);
    if (!proven(file.get()))
        return fail(FileError::NotOwn, what() + QStringLiteral(": it is not the file it was taken for"));
    // The name must still be that very file's as it goes.
    ZYM_TRY_ASSIGN(const std::optional<Entry> there, look(name));
    if (!there || there->device != st.st_dev || there->inode != st.st_ino)
        return fail(FileError::NotOwn, what() + QStringLiteral(": another file took its name meanwhile"));
    if (::unlinkat(fd(), native(name).constData(), 0) != 0)
        return failErrno(what(), errno);
    return {};
}

void FolderHandle::removeTemporariesOfEndedRuns() const
{
    // A handle with no folder open has nothing to tidy, so the call does nothing.
    if (m_folder)
        files::removeTemporariesOfEndedRuns(fd(), isTemporaryName);
}

Status FolderHandle::flushFileSystem() const
{
    // syncfs acts on the whole file system that holds the folder, so it also waits for data
    // written elsewhere on it.
    if (::syncfs(fd()) != 0)
        return failErrno(QStringLiteral("Cannot flush the files of %1").arg(quoted(m_path)), errno);
    return {};
}

Status FolderHandle::sync() const
{
    // fsync on a folder stores its entries, not the content of the files in it; writeNew with
    // Flush::Now sees to the content.
    if (::fsync(fd()) != 0)
        return failErrno(QStringLiteral("Cannot put the folder %1 on the disk").arg(quoted(m_path)), errno);
    return {};
}

} // namespace zym::files
