// zym_test_stopat: a library that tests preload into the real agent to stop it (SIGSTOP, the whole process) at a chosen step of its file work, so that a test can change the office at that very point and let it go on (SIGCONT).
//
// $ZYM_TEST_STOP_BEFORE says where, once:
//   "name-into:<folder>:<n>"  before the n-th link() or rename() that gives a file a name in
//                             <folder> (a full path without its closing "/"), through a folder
//                             handle or a path alike;
//   "rename-from:<suffix>:<n>" before the n-th rename() of a file whose name ends in <suffix>;
//   "open:<path>:<n>"         before the n-th open() of the file <path> (a full path), through a
//                             folder handle or a path alike;
//   "unlink:<prefix>:<n>"     before the n-th unlink() of a file whose full path begins with
//                             <prefix>;
//   "syncfs:<folder>:<n>"     before the n-th syncfs() on the folder <folder> (a full path without
//                             its closing "/");
//   "write:<path>:<n>"        before the n-th write() or pwrite() into the open file <path> (a full
//                             path): a file made and not yet written.
// It is read once at load and taken out of the environment, so that programs the agent starts run
// as ever. $ZYM_TEST_CLOCK_AHEAD, read the same way, sets the program's clock of the day that many
// seconds ahead (the times of files stay as the system gives them), so that a test can run the
// program as it would run that much later; $ZYM_TEST_CLOCK_AT holds it at the time given (seconds
// since 1970) for the whole run, so that a test can run the program at a moment of the day of its
// choosing however long the run takes (the program's waits go by the monotonic clock, which stays).
// $ZYM_TEST_MONOTONIC_SLOWER makes the program's monotonic clock run that many times slower than the
// system's from the program's start, so that what the program does after an age of its own (a batch
// it ends after half a second) comes that many times later, however loaded the machine is; a wait
// with a time limit waits that many times longer.
#include "tests/support/PreloadedOpen.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

char kind[32];
char what[4096];
long wanted = 0;
std::atomic<long> seen{0};
std::atomic<bool> done{false};
long aheadSeconds = 0;
long heldAt = 0; // the time the clock is held at; 0: it runs
long slower = 1; // how many times slower the monotonic clock runs
timespec slowFrom{}; // the monotonic time it runs slower from

__attribute__((constructor)) void readStop()
{
    const char *value = std::getenv("ZYM_TEST_STOP_BEFORE");
    if (value && std::strlen(value) < sizeof what) {
        const char *first = std::strchr(value, ':');
        const char *last = std::strrchr(value, ':');
        if (first && last && last > first && static_cast<size_t>(first - value) < sizeof kind) {
            std::memcpy(kind, value, static_cast<size_t>(first - value));
            std::memcpy(what, first + 1, static_cast<size_t>(last - first - 1));
            wanted = std::atol(last + 1);
        }
    }
    ::unsetenv("ZYM_TEST_STOP_BEFORE");
    if (const char *ahead = std::getenv("ZYM_TEST_CLOCK_AHEAD"))
        aheadSeconds = std::atol(ahead);
    ::unsetenv("ZYM_TEST_CLOCK_AHEAD");
    if (const char *at = std::getenv("ZYM_TEST_CLOCK_AT"))
        heldAt = std::atol(at);
    ::unsetenv("ZYM_TEST_CLOCK_AT");
    if (const char *factor = std::getenv("ZYM_TEST_MONOTONIC_SLOWER"); factor && std::atol(factor) > 1) {
        slower = std::atol(factor);
        static const auto real = preloaded::next<int (*)(clockid_t, struct timespec *)>("clock_gettime");
        real(CLOCK_MONOTONIC, &slowFrom);
    }
    ::unsetenv("ZYM_TEST_MONOTONIC_SLOWER");
}

using preloaded::next;
using preloaded::pathOf;

// The folder a name given to an *at call lands in, without its closing "/".
bool folderOf(int at, const char *name, char (&folder)[4096])
{
    const char *slash = std::strrchr(name, '/');
    if (name[0] == '/') {
        const size_t length = static_cast<size_t>(slash - name);
        if (length >= sizeof folder)
            return false;
        std::memcpy(folder, name, length);
        folder[length] = '\0';
        return true;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", at);
    const ssize_t length = at == AT_FDCWD ? -1 : ::readlink(self, folder, sizeof folder - 1);
    if (length < 0)
        return false;
    folder[length] = '\0';
    if (slash) {
        const size_t used = static_cast<size_t>(length);
        const size_t more = static_cast<size_t>(slash - name);
        if (used + 1 + more >= sizeof folder)
            return false;
        folder[used] = '/';
        std::memcpy(folder + used + 1, name, more);
        folder[used + 1 + more] = '\0';
    }
    return true;
}

void stopHere()
{
    if (!done.exchange(true)) {
        const int saved = errno;
        // Sent to this very thread: it takes the stop as its call returns, before it goes on to the
        // step. One sent to the process may be taken by another thread, while this one goes on.
        ::syscall(SYS_tgkill, ::getpid(), ::gettid(), SIGSTOP);
        errno = saved;
    }
}

void nameInto(int at, const char *name)
{
    if (done.load() || std::strcmp(kind, "name-into") != 0 || !name)
        return;
    char folder[4096];
    if (folderOf(at, name, folder) && std::strcmp(folder, what) == 0 && seen.fetch_add(1) + 1 == wanted)
        stopHere();
}

void renameFrom(const char *name)
{
    if (done.load() || std::strcmp(kind, "rename-from") != 0 || !name)
        return;
    const size_t length = std::strlen(name);
    const size_t suffix = std::strlen(what);
    if (length >= suffix && std::strcmp(name + length - suffix, what) == 0 && seen.fetch_add(1) + 1 == wanted)
        stopHere();
}

// Counts a call of that kind whose full path passes the test, and stops at the wanted one.
template <typename Test>
void atPath(const char *of, int at, const char *name, Test passes)
{
    if (done.load() || std::strcmp(kind, of) != 0 || !name)
        return;
    char path[4096];
    if (pathOf(at, name, path) && passes(path) && seen.fetch_add(1) + 1 == wanted)
        stopHere();
}

void opening(int at, const char *name)
{
    atPath("open", at, name, [](const char *path) { return std::strcmp(path, what) == 0; });
}

void unlinking(int at, const char *name)
{
    atPath("unlink", at, name, [](const char *path) { return std::strncmp(path, what, std::strlen(what)) == 0; });
}

// Counts a write into the open file fd when it is the file asked for, and stops at the wanted one.
void writing(int fd)
{
    if (done.load() || std::strcmp(kind, "write") != 0)
        return;
    char path[4096];
    if (!preloaded::pathOfOpenFile(fd, path))
        return;
    if (std::strcmp(path, what) == 0 && seen.fetch_add(1) + 1 == wanted)
        stopHere();
}

} // namespace

