// PathChecks: single names and relative entries checked component by component.
#include "common/PathChecks.h"

#include <QStringList>

namespace zym {

namespace {

// A component that names something below its folder rather than the folder itself or its parent.
bool namesAnEntry(QStringView component)
{
    return !component.isEmpty() && component != QLatin1String(".") && component != QLatin1String("..");
}

} // namespace

bool isPlainFileName(const QString &name)
{
    if (!namesAnEntry(name))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool isInsideEntry(const QString &entry)
{
    if (entry.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = entry.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (!namesAnEntry(part))
            return false;
    }
    return true;
}

} // namespace zym
