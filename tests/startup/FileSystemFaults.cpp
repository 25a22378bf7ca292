// zym_test_fsfaults: a library that tests preload into the real launcher to give it a file system with faults, a share that stops answering, and a clock set otherwise.
//
// $ZYM_TEST_NO_HARD_LINKS_IN names a folder (with its trailing "/") in which no link can be made,
// as on a FAT file system: link(), linkat(), symlink() and symlinkat() to a new name below it fail
// with EPERM.
// $ZYM_TEST_KILL_AFTER_RENAME_INTO names a folder (the same way): the process is killed outright
// right after its first rename of a file into that folder itself (a file of its own: not one whose
// name begins with "."), so that a test can stop a program between two renames without a clock;
// $ZYM_TEST_KILL_AFTER_RENAMES (a number, 1 when not set) makes it the rename of that number
// instead.
// $ZYM_TEST_KILL_AFTER_STEP (a number) kills the process right after that many of its steps in the
// folder $ZYM_TEST_STEPS_IN (a full path with its trailing "/") have been made: each rename, link
// and removal of a name whose old or new path lies in that folder itself or in its kept set
// (".copydown.kept/"), counts as one step.
// $ZYM_TEST_KILL_AT_SYNC_BELOW names a folder (the same way): the process is killed outright when
// it asks for the bytes of a file below it to be put on the disk (fsync(), fdatasync()), before
// they are: the file is written, and not yet named as it will be. $ZYM_TEST_KILL_AT_SYNCS (a number,
// 1 when not set) makes it that number's such call instead.
// $ZYM_TEST_STALL_BELOW names a folder (the same way) whose files stop answering: the call of
// open(), stat(), statx() or access() on a path below it that $ZYM_TEST_STALL_AT counts (1, the
// first, when not set) holds the thread that made it until the file $ZYM_TEST_STALL_UNTIL exists
// (at most ten minutes), as a share whose server has gone holds it; the rest of the program goes on.
// $ZYM_TEST_FROZEN_TIMES_BELOW names a folder (the same way) whose files show the same times
// whatever is written to them, as a share's files do while a writer on another computer holds them
// open: stat() and statx() of a path below it tell a fixed time of birth, change and access.
// $ZYM_TEST_BEING_WRITTEN names a file (its full path) that a writer is still writing: stat() and
// statx() of it tell the time of the look as its time of change, so that no two looks agree.
// $ZYM_TEST_WALL_CLOCK_SHIFT (seconds, maybe below 0) sets the date and time the program reads
// (CLOCK_REALTIME, gettimeofday(), time()) that far from the computer's; $ZYM_TEST_OWN_CLOCK_AT
// makes the time since the computer started (CLOCK_BOOTTIME) read that many seconds when the
// program starts, and run on from there as the computer's does.
// $ZYM_TEST_NO_BOOT_ID (any value) makes the id of the computer's start unreadable: an open of
// /proc/sys/kernel/random/boot_id fails with EACCES.
// $ZYM_TEST_COUNT_READS_OF names a file (its full path) whose reads are counted: each close() of a
// descriptor open on it appends to the file $ZYM_TEST_READS_TO a line with the number of bytes read
// through that descriptor (by read() and pread()), in whichever process of the program it was.
// $ZYM_TEST_NO_START_WITH names an argument: a program the launcher starts with that argument among
// its own cannot be started, as where this computer has no room for another process (execve() and
// execv() of it fail with EAGAIN); a start that only asks the loader what it would load
// (LD_TRACE_LOADED_OBJECTS=1) is made.
// All are read once at load and taken out of the environment, so that programs the launcher
// starts run on a plain file system.
#include "tests/support/PreloadedOpen.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Plain buffers: the library's settings are read before any C++ object of it could be made.
char noLinksIn[4096];
char killAfterRenameInto[4096];
char killAfterRenamesText[4096];
char killAfterStepText[4096];
char stepsIn[4096];
char stallBelow[4096];
char stallAtText[4096];
char stallUntil[4096];
char frozenBelow[4096];
char wallShiftText[4096];
char ownClockText[4096];
char beingWritten[4096];
char noBootId[4096];
timespec ownClockFrom{};
long killAfterRenames = 1;
long killAfterStep = 0;
long stallAt = 1;
long wallShift = 0;
long ownClock = -1;
std::atomic<long> renamesInto{0};
std::atomic<long> steps{0};
std::atomic<long> shareCalls{0};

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
    takeVariable("ZYM_TEST_KILL_AFTER_STEP", killAfterStepText);
    takeVariable("ZYM_TEST_STEPS_IN", stepsIn);
    takeVariable("ZYM_TEST_STALL_BELOW", stallBelow);
    takeVariable("ZYM_TEST_STALL_AT", stallAtText);
    takeVariable("ZYM_TEST_STALL_UNTIL", stallUntil);
    takeVariable("ZYM_TEST_FROZEN_TIMES_BELOW", frozenBelow);
    takeVariable("ZYM_TEST_WALL_CLOCK_SHIFT", wallShiftText);
    takeVariable("ZYM_TEST_OWN_CLOCK_AT", ownClockText);
    takeVariable("ZYM_TEST_BEING_WRITTEN", beingWritten);
    takeVariable("ZYM_TEST_NO_BOOT_ID", noBootId);
    if (*killAfterRenamesText)
        killAfterRenames = std::strtol(killAfterRenamesText, nullptr, 10);
    if (*killAfterStepText)
        killAfterStep = std::strtol(killAfterStepText, nullptr, 10);
    if (*stallAtText)
        stallAt = std::strtol(stallAtText, nullptr, 10);
    wallShift = std::strtol(wallShiftText, nullptr, 10);
    if (*ownClockText) {
        ownClock = std::strtol(ownClockText, nullptr, 10);
        static const auto real = preloaded::next<int (*)(clockid_t, struct timespec *)>("clock_gettime");
        real(CLOCK_BOOTTIME, &ownClockFrom);
    }
}