int beforeOpen(int folder, const char *name)
{
    opening(folder, name);
    return 0;
}

extern "C" int unlink(const char *name)
{
    unlinking(AT_FDCWD, name);
    static const auto real = next<int (*)(const char *)>("unlink");
    return real(name);
}

extern "C" int unlinkat(int folder, const char *name, int flags)
{
    unlinking(folder, name);
    static const auto real = next<int (*)(int, const char *, int)>("unlinkat");
    return real(folder, name, flags);
}

extern "C" ssize_t write(int fd, const void *bytes, size_t count)
{
    const int saved = errno;
    writing(fd);
    errno = saved;
    static const auto real = next<ssize_t (*)(int, const void *, size_t)>("write");
    return real(fd, bytes, count);
}

extern "C" ssize_t pwrite(int fd, const void *bytes, size_t count, off_t offset)
{
    const int saved = errno;
    writing(fd);
    errno = saved;
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    return real(fd, bytes, count, offset);
}

extern "C" ssize_t pwrite64(int fd, const void *bytes, size_t count, off64_t offset)
{
    const int saved = errno;
    writing(fd);
    errno = saved;
    static const auto real = next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    return real(fd, bytes, count, offset);
}

extern "C" int syncfs(int fd)
{
    if (!done.load() && std::strcmp(kind, "syncfs") == 0) {
        char self[64];
        char folder[4096];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        const ssize_t length = ::readlink(self, folder, sizeof folder - 1);
        if (length >= 0) {
            folder[length] = '\0';
            if (std::strcmp(folder, what) == 0 && seen.fetch_add(1) + 1 == wanted)
                stopHere();
        }
    }
    static const auto real = next<int (*)(int)>("syncfs");
    return real(fd);
}

extern "C" int linkat(int fromFolder, const char *existing, int toFolder, const char *created, int flags)
{
    nameInto(toFolder, created);
    static const auto real = next<int (*)(int, const char *, int, const char *, int)>("linkat");
    return real(fromFolder, existing, toFolder, created, flags);
}

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    renameFrom(from);
    nameInto(toFolder, to);
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    return real(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    renameFrom(from);
    nameInto(toFolder, to);
    static const auto real = next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int rename(const char *from, const char *to)
{
    renameFrom(from);
    nameInto(AT_FDCWD, to);
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}

extern "C" int clock_gettime(clockid_t clock, struct timespec *now) noexcept
{
    static const auto real = next<int (*)(clockid_t, struct timespec *)>("clock_gettime");
    const int got = real(clock, now);
    if (got == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        now->tv_sec = heldAt != 0 ? heldAt : now->tv_sec + aheadSeconds;
        if (heldAt != 0)
            now->tv_nsec = 0;
    }
    if (got == 0 && slower > 1 && (clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_COARSE)) {
        constexpr long long second = 1000000000LL;
        const long long from = slowFrom.tv_sec * second + slowFrom.tv_nsec;
        const long long slowed = from + std::max(0LL, now->tv_sec * second + now->tv_nsec - from) / slower;
        now->tv_sec = static_cast<time_t>(slowed / second);
        now->tv_nsec = static_cast<long>(slowed % second);
    }
    return got;
}

extern "C" int gettimeofday(struct timeval *now, void *zone) noexcept
{
    static const auto real = next<int (*)(struct timeval *, void *)>("gettimeofday");
    const int got = real(now, zone);
    if (got == 0) {
        now->tv_sec = heldAt != 0 ? heldAt : now->tv_sec + aheadSeconds;
        if (heldAt != 0)
            now->tv_usec = 0;
    }
    return got;
}

extern "C" time_t time(time_t *now) noexcept
{
    static const auto real = next<time_t (*)(time_t *)>("time");
    const time_t shifted = heldAt != 0 ? heldAt : real(nullptr) + aheadSeconds;
    if (now)
        *now = shifted;
    return shifted;
}
