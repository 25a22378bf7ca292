// LauncherFiles: the launcher's file, folder, user and program helpers, each reporting its own failures.
#pragma once

#include "common/FileHelpers.h"
#include "platform/base/Result.h"
#include "platform/process/WindowStyle.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zym {

class LauncherMessages;

// The routines every part of the launcher calls. Unless a routine says otherwise, a failure shows
// its description through ShowWarning and the routine answers no (or an empty text). The file
// tests, moves, copies and deletes and the login name are common's, reporting through these
// warnings; the folder routines are the launcher's own.
class LauncherFiles {
public:
    // programFolder: the launcher's own folder, where its settings files lie.
    LauncherFiles(const LauncherMessages &messages, const QString &programFolder);

    // The launcher's program folder followed by "/".
    QString Get_AppPathSlash() const;
    // The launcher's own version, "2.0.0", and "Version " followed by it.
    static QString Get_AppVersion();
    static QString Get_VersionText();

    // A file (not a folder) at the path; an empty path is no file.
    bool File_Exists(const QString &path) const;
    bool Folder_Exists(const QString &path) const;
    // The file can be opened for reading; no message either way.
    bool File_CanOpen(const QString &path) const;
    // Deletes the file; no when it is missing, read-only or could not be deleted, without a message.
    bool File_Delete(const QString &path) const;
    bool File_DeleteYN(const QString &path) const;
    // Moves a file; an existing target is never replaced.
    bool File_Rename(const QString &oldPath, const QString &newPath) const;
    // Copies a file over its destination; the destination is never left half-written.
    bool File_Copy(const QString &source, const QString &destination) const;
    // Creates the folder. An existing folder gets the box "Folder already exists!!", whatever the
    // warning switches say. When the folder above is missing it is made first, one level only, and
    // never a root folder; any other failure is ignored.
    void Folder_Create(const QString &path) const;
    // Folder_Create when the folder does not exist yet.
    bool Folder_CreatePath(const QString &path) const;

    // The login name of the user the launcher runs as.
    QString Get_WindowsUserName() const;

    // Starts a program with administrator rights (through pkexec where present) and returns at once
    // with its process id. When pkexec refuses (the user cancels the authentication), the user is
    // told in a warning box once the start has ended, while the caller's event loop runs.
    Result<qint64> zShellExecute_RunAs(const QString &program, const QStringList &arguments,
                                       WindowStyle style = WindowStyle::NormalFocus) const;

private:
    // Hands a failure's reason to the launcher's ShowWarning.
    std::function<void(const QString &)> warn() const;

    const LauncherMessages &m_messages;
    QString m_programFolder;
    FileHelperRules m_fileRules;
};

} // namespace zym