bool below(const char *path, const char *folder)
{
    return *folder && path && std::strncmp(path, folder, std::strlen(folder)) == 0;
}

using preloaded::next;
using preloaded::pathOf;

// Whether the path names a file in the steps' folder itself or in its kept set.
bool stepPlace(const char *path)
{
    if (!below(path, stepsIn))
        return false;
    const char *rest = path + std::strlen(stepsIn);
    static const char kept[] = ".copydown.kept/";
    if (std::strncmp(rest, kept, sizeof kept - 1) == 0)
        rest += sizeof kept - 1;
    return *rest && !std::strchr(rest, '/');
}

// Counts a step whose old or new path lies below the steps' folder, and kills the process once
// the wanted one is made.
void stepMade(int fromAt, const char *from, int toAt, const char *to)
{
    if (killAfterStep <= 0 || !*stepsIn)
        return;
    char first[4096];
    char second[4096];
    const bool one = pathOf(fromAt, from, first) && stepPlace(first);
    const bool other = to && pathOf(toAt, to, second) && stepPlace(second);
    if ((one || other) && steps.fetch_add(1) + 1 >= killAfterStep)
        ::raise(SIGKILL);
}

// A rename into the folder of a file of its own (not one of the launcher's records, "." first).
void renamedInto(int toAt, const char *to)
{
    if (!*killAfterRenameInto)
        return;
    char path[4096];
    if (!pathOf(toAt, to, path) || !below(path, killAfterRenameInto))
        return;
    const char *name = path + std::strlen(killAfterRenameInto);
    if (!std::strchr(name, '/') && name[0] != '.' && renamesInto.fetch_add(1) + 1 >= killAfterRenames)
        ::raise(SIGKILL);
}

// Holds the calling thread while the share does not answer.
void shareCall(int at, const char *name)
{
    if (!*stallBelow || !name)
        return;
    char path[4096];
    if (!pathOf(at, name, path) || !below(path, stallBelow))
        return;
    if (shareCalls.fetch_add(1) + 1 != stallAt)
        return;
    static const auto realAccess = next<int (*)(const char *, int)>("access");
    const int saved = errno;
    for (int waited = 0; waited < 600 * 20 && realAccess(stallUntil, F_OK) != 0; ++waited)
        ::usleep(50000);
    errno = saved;
}

// Whether the times told of the path are to stand still.
bool frozen(int at, const char *name)
{
    char path[4096];
    return *frozenBelow && pathOf(at, name, path) && below(path, frozenBelow);
}

constexpr time_t kFrozenTime = 1000000000;

// Whether the path is the file still being written.
bool written(int at, const char *name)
{
    char path[4096];
    return *beingWritten && pathOf(at, name, path) && std::strcmp(path, beingWritten) == 0;
}

