// WindowsModule: the window module put in a file that lives in memory only, and loaded from there.
#include "agent/windows/WindowsModule.h"

#include <QByteArray>
#include <QScopeGuard>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// The module's bytes, put into the program when it is linked (WindowsModuleData.cpp).
extern "C" const char zym_agent_windows_module_begin[];
extern "C" const char zym_agent_windows_module_end[];

namespace zym {

Result<const AgentWindowsEntry *> loadAgentWindows()
{
    const QString failed = QStringLiteral("The agent's windows cannot be loaded: ");
    const char *bytes = zym_agent_windows_module_begin;
    const size_t size = static_cast<size_t>(zym_agent_windows_module_end - zym_agent_windows_module_begin);
    // The dynamic loader reads modules from files: this one is seen by nobody else and goes with
    // the process.
    const int fd = ::memfd_create("ZymAgentWindows", MFD_CLOEXEC);
    if (fd < 0)
        return makeError(failed + QString::fromLocal8Bit(std::strerror(errno)));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return makeError(failed + QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO)));
        written += static_cast<size_t>(n);
    }
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    void *module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return makeError(failed + QString::fromLocal8Bit(::dlerror()));
    using EntryFunction = const AgentWindowsEntry *(*)();
    const auto entry = reinterpret_cast<EntryFunction>(::dlsym(module, ZYM_AGENT_WINDOWS_ENTRY));
    if (!entry)
        return makeError(failed + QStringLiteral("the module has no entry point"));
    return entry();
}

} // namespace zym
