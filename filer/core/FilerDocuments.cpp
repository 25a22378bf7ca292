// FilerDocuments: the mail program and file manager reached through the process layer.
#include "filer/core/FilerDocuments.h"

#include "filer/core/ScreenWork.h"

#include "common/FileHelpers.h"
#include "common/Messages.h"
#include "common/ParamIni.h"
#include "common/ZymAgentIni.h"

#include "platform/process/DesktopOpener.h"
#include "platform/process/ProcessRunner.h"

#include <QFileInfo>
#include <QStandardPaths>

QString emGetf_OutlookExePath()
{
    return Get_ParamINI(QString(), QString(), zym::ini::kParams, zym::ini::kMailProgramPath);
}

bool File_OpenDocument(const QString &path)
{
    if (path.isEmpty())
        return false;
    if (!File_Exists(path)) {
        ShowErr(path + QStringLiteral(" does not Exist or is already open!"));
        return false;
    }
    if (!path.endsWith(QLatin1String(".eml"), Qt::CaseSensitive))
        return true;

    const QString mailProgram = emGetf_OutlookExePath();
    if (mailProgram.isEmpty()) {
        const zym::Status opened = zym::DesktopOpener::current().open(path);
        if (!opened) {
            ShowErr(opened.errorText());
            return false;
        }
        return true;
    }

    // A bare name is looked for on the PATH; a path must name a program that is there.
    const QString program = mailProgram.contains(QLatin1Char('/'))
                                ? (QFileInfo(mailProgram).isExecutable() && File_Exists(mailProgram) ? mailProgram
                                                                                                     : QString())
                                : QStandardPaths::findExecutable(mailProgram);
    if (program.isEmpty()) {
        ShowErr(QStringLiteral("Mail program not found! (") + mailProgram + QLatin1Char(')'));
        return false;
    }
    // The windows keep running while the mail program is open; the screen's refresh waits for it.
    const zym::ScreenWork working;
    zym::ProcessOptions options;
    options.windowStyle = zym::WindowStyle::MaximizedFocus;
    // The file travels as one argument, never through a shell, whatever its name holds. What the
    // mail program returns does not matter: only that it has ended.
    const zym::Result<int> ended = zym::ProcessRunner::runAndWait(program, {path}, options);
    if (!ended && ended.error().code == static_cast<int>(zym::ProcessFailure::NotStarted)) {
        ShowErr(ended.errorText());
        return false;
    }
    return true;
}

void Folder_Explore(const QString &path)
{
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    const zym::Status opened = zym::DesktopOpener::current().open(folder);
    if (!opened)
        ShowErr(opened.errorText());
}
