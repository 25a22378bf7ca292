// zym_test_stallingshare: a share served through FUSE that stops answering at one read, as a file server that goes away in the middle of a copy.
//
//     zym_test_stallingshare FOLDER MOUNTPOINT NAME COUNT UNTIL
//
// Shows the files of FOLDER (one level, no folders below it) at MOUNTPOINT, read-only, and answers
// every request of the file system, one at a time, as a network share's server does. The COUNT-th
// read of the file NAME (counted from 1 over all its opens) is not answered until the file UNTIL
// exists: meanwhile the server answers nothing at all (a close of any of its files waits too).
// When that read begins, the file UNTIL with ".stalled" after its name is made, so that a test
// knows the share has stopped answering. The files' times and sizes are those of FOLDER's files,
// read afresh at every look (no caching in the system), so a test changes the share by writing
// into FOLDER. Runs in the foreground until the mount point is unmounted, or a SIGTERM.
#define FUSE_USE_VERSION 31

#include <fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string g_folder;
std::string g_name;
std::string g_until;
long g_count = 1;
long g_reads = 0;

std::string backing(const char *path) { return g_folder + path; }

bool exists(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void *initialise(struct fuse_conn_info *, struct fuse_config *config)
{
    // Every look goes to the server, as the tests change the share behind it.
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->direct_io = 1;
    config->use_ino = 1;
    return nullptr;
}

int getAttributes(const char *path, struct stat *st, struct fuse_file_info *)
{
    if (::lstat(backing(path).c_str(), st) != 0)
        return -errno;
    // Read-only for everyone, as the share is mounted for the workstations.
    st->st_mode &= ~mode_t(0222);
    return 0;
}

int readFolder(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info *, enum fuse_readdir_flags)
{
    DIR *folder = ::opendir(backing(path).c_str());
    if (!folder)
        return -errno;
    while (const dirent *entry = ::readdir(folder))
        fill(buffer, entry->d_name, nullptr, 0, fuse_fill_dir_flags(0));
    ::closedir(folder);
    return 0;
}

int openFile(const char *path, struct fuse_file_info *info)
{
    if ((info->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int fd = ::open(backing(path).c_str(), O_RDONLY);
    if (fd < 0)
        return -errno;
    info->fh = uint64_t(fd);
    return 0;
}

int readFile(const char *path, char *buffer, size_t size, off_t offset, struct fuse_file_info *info)
{
    if (g_name == path + 1 && ++g_reads == g_count) {
        const std::string told = g_until + ".stalled";
        if (FILE *file = std::fopen(told.c_str(), "w"))
            std::fclose(file);
        // At most ten minutes, so that a test that fails leaves nothing hanging for ever.
        for (int waited = 0; waited < 12000 && !exists(g_until); ++waited)
            ::usleep(50000);
    }
    const ssize_t got = ::pread(int(info->fh), buffer, size, offset);
    return got < 0 ? -errno : int(got);
}

int releaseFile(const char *, struct fuse_file_info *info)
{
    ::close(int(info->fh));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s FOLDER MOUNTPOINT NAME COUNT UNTIL\n", argv[0]);
        return 2;
    }
    g_folder = argv[1];
    while (g_folder.size() > 1 && g_folder.back() == '/')
        g_folder.pop_back();
    g_name = argv[3];
    g_count = std::strtol(argv[4], nullptr, 10);
    g_until = argv[5];

    fuse_operations operations {};
    operations.init = initialise;
    operations.getattr = getAttributes;
    operations.readdir = readFolder;
    operations.open = openFile;
    operations.read = readFile;
    operations.release = releaseFile;
    // In the foreground, one request at a time.
    char foreground[] = "-f";
    char single[] = "-s";
    char *arguments[] = {argv[0], foreground, single, argv[2], nullptr};
    return fuse_main(4, arguments, &operations, nullptr);
}
