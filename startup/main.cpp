// startup, the launcher.
#include "platform/version/VersionMarker.h"

#include <QCoreApplication>

ZYM_EMBED_VERSION_MARKER();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("startup"));
    return 0;
}
