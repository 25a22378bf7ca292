// LoginName: reading the process user's login name.
#include "platform/process/LoginName.h"

#include <QByteArray>

#include <cerrno>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace zym {

namespace {

// No sane user entry is larger; a system that keeps asking for more gets the fallback instead.
constexpr size_t kMaxEntrySize = 1024 * 1024;

QString nameFromUserDatabase()
{
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
    passwd entry{};
    passwd *found = nullptr;
    // getpwuid_r, unlike getpwuid, leaves no shared static buffer behind for another thread to overwrite.
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
           buffer.size() < kMaxEntrySize)
        buffer.resize(buffer.size() * 2);
    if (!found || !found->pw_name)
        return QString();
    return QString::fromLocal8Bit(found->pw_name).trimmed();
}

} // namespace

Result<QString> processLoginName()
{
    QString name = nameFromUserDatabase();
    if (name.isEmpty())
        name = qEnvironmentVariable("USER").trimmed();
    if (name.isEmpty())
        name = qEnvironmentVariable("LOGNAME").trimmed();
    if (name.isEmpty())
        return makeError(QStringLiteral("The login name of user id %1 is unknown.").arg(::geteuid()));
    return name;
}

} // namespace zym
