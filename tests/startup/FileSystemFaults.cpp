// zym_test_fsfaults: a library that tests preload into the real launcher to give it a file system with faults.
//
// $ZYM_TEST_NO_HARD_LINKS_IN names a folder (with its trailing "/") in which no link can be made,
// as on a FAT file system: link(), linkat(), symlink() and symlinkat() to a new name below it fail
// with EPERM.
// $ZYM_TEST_KILL_AFTER_RENAME_INTO names a folder (the same way): the process is killed outright
// right after its first rename() of a file into that folder itself, so that a test can stop a
// program between two renames without a clock; $ZYM_TEST_KILL_AFTER_RENAMES (a number, 1 when not
// set) makes it the rename of that number instead. All are read once at load and taken out of the
// environment, so that programs the launcher starts run on a plain file system.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// Plain buffers: the library's settings are read before any C++ object of it could be made.
char noLinksIn[4096];
char killAfterRenameInto[4096];
char killAfterRenamesText[4096];
long killAfterRenames = 1;
long renamesInto = 0;

void takeVariable(const char *name, char (&into)[4096])
{
    const char *value = std::getenv(name);
    if (value && std::strlen(value) < sizeof into)
        std::strcpy(into, value);
    ::unsetenv(name);
}

__attribute__((constructor)) void readFaults()
{
    takeVariable("ZYM_TEST_NO_HARD_LINKS_IN", noLinksIn);
    takeVariable("ZYM_TEST_KILL_AFTER_RENAME_INTO", killAfterRenameInto);
    takeVariable("ZYM_TEST_KILL_AFTER_RENAMES", killAfterRenamesText);
    if (*killAfterRenamesText)
        killAfterRenames = std::strtol(killAfterRenamesText, nullptr, 10);
}

bool below(const char *path, const char *folder)
{
    return *folder && path && std::strncmp(path, folder, std::strlen(folder)) == 0;
}

template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int link(const char *existing, const char *created)
{
    if (below(created, noLinksIn)) {
        errno = EPERM;
        return -1;
    }
    static const auto real = next<int (*)(const char *, const char *)>("link");
    return real(existing, created);
}

extern "C" int linkat(int fromFolder, const char *existing, int toFolder, const char *created, int flags)
{
    if (below(created, noLinksIn)) {
        errno = EPERM;
        return -1;
    }
    static const auto real = next<int (*)(int, const char *, int, const char *, int)>("linkat");
    return real(fromFolder, existing, toFolder, created, flags);
}

extern "C" int symlink(const char *target, const char *created)
{
    if (below(created, noLinksIn)) {
        errno = EPERM;
        return -1;
    }
    static const auto real = next<int (*)(const char *, const char *)>("symlink");
    return real(target, created);
}

extern "C" int symlinkat(const char *target, int folder, const char *created)
{
    if (below(created, noLinksIn)) {
        errno = EPERM;
        return -1;
    }
    static const auto real = next<int (*)(const char *, int, const char *)>("symlinkat");
    return real(target, folder, created);
}

extern "C" int rename(const char *from, const char *to)
{
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    const int result = real(from, to);
    if (result == 0 && below(to, killAfterRenameInto) && !std::strchr(to + std::strlen(killAfterRenameInto), '/') &&
        ++renamesInto >= killAfterRenames)
        ::raise(SIGKILL);
    return result;
}
