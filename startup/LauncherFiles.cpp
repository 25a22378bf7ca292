// LauncherFiles: the launcher's file, folder, user and program helpers, each reporting its own failures.
#include "startup/LauncherFiles.h"

#include "common/FileHelpers.h"
#include "common/StringHelpers.h"
#include "common/SystemHelpers.h"
#include "platform/files/FileOps.h"
#include "platform/process/ProcessRunner.h"
#include "startup/LaunchCommand.h"
#include "startup/LauncherMessages.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryFile>
#include <QTimer>

#include <memory>

namespace zym {

namespace {

// How often a start with raised rights is looked at until it has ended.
constexpr int kElevationWatchMs = 250;

} // namespace

// The messages are held by reference and must outlive this object. m_messages is declared first,
// so it is bound before the body calls warn().
LauncherFiles::LauncherFiles(const LauncherMessages &messages, const QString &programFolder)
    : m_messages(messages), m_programFolder(withSlash(programFolder))
{
    // Common's rename and copy take these rules, so their failures reach ShowWarning without a
    // check at each call.
    m_fileRules.report = warn();
}

std::function<void(const QString &)> LauncherFiles::warn() const
{
    // Captures the messages and not this, so a copy of the callback stays usable for as long as
    // the messages live.
    return [&messages = m_messages](const QString &reason) { messages.ShowWarning(reason); };
}

QString LauncherFiles::Get_AppPathSlash() const
{
    return m_programFolder;
}

QString LauncherFiles::Get_AppVersion()
{
    return ::Get_AppVersion();
}

QString LauncherFiles::Get_VersionText()
{
    return QStringLiteral("Version ") + Get_AppVersion();
}

bool LauncherFiles::File_Exists(const QString &path) const
{
    return ::File_Exists(path);
}

bool LauncherFiles::Folder_Exists(const QString &path) const
{
    return ::Folder_Exists(path);
}

bool LauncherFiles::File_CanOpen(const QString &path) const
{
    // Opening is itself the test; the file is closed again when the local object goes out of
    // scope.
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text);
}

bool LauncherFiles::File_Delete(const QString &path) const
{
    return ::File_Delete(path);
}

bool LauncherFiles::File_DeleteYN(const QString &path) const
{
    return File_Delete(path);
}

bool LauncherFiles::File_Rename(const QString &oldPath, const QString &newPath) const
{
    return ::File_Rename(oldPath, newPath, m_fileRules);
}

bool LauncherFiles::File_Copy(const QString &source, const QString &destination) const
{
    return ::File_Copy(source, destination, m_fileRules);
}

void LauncherFiles::Folder_Create(const QString &path) const
{
    if (Folder_Exists(path)) {
        m_messages.ShowBox(QStringLiteral("Folder already exists!!"));
        return;
    }
    const Status created = files::createFolder(path);
    if (created || created.error().code != static_cast<int>(files::FileError::ParentMissing))
        return;
    // Only one missing level is made up, and never the root folder itself.
    const QString parent = fleGet_ParentFolder(path);
    if (parent.isEmpty() || parent == QLatin1String("/"))
        return;
    // For "/data/a/b" with only "/data" present, "a" is made and then "b". With "/data" missing
    // too, making "a" fails and nothing is created.
    if (files::createFolder(parent))
        (void)files::createFolder(path);
}

bool LauncherFiles::Folder_CreatePath(const QString &path) const
{
    // Asking first keeps Folder_Create from showing its "Folder already exists!!" box for a folder
    // that is simply there.
    if (!Folder_Exists(path))
        Folder_Create(path);
    return true;
}

QString LauncherFiles::Get_WindowsUserName() const
{
    return ::Get_WindowsUserName(warn());
}

Result<qint64> LauncherFiles::zShellExecute_RunAs(const QString &program, const QStringList &arguments,
                                                  WindowStyle style) const
{
    ProcessOptions options;
    options.windowStyle = style;
    // pkexec says on its error output when it refuses to raise rights: kept, so that the user is
    // told in a box once the start has ended.
    auto errors = std::make_shared<QTemporaryFile>();
    // Without a temporary file errorFile stays empty: the program is started all the same, and
    // only the later report of a refusal is given up.
    if (errors->open())
        options.errorFile = errors->fileName();
    Result<qint64> started = ProcessRunner::startElevated(program, arguments, options);
    if (!started) {
        m_messages.ShowWarning(started.errorText());
        return started;
    }
    // The watch needs a file to read and an application object to own its timer; lacking either,
    // the caller just gets the process id.
    if (options.errorFile.isEmpty() || !QCoreApplication::instance())
        return started;
    const qint64 pid = started.value();
    const LauncherMessages *messages = &m_messages;
    auto *watch = new QTimer(QCoreApplication::instance());
    // The shared pointer in the capture keeps the temporary file on disk after this method
    // returns; it is removed when the timer and its connection go. The messages are captured as a
    // bare pointer, so they must live as long as the watch.
    QObject::connect(watch, &QTimer::timeout, watch, [watch, errors, pid, program, messages] {
        if (processIsRunning(pid))
            return;
        // Stopped before the box, so that an event loop run by the box cannot bring another tick
        // and a second warning. deleteLater, not delete, because the captures of this running
        // lambda belong to the timer's connection.
        watch->stop();
        watch->deleteLater();
        QFile said(errors->fileName());
        const QStringList refusals =
            said.open(QIODevice::ReadOnly) ? ProcessRunner::elevationRefusals(said.readAll()) : QStringList();
        // Without a refusal in the output nothing is shown, whatever else the program wrote there.
        if (!refusals.isEmpty())
            messages->ShowWarning(QStringLiteral("%1 was not started: administrator rights were not given.\n").arg(program) +
                                  refusals.join(QLatin1Char('\n')));
    });
    watch->start(kElevationWatchMs);
    return started;
}

} // namespace zym
