// CarriedModule: the module put in a file that lives in memory only, and loaded from there.
#include "agent/modules/CarriedModule.h"

#include <QByteArray>
#include <QScopeGuard>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zym {

Result<const void *> loadCarriedModule(const CarriedModule &module)
{
    const size_t size = static_cast<size_t>(module.end - module.begin);
    // The dynamic loader reads modules from files: this one is seen by nobody else and goes with
    // the process.
    const int fd = ::memfd_create(module.name, MFD_CLOEXEC);
    if (fd < 0)
        return makeError(QString::fromLocal8Bit(std::strerror(errno)));
    auto closeFile = qScopeGuard([fd] { ::close(fd); });
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, module.begin + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return makeError(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO)));
        written += static_cast<size_t>(n);
    }
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    void *handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return makeError(QString::fromLocal8Bit(::dlerror()));
    // The loader knows a module by the path it was opened by: the file stays open as long as the
    // module is loaded, so that no later module's file gets its number, and with it this path (the
    // loader would hand back this module for it).
    closeFile.dismiss();
    using EntryFunction = const void *(*)();
    const auto entry = reinterpret_cast<EntryFunction>(::dlsym(handle, module.entryName));
    if (!entry) {
        ::dlclose(handle);
        ::close(fd);
        return makeError(QStringLiteral("the module has no entry point"));
    }
    return entry();
}

} // namespace zym
