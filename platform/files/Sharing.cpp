// Sharing: the group, mode and owner a new or replacing file takes from its folder and from the file it replaces.
#include "platform/files/Sharing.h"

#include "platform/files/Descriptor.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace zym::files {

namespace {

constexpr uid_t kKeepOwner = static_cast<uid_t>(-1);

// A folder its group may write is shared with the group; one with the sticky bit (a folder of
// everyone's, where each keeps to its own files) is not.
bool groupWritable(const struct stat &folder) { return (folder.st_mode & S_IWGRP) != 0 && (folder.st_mode & S_ISVTX) == 0; }

// Gives fd the folder's group where a new file there should have it and the system did not give it
// (a folder that is set-group-id gives its group to all it holds).
void giveFolderGroup(int fd, struct stat &own, const struct stat &folder)
{
    if (!groupWritable(folder) || own.st_gid == folder.st_gid)
        return;
    if (::fchown(fd, kKeepOwner, folder.st_gid) == 0)
        (void)::fstat(fd, &own);
}

// In a folder its group may write, what the group may read it may write.
mode_t withGroupWrite(mode_t mode, const struct stat &folder)
{
    return groupWritable(folder) && (mode & S_IRGRP) != 0 ? mode | S_IWGRP : mode;
}

void setMode(int fd, const struct stat &own, mode_t mode)
{
    // A change of owner or group may have cleared the set-id bits: the mode is set whole again.
    if ((own.st_mode & 07777) != mode || (mode & (S_ISUID | S_ISGID)) != 0)
        (void)::fchmod(fd, mode);
}

void share(int fd, const struct stat &folder, const struct stat *replaced)
{
    struct stat own {};
    if (::fstat(fd, &own) != 0)
        return;
    if (!replaced) {
        giveFolderGroup(fd, own, folder);
        setMode(fd, own, withGroupWrite(own.st_mode & 07777, folder));
        return;
    }
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? replaced->st_uid : kKeepOwner;
    bool grouped = own.st_gid == replaced->st_gid && (!root || own.st_uid == replaced->st_uid);
    if (!grouped && ::fchown(fd, owner, replaced->st_gid) == 0)
        grouped = true;
    (void)::fstat(fd, &own);
    // Another account's own group is not this one's to give: the folder's, as a new file has it.
    if (!grouped)
        giveFolderGroup(fd, own, folder);
    setMode(fd, own, withGroupWrite(replaced->st_mode & 07777, folder));
}

} // namespace

void shareAsNew(int fd, const struct stat &folder) { share(fd, folder, nullptr); }

bool sharedAsNew(const struct stat &entry, const struct stat &folder)
{
    if (!groupWritable(folder))
        return true;
    const bool grouped = (folder.st_mode & S_ISGID) != 0 || entry.st_gid == folder.st_gid;
    const mode_t mode = entry.st_mode & 07777;
    return grouped && withGroupWrite(mode, folder) == mode;
}

void shareAsNew(int fd, int folderFd)
{
    struct stat folder {};
    if (::fstat(folderFd, &folder) == 0)
        share(fd, folder, nullptr);
}

void shareAsNewIn(int fd, const QString &folderPath)
{
    struct stat folder {};
    if (::stat(QFile::encodeName(folderPath).constData(), &folder) == 0)
        share(fd, folder, nullptr);
}

void shareInPlaceOf(int fd, int folderFd, const QByteArray &name)
{
    struct stat folder {};
    if (::fstat(folderFd, &folder) != 0)
        return;
    struct stat there {};
    const bool replaces = ::fstatat(folderFd, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(there.st_mode);
    share(fd, folder, replaces ? &there : nullptr);
}

void shareInPlaceOf(int fd, const QString &path)
{
    const QFileInfo file(path);
    const Descriptor folder(::open(QFile::encodeName(file.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        shareInPlaceOf(fd, folder.get(), QFile::encodeName(file.fileName()));
}

} // namespace zym::files
