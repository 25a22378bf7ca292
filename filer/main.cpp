// ZymFiler, the filing workstation.
#include "platform/version/VersionMarker.h"
#include "platform/version/VersionQuery.h"

#include "filer/core/DataFiles.h"
#include "filer/core/FilerSettings.h"
#include "filer/core/FilerStartUp.h"
#include "filer/screen/EndOnSystemRequest.h"
#include "filer/screen/QtFilerSeams.h"
#include "filer/screen/QtFilingScreenLink.h"
#include "filer/screen/QtRecordDialogs.h"

#include "platform/secrets/SecretStore.h"
#include "platform/ui/QtUiServices.h"

#include <QApplication>
#include <QSessionManager>
#include <QTextStream>
#include <QWidget>

#include <optional>

ZYM_EMBED_VERSION_MARKER();

namespace {

// The program lives while one of its windows is open.
bool aWindowIsOpen()
{
    for (const QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible())
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before anything is read or made: a launcher asks a new copy of the program whether it
    // starts before it puts the copy in place.
    if (zym::isVersionQuery(argc, argv))
        return zym::answerVersionQuery(zymVersionMarker);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZymFiler"));

    zym::Result<std::unique_ptr<zym::QtUiServices>> ui = zym::QtUiServices::create();
    if (!ui) {
        QTextStream(stderr) << ui.errorText() << "\n";
        return 1;
    }
    zym::UiServices::setCurrent(ui.value().get());
    // The mailbox and server passwords lie in the office's shared files: they are sealed under the
    // office key in the server system folder, which every account of the office can read.
    zym::SecretStore::setOfficeKeyLocator(
        [] { return prmGetf_ServerSystemPath() + QString::fromLatin1(zym::SecretStore::kOfficeKeyFileName); });
    std::optional<zym::QtFilerSeams> seams;
    seams.emplace();
    zym::QtRecordDialogs recordDialogs;
    zym::RecordDialogs::setCurrent(&recordDialogs);
    zym::QtFilingScreenLink screenLink;
    zym::FilingScreenLink::setCurrent(&screenLink);

    Main();
    int code = 0;
    if (!zym::filerProgramEnded() && aWindowIsOpen()) {
        // From here on a kill, a closed terminal or the desktop session's end quits as QUIT does,
        // without asking, rather than drop what is open unsaved.
        zym::EndOnSystemRequest endOnRequest;
#ifndef QT_NO_SESSIONMANAGER
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &endOnRequest,
                         [&endOnRequest](QSessionManager &) { endOnRequest.request(QStringLiteral("the desktop session ends")); });
#endif
        code = QApplication::exec();
    }

    zym::closeFilerDataFiles();
    zym::FilingScreenLink::setCurrent(nullptr);
    zym::RecordDialogs::setCurrent(nullptr);
    seams.reset();
    zym::UiServices::setCurrent(nullptr);
    return code;
}