// The time of the look, as the file's time of change.
timespec lookTime()
{
    static const auto real = next<int (*)(clockid_t, struct timespec *)>("clock_gettime");
    timespec now{};
    real(CLOCK_REALTIME, &now);
    return now;
}

template <typename Stat>
void touch(Stat *buffer)
{
    buffer->st_mtim = lookTime();
    buffer->st_ctim = buffer->st_mtim;
}

template <typename Stat>
void freeze(Stat *buffer)
{
    buffer->st_atim = timespec{kFrozenTime, 0};
    buffer->st_mtim = timespec{kFrozenTime, 0};
    buffer->st_ctim = timespec{kFrozenTime, 0};
}

} // namespace

int beforeOpen(int folder, const char *name)
{
    char path[4096];
    if (*noBootId && pathOf(folder, name, path) && std::strcmp(path, "/proc/sys/kernel/random/boot_id") == 0)
        return EACCES;
    shareCall(folder, name);
    return 0;
}

extern "C" int link(const char *existing, const char *created)
{
    if (below(created, noLinksIn)) {
        errno = EPERM;
        return -1;
    }
    static const auto real = next<int (*)(const char *, const char *)>("link");
    const int result = real(existing, created);
    if (result == 0)
        stepMade(AT_FDCWD, existing, AT_FDCWD, created);
    return result;
}

extern "C" int linkat(int fromFolder, const char *existing, int toFolder, const char *created, int flags)
{
    char path[4096];
    if (*noLinksIn && pathOf(toFolder, created, path) && below(path, noLinksIn)) {
        errno = EPERM;
        return -1;
    }
    static const auto real = next<int (*)(int, const char *, int, const char *, int)>("linkat");
    const int result = real(fromFolder, existing, toFolder, created, flags);
    if (result == 0)
        stepMade(toFolder, created, toFolder, nullptr);
    return result;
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
    if (result == 0) {
        renamedInto(AT_FDCWD, to);
        stepMade(AT_FDCWD, from, AT_FDCWD, to);
    }
    return result;
}

extern "C" int renameat(int fromFolder, const char *from, int toFolder, const char *to)
{
    static const auto real = next<int (*)(int, const char *, int, const char *)>("renameat");
    const int result = real(fromFolder, from, toFolder, to);
    if (result == 0) {
        renamedInto(toFolder, to);
        stepMade(fromFolder, from, toFolder, to);
    }
    return result;
}

extern "C" int renameat2(int fromFolder, const char *from, int toFolder, const char *to, unsigned int flags)
{
    static const auto real = next<int (*)(int, const char *, int, const char *, unsigned int)>("renameat2");
    const int result = real(fromFolder, from, toFolder, to, flags);
    if (result == 0) {
        renamedInto(toFolder, to);
        stepMade(fromFolder, from, toFolder, to);
    }
    return result;
}

extern "C" int unlink(const char *name)
{
    static const auto real = next<int (*)(const char *)>("unlink");
    const int result = real(name);
    if (result == 0)
        stepMade(AT_FDCWD, name, AT_FDCWD, nullptr);
    return result;
}

extern "C" int unlinkat(int folder, const char *name, int flags)
{
    static const auto real = next<int (*)(int, const char *, int)>("unlinkat");
    const int result = real(folder, name, flags);
    if (result == 0)
        stepMade(folder, name, folder, nullptr);
    return result;
}

extern "C" int stat(const char *name, struct stat *buffer)
{
    shareCall(AT_FDCWD, name);
    static const auto real = next<int (*)(const char *, struct stat *)>("stat");
    const int result = real(name, buffer);
    if (result == 0 && frozen(AT_FDCWD, name))
        freeze(buffer);
    if (result == 0 && written(AT_FDCWD, name))
        touch(buffer);
    return result;
}

extern "C" int stat64(const char *name, struct stat64 *buffer)
{
    shareCall(AT_FDCWD, name);
    static const auto real = next<int (*)(const char *, struct stat64 *)>("stat64");
    const int result = real(name, buffer);
    if (result == 0 && frozen(AT_FDCWD, name))
        freeze(buffer);
    if (result == 0 && written(AT_FDCWD, name))
        touch(buffer);
    return result;
}

extern "C" int lstat(const char *name, struct stat *buffer)
{
    shareCall(AT_FDCWD, name);
    static const auto real = next<int (*)(const char *, struct stat *)>("lstat");
    const int result = real(name, buffer);
    if (result == 0 && frozen(AT_FDCWD, name))
        freeze(buffer);
    if (result == 0 && written(AT_FDCWD, name))
        touch(buffer);
    return result;
}

