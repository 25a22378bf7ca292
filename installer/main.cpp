// installer, the update program.
#include "platform/version/VersionMarker.h"

#include <QCoreApplication>

ZYM_EMBED_VERSION_MARKER();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("installer"));
    return 0;
}
