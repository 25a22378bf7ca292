// XdgDesktopOpener: starting xdg-open on a file, folder or address.
#include "platform/process/XdgDesktopOpener.h"

#include "platform/process/ProcessRunner.h"

#include <utility>

namespace zym {

XdgDesktopOpener::XdgDesktopOpener(QString openerProgram) : m_openerProgram(std::move(openerProgram)) {}

Status XdgDesktopOpener::open(const QString &target)
{
    if (target.trimmed().isEmpty())
        return makeError(QStringLiteral("Nothing to open: no file, folder or address was given."));

    // A relative name that starts with "-" would be read by the opener as one of its options.
    const QString argument = target.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + target : target;
    const Result<qint64> started = ProcessRunner::startDetached(m_openerProgram, {argument});
    if (!started)
        return started.error();
    return {};
}

} // namespace zym