extern "C" int lstat64(const char *name, struct stat64 *buffer)
{
    shareCall(AT_FDCWD, name);
    static const auto real = next<int (*)(const char *, struct stat64 *)>("lstat64");
    const int result = real(name, buffer);
    if (result == 0 && frozen(AT_FDCWD, name))
        freeze(buffer);
    if (result == 0 && written(AT_FDCWD, name))
        touch(buffer);
    return result;
}

extern "C" int fstatat(int folder, const char *name, struct stat *buffer, int flags)
{
    shareCall(folder, name);
    static const auto real = next<int (*)(int, const char *, struct stat *, int)>("fstatat");
    const int result = real(folder, name, buffer, flags);
    if (result == 0 && frozen(folder, name))
        freeze(buffer);
    if (result == 0 && written(folder, name))
        touch(buffer);
    return result;
}

extern "C" int fstatat64(int folder, const char *name, struct stat64 *buffer, int flags)
{
    shareCall(folder, name);
    static const auto real = next<int (*)(int, const char *, struct stat64 *, int)>("fstatat64");
    const int result = real(folder, name, buffer, flags);
    if (result == 0 && frozen(folder, name))
        freeze(buffer);
    if (result == 0 && written(folder, name))
        touch(buffer);
    return result;
}

extern "C" int statx(int folder, const char *name, int flags, unsigned int mask, struct statx *buffer)
{
    shareCall(folder, name);
    static const auto real = next<int (*)(int, const char *, int, unsigned int, struct statx *)>("statx");
    const int result = real(folder, name, flags, mask, buffer);
    if (result == 0 && frozen(folder, name)) {
        buffer->stx_atime = statx_timestamp{kFrozenTime, 0, 0};
        buffer->stx_btime = statx_timestamp{kFrozenTime, 0, 0};
        buffer->stx_ctime = statx_timestamp{kFrozenTime, 0, 0};
        buffer->stx_mtime = statx_timestamp{kFrozenTime, 0, 0};
    }
    if (result == 0 && written(folder, name)) {
        const timespec now = lookTime();
        buffer->stx_mtime = statx_timestamp{now.tv_sec, std::uint32_t(now.tv_nsec), 0};
        buffer->stx_ctime = buffer->stx_mtime;
    }
    return result;
}

extern "C" int access(const char *name, int mode)
{
    shareCall(AT_FDCWD, name);
    static const auto real = next<int (*)(const char *, int)>("access");
    return real(name, mode);
}

extern "C" int clock_gettime(clockid_t clock, struct timespec *time)
{
    static const auto real = next<int (*)(clockid_t, struct timespec *)>("clock_gettime");
    const int result = real(clock, time);
    if (result == 0) {
        if (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)
            time->tv_sec += wallShift;
        else if (clock == CLOCK_BOOTTIME && ownClock >= 0) {
            // The computer's own clock as it has run since the program started, from the reading given.
            long long ns = (static_cast<long long>(time->tv_sec) - ownClockFrom.tv_sec) * 1000000000LL + (time->tv_nsec - ownClockFrom.tv_nsec) +
                           static_cast<long long>(ownClock) * 1000000000LL;
            *time = timespec{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
        }
    }
    return result;
}

extern "C" int gettimeofday(struct timeval *time, void *zone)
{
    static const auto real = next<int (*)(struct timeval *, void *)>("gettimeofday");
    const int result = real(time, zone);
    if (result == 0)
        time->tv_sec += wallShift;
    return result;
}

extern "C" time_t time(time_t *where)
{
    static const auto real = next<time_t (*)(time_t *)>("time");
    time_t now = real(nullptr);
    if (now != static_cast<time_t>(-1))
        now += wallShift;
    if (where)
        *where = now;
    return now;
}

namespace {

char killAtSyncBelow[4096];
char killAtSyncsText[4096];
long killAtSyncs = 1;
std::atomic<long> syncsBelow{0};

__attribute__((constructor)) void readKillAtSync()
{
    takeVariable("ZYM_TEST_KILL_AT_SYNC_BELOW", killAtSyncBelow);
    takeVariable("ZYM_TEST_KILL_AT_SYNCS", killAtSyncsText);
    if (*killAtSyncsText)
        killAtSyncs = std::strtol(killAtSyncsText, nullptr, 10);
}

// Kills the process when the open file lies below the folder of the kill at a flush, and it is the
// flush wanted.
void flushing(int fd)
{
    if (!*killAtSyncBelow)
        return;
    char path[4096];
    if (!preloaded::pathOfOpenFile(fd, path))
        return;
    if (below(path, killAtSyncBelow) && syncsBelow.fetch_add(1) + 1 >= killAtSyncs)
        ::raise(SIGKILL);
}

} // namespace

extern "C" int fsync(int fd)
{
    flushing(fd);
    static const auto real = next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    flushing(fd);
    static const auto real = next<int (*)(int)>("fdatasync");
    return real(fd);
}

namespace {

char countReadsOf[4096];
char readsTo[4096];
// The bytes read through each descriptor since it was opened (counted only for the counted file).
constexpr int kCountedDescriptors = 4096;
long long bytesRead[kCountedDescriptors];

__attribute__((constructor)) void readCountedReads()
{
    takeVariable("ZYM_TEST_COUNT_READS_OF", countReadsOf);
    takeVariable("ZYM_TEST_READS_TO", readsTo);
}

// Whether fd is open on the counted file.
bool counted(int fd)
{
    char path[4096];
    return *countReadsOf && fd >= 0 && fd < kCountedDescriptors && preloaded::pathOfOpenFile(fd, path) &&
           std::strcmp(path, countReadsOf) == 0;
}

void readThrough(int fd, ssize_t got)
{
    if (got > 0 && counted(fd))
        bytesRead[fd] += got;
}

} // namespace

extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t)>("read");
    const ssize_t got = real(fd, buffer, size);
    readThrough(fd, got);
    return got;
}

