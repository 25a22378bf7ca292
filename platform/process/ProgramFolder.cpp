// ProgramFolder: the running program's folder, read from the system's name of its file.
#include "platform/process/ProgramFolder.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <climits>

#include <unistd.h>

namespace zym {

QString runningProgramFolder()
{
    // The link's text, not the file it leads to: after a rename over the file it leads to a file
    // that no folder holds, and resolving it fails.
    QByteArray link(PATH_MAX + 64, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", link.data(), static_cast<size_t>(link.size()));
    if (length <= 0 || length >= link.size())
        return QString();
    link.truncate(length);
    const qsizetype slash = link.lastIndexOf('/');
    if (!link.startsWith('/') || slash < 0)
        return QString();
    const QString folder = slash == 0 ? QStringLiteral("/") : QFile::decodeName(link.left(slash));
    return QFileInfo(folder).canonicalFilePath();
}

} // namespace zym
