// VersionQuery: the version query, answered from the running program's own marker.
#include "platform/version/VersionQuery.h"

#include "platform/version/VersionReader.h"

#include <cstdio>
#include <cstring>

namespace zym {

// argc counts the program's own name, so 2 means exactly one argument; "--version" followed by
// anything else is an ordinary start.
bool isVersionQuery(int argc, char **argv)
{
    return argc == 2 && argv[1] && std::strcmp(argv[1], kVersionQueryArgument) == 0;
}

int answerVersionQuery(const char *marker)
{
    const QString version = versionOfMarker(marker);
    if (version.isEmpty())
        return 1;
    const QByteArray line = version.toLatin1() + '\n';
    const bool written = std::fwrite(line.constData(), 1, size_t(line.size()), stdout) == size_t(line.size());
    // Output may sit in stdio's buffer, so a failed write can first show at the flush.
    return written && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace zym