extern "C" ssize_t pread(int fd, void *buffer, size_t size, off_t offset)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t, off_t)>("pread");
    const ssize_t got = real(fd, buffer, size, offset);
    readThrough(fd, got);
    return got;
}

extern "C" ssize_t pread64(int fd, void *buffer, size_t size, off64_t offset)
{
    static const auto real = next<ssize_t (*)(int, void *, size_t, off64_t)>("pread64");
    const ssize_t got = real(fd, buffer, size, offset);
    readThrough(fd, got);
    return got;
}

extern "C" int close(int fd)
{
    static const auto real = next<int (*)(int)>("close");
    if (counted(fd) && *readsTo) {
        static const auto realOpen = next<int (*)(const char *, int, ...)>("open");
        static const auto realWrite = next<ssize_t (*)(int, const void *, size_t)>("write");
        const int saved = errno;
        const int out = realOpen(readsTo, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (out >= 0) {
            char line[64];
            const int length = std::snprintf(line, sizeof line, "%lld\n", bytesRead[fd]);
            (void)realWrite(out, line, size_t(length));
            real(out);
        }
        errno = saved;
    }
    if (fd >= 0 && fd < kCountedDescriptors)
        bytesRead[fd] = 0;
    return real(fd);
}

namespace {

char noStartWith[4096];
using Execve = int (*)(const char *, char *const[], char *const[]);
using Execv = int (*)(const char *, char *const[]);
// Looked up at load: a child between fork and exec is no place to look anything up.
Execve realExecve = nullptr;
Execv realExecv = nullptr;

__attribute__((constructor)) void readNoStart()
{
    takeVariable("ZYM_TEST_NO_START_WITH", noStartWith);
    realExecve = next<Execve>("execve");
    realExecv = next<Execv>("execv");
}

// Whether the start is one this computer has no room for: one with the argument among its own,
// other than a look at what the loader would load for it.
bool noRoomFor(char *const arguments[], char *const environment[])
{
    if (!*noStartWith || !arguments)
        return false;
    for (char *const *variable = environment; variable && *variable; ++variable) {
        if (std::strcmp(*variable, "LD_TRACE_LOADED_OBJECTS=1") == 0)
            return false;
    }
    for (char *const *argument = arguments; *argument; ++argument) {
        if (std::strcmp(*argument, noStartWith) == 0) {
            errno = EAGAIN;
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int execve(const char *program, char *const arguments[], char *const environment[])
{
    return noRoomFor(arguments, environment) ? -1 : realExecve(program, arguments, environment);
}

extern "C" int execv(const char *program, char *const arguments[])
{
    return noRoomFor(arguments, environ) ? -1 : realExecv(program, arguments);
}
