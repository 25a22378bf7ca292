// Temporary folders and file fixtures for tests.
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstring>
#include <thread>
#include <tuple>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zym::test {

namespace {

// The rights that let root pass by the modes of files and folders.
constexpr int kModeRights[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

} // namespace

ModesHeldTo::ModesHeldTo()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] {};
    static_assert(sizeof data == sizeof m_saved);
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    std::memcpy(m_saved, data, sizeof data);
    bool any = false;
    for (const int right : kModeRights) {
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

QProcessEnvironment unattendedEnvironment(const QString &configHome)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    return environment;
}

bool waitPastChangeOf(const QString &path)
{
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) != 0)
        return false;
    const QString probe = QFileInfo(path).path() + QStringLiteral("/.zym-test-probe");
    for (;;) {
        QFile file(probe);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.close();
        struct stat now {};
        if (::stat(QFile::encodeName(probe).constData(), &now) != 0)
            return false;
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

} // namespace zym::test
