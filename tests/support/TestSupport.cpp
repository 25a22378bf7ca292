// Temporary folders and file fixtures for tests.
#include "tests/support/TestSupport.h"

#include "common/FileIdentity.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>
#include <tuple>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zym::test {

namespace {

// The rights that let root pass by the modes of files and folders.
constexpr int kModeRights[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

} // namespace

// Reads the calling thread's capabilities, keeps a full copy in m_saved and clears the three
// rights from the effective set only. They stay in the permitted set, which is what lets the
// destructor raise them again. When capget or capset fails, holding() stays false.
ModesHeldTo::ModesHeldTo()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] {};
    // Version 3 of the call uses two structs of three 32-bit words each, the six numbers of
    // m_saved.
    static_assert(sizeof data == sizeof m_saved);
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    std::memcpy(m_saved, data, sizeof data);
    bool any = false;
    for (const int right : kModeRights) {
        // Each struct covers 32 capabilities: number 1 (CAP_DAC_OVERRIDE) is bit 1 of data[0].
        any = any || (data[right / 32].effective & (1u << (right % 32))) != 0;
        data[right / 32].effective &= ~(1u << (right % 32));
    }
    // A user without those rights is held to the modes already.
    if (!any) {
        m_holding = true;
        return;
    }
    m_lowered = ::syscall(SYS_capset, &header, data) == 0;
    m_holding = m_lowered;
}

// Must run in the thread that made the object, because capset acts on the calling thread alone. An
// object that lowered nothing restores nothing, so one nested inside another leaves the outer
// one's hold in place.
ModesHeldTo::~ModesHeldTo()
{
    if (!m_lowered)
        return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] {};
    std::memcpy(data, m_saved, sizeof data);
    (void)::syscall(SYS_capset, &header, data);
}

TempFolder::TempFolder() : m_dir(QDir::tempPath() + QStringLiteral("/zymtest-XXXXXX")) {}

QString TempFolder::path() const { return m_dir.path(); }

QString TempFolder::filePath(const QString &relative) const { return m_dir.filePath(relative); }

QString TempFolder::write(const QString &relative, const QByteArray &content) const
{
    const QString full = filePath(relative);
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
    return full;
}

QByteArray TempFolder::read(const QString &relative) const
{
    QFile file(filePath(relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QT_QPA_PLATFORM goes too, so that a platform chosen for the test itself does not reach the
// program.
QProcessEnvironment unattendedEnvironment(const QString &configHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    return environment;
}

// Rewrites a probe file beside path until its change time is strictly later; an equal stamp is not
// enough. The probe must lie in the same folder to be stamped by the same file system.
bool waitPastChangeOf(const QString &path)
{
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) != 0)
        return false;
    const QString probe = QFileInfo(path).path() + QStringLiteral("/.zym-test-probe");
    for (;;) {
        // Opening with Truncate stamps the probe anew on each round, even though it is already
        // empty.
        QFile file(probe);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.close();
        struct stat now {};
        if (::stat(QFile::encodeName(probe).constData(), &now) != 0)
            return false;
        // Seconds are compared first, then nanoseconds: (10, 5) is later than (9, 999999999).
        if (std::tie(now.st_ctim.tv_sec, now.st_ctim.tv_nsec) > std::tie(old.st_ctim.tv_sec, old.st_ctim.tv_nsec))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return QFile::remove(probe);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The filter cannot be taken off again and passes on to children, so this belongs in a forked
// child, not in the test process.
bool dieAtFirstRemovalThroughAFolder()
{
#if defined(__x86_64__)
    constexpr __u32 arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr __u32 arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    // The two numbers closing each jump say how many instructions to skip when it matches and when
    // it does not. A foreign architecture is allowed through first, because call numbers mean
    // something only for a known one. Then unlinkat falls through to the kill, and any other call
    // skips one instruction to the last ALLOW.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unlinkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // The end leaves no core file behind.
    const rlimit noCore{0, 0};
    // Without the no-new-privileges flag the kernel refuses a filter from a process lacking
    // CAP_SYS_ADMIN, so it is set before the filter.
    return ::setrlimit(RLIMIT_CORE, &noCore) == 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

// Compares whole contents, so a file that merely contains the bytes is not found. Folders reached
// through symbolic links are not entered.
QStringList filesHolding(const QString &folder, const QByteArray &bytes)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (contentOf(path) == bytes)
            found << path;
    }
    return found;
}


QString fileIdentityText(const QString &path)
{
    // O_NOFOLLOW makes a symbolic link at path fail to open, which gives the empty text;
    // O_NONBLOCK keeps a named pipe there from blocking the test.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString();
    const QString text = identitiesText({identityOfOpenFile(fd)});
    ::close(fd);
    return text;
}

bool fileSystemMarksFiles(const QString &folder)
{
    // The process number keeps tests running side by side from using the same probe; O_EXCL turns
    // down a file already there instead of judging it.
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".marks-%1").arg(::getpid())));
    const int fd = ::open(probe.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool marked = identityOfOpenFile(fd).isMarked();
    ::close(fd);
    ::unlink(probe.constData());
    return marked;
}

std::string withoutFileMarks(const QString &folder)
{
    return "the file system of " + folder.toStdString() +
           " gives its files no mark that a file made later in a freed inode does not carry (no birth time, no "
           "generation): the system takes no stopped move's file over there, so this test cannot run there";
}

// Inode numbers are compared without the device, so folder must be on the victim's file system.
// With the victim at 120 and 100 and 110 free, the first loop uses up those two and stops at a
// number above 120; after the removal the next file should get 120. The victim may be gone even
// when the result is empty.
QString fileGivenInodeNumberOf(const QString &victim, const QString &folder, const QString &name)
{
    constexpr int kMostFiles = 20000;
    struct stat was {};
    if (::stat(QFile::encodeName(victim).constData(), &was) != 0)
        return QString();
    // The files made stay until the end: removing one earlier would free its number to be handed
    // out again.
    QStringList made;
    // A new file's inode number; 0 when none could be made.
    const auto makeOne = [&]() -> ino_t {
        const QString path = QDir(folder).filePath(QStringLiteral(".try-%1").arg(made.size()));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return 0;
        made << path;
        struct stat st {};
        const bool told = ::fstat(fd, &st) == 0;
        ::close(fd);
        return told ? st.st_ino : 0;
    };
    QString given;
    // The free numbers below the victim's taken first.
    for (ino_t ino = makeOne(); ino != 0 && ino < was.st_ino && made.size() < kMostFiles;)
        ino = makeOne();
    if (QFile::remove(victim)) {
        // kMostFiles counts the files of both loops together.
        for (ino_t ino = makeOne(); ino != 0 && made.size() < kMostFiles; ino = makeOne()) {
            if (ino == was.st_ino) {
                const QString named = QDir(folder).filePath(name);
                // takeLast() takes the file off the list, so the clean-up below does not delete
                // the one being returned.
                if (::rename(QFile::encodeName(made.takeLast()).constData(), QFile::encodeName(named).constData()) == 0)
                    given = named;
                break;
            }
            // A number beyond the victim's means the allocator has passed it by, so further tries
            // are given up.
            if (ino > was.st_ino)
                break;
        }
    }
    for (const QString &path : std::as_const(made))
        QFile::remove(path);
    return given;
}

} // namespace zym::test
