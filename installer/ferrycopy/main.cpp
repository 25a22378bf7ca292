// Ferrycopy, the file copier.
#include "installer/ferrycopy/Ferrycopy.h"
#include "platform/ui/QtUiServices.h"
#include "platform/version/VersionMarker.h"
#include "platform/version/VersionQuery.h"

#include <QApplication>

#include <cstdio>

ZYM_EMBED_VERSION_MARKER();

int main(int argc, char **argv)
{
    // Answered before anything is read or made: a launcher asks a new copy of the program whether it
    // starts before it puts the copy in place.
    if (zym::isVersionQuery(argc, argv))
        return zym::answerVersionQuery(zymVersionMarker);
    // It always asks before it copies, so it always has a window to show.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Ferrycopy"));
    auto ui = zym::QtUiServices::create();
    if (!ui) {
        std::fprintf(stderr, "Ferrycopy: %s\n", qPrintable(ui.errorText()));
        return 1;
    }
    zym::UiServices::setCurrent(ui.value().get());
    zym::ferrycopy::Ferrycopy copier(zym::ferrycopy::Ferrycopy::defaultIniPath());
    // The exit status says whether both files were copied.
    const bool copied = copier.Main();
    zym::UiServices::setCurrent(nullptr);
    return copied ? 0 : 1;
}
