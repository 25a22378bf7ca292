// LauncherFiles: the launcher's file, folder, user and program helpers, each reporting its own failures.
#include "startup/LauncherFiles.h"

#include "common/FileHelpers.h"
#include "common/StringHelpers.h"
#include "common/SystemHelpers.h"
#include "platform/files/FileOps.h"
#include "platform/process/LoginName.h"
#include "platform/process/ProcessRunner.h"
#include "startup/LauncherMessages.h"
#include "startup/LauncherText.h"

#include <QFile>

namespace zym {

LauncherFiles::LauncherFiles(const LauncherMessages &messages, const QString &programFolder)
    : m_messages(messages), m_programFolder(withSlash(programFolder))
{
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
    return !path.isEmpty() && files::fileExists(path);
}

bool LauncherFiles::Folder_Exists(const QString &path) const
{
    return !path.isEmpty() && files::folderExists(path);
}

bool LauncherFiles::File_CanOpen(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text);
}

bool LauncherFiles::File_Delete(const QString &path) const
{
    return !path.isEmpty() && files::deleteFile(path).ok();
}

bool LauncherFiles::File_DeleteYN(const QString &path) const
{
    return File_Delete(path);
}

bool LauncherFiles::File_Rename(const QString &oldPath, const QString &newPath) const
{
    const Status moved = files::moveFile(oldPath, newPath);
    if (!moved) {
        m_messages.ShowWarning(moved.errorText());
        return false;
    }
    return true;
}

bool LauncherFiles::File_Copy(const QString &source, const QString &destination) const
{
    const Status copied = files::copyFile(source, destination, files::Overwrite::Yes);
    if (!copied) {
        m_messages.ShowWarning(copied.errorText());
        return false;
    }
    return true;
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
    if (files::createFolder(parent))
        (void)files::createFolder(path);
}

bool LauncherFiles::Folder_CreatePath(const QString &path) const
{
    if (!Folder_Exists(path))
        Folder_Create(path);
    return true;
}

QString LauncherFiles::Get_WindowsUserName() const
{
    const Result<QString> name = processLoginName();
    if (!name) {
        m_messages.ShowWarning(name.errorText());
        return QString();
    }
    QString trimmed = name.value();
    return strTrimNulls(trimmed);
}

Result<qint64> LauncherFiles::zShellExecute_RunAs(const QString &program, const QStringList &arguments,
                                                  WindowStyle style) const
{
    ProcessOptions options;
    options.windowStyle = style;
    Result<qint64> started = ProcessRunner::startElevated(program, arguments, options);
    if (!started)
        m_messages.ShowWarning(started.errorText());
    return started;
}

} // namespace zym
