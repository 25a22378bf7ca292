// The C library's open calls, taken over by a library the tests preload into a program: each one
// tells the library's own beforeOpen and then makes the real call. Included by one source file of
// each such library, which defines beforeOpen.
#pragma once

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace preloaded {

// The call a wrapper stands in front of.
template <typename Function>
Function next(const char *name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// open() takes its mode only when it creates.
inline mode_t modeOf(int flags, va_list arguments)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// The path of the file open as fd; false when it cannot be told.
inline bool pathOfOpenFile(int fd, char (&path)[4096])
{
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    static const auto readLink = next<ssize_t (*)(const char *, char *, size_t)>("readlink");
    const ssize_t length = readLink(self, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    return true;
}

// The full path a name given to an *at call stands for; false when it cannot be told or is too long.
inline bool pathOf(int at, const char *name, char (&path)[4096])
{
    if (!name)
        return false;
    if (name[0] == '/') {
        if (std::strlen(name) >= sizeof path)
            return false;
        std::strcpy(path, name);
        return true;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", at);
    static const auto readLink = next<ssize_t (*)(const char *, char *, size_t)>("readlink");
    const ssize_t length = at == AT_FDCWD ? readLink("/proc/self/cwd", path, sizeof path - 1)
                                          : readLink(self, path, sizeof path - 1);
    if (length < 0)
        return false;
    path[length] = '\0';
    const size_t used = static_cast<size_t>(length);
    if (used + 1 + std::strlen(name) >= sizeof path)
        return false;
    path[used] = '/';
    std::strcpy(path + used + 1, name);
    return true;
}

} // namespace preloaded

// The library's own step before a file is opened: folder is the folder of an *at call, AT_FDCWD
// for a path. 0 lets the open go on; an error number refuses it with that error.
int beforeOpen(int folder, const char *name);

extern "C" int open(const char *name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = preloaded::modeOf(flags, arguments);
    va_end(arguments);
    if (const int refused = beforeOpen(AT_FDCWD, name)) {
        errno = refused;
        return -1;
    }
    static const auto real = preloaded::next<int (*)(const char *, int, ...)>("open");
    return real(name, flags, mode);
}

extern "C" int open64(const char *name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = preloaded::modeOf(flags, arguments);
    va_end(arguments);
    if (const int refused = beforeOpen(AT_FDCWD, name)) {
        errno = refused;
        return -1;
    }
    static const auto real = preloaded::next<int (*)(const char *, int, ...)>("open64");
    return real(name, flags, mode);
}

extern "C" int openat(int folder, const char *name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = preloaded::modeOf(flags, arguments);
    va_end(arguments);
    if (const int refused = beforeOpen(folder, name)) {
        errno = refused;
        return -1;
    }
    static const auto real = preloaded::next<int (*)(int, const char *, int, ...)>("openat");
    return real(folder, name, flags, mode);
}

extern "C" int openat64(int folder, const char *name, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = preloaded::modeOf(flags, arguments);
    va_end(arguments);
    if (const int refused = beforeOpen(folder, name)) {
        errno = refused;
        return -1;
    }
    static const auto real = preloaded::next<int (*)(int, const char *, int, ...)>("openat64");
    return real(folder, name, flags, mode);
}
