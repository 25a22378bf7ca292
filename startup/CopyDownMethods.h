// CopyDownMethods: the three ways of bringing the local copy of an application up to date.
#pragma once

#include "startup/ProgramStartCheck.h"

#include <QString>

namespace zym {

class LauncherContext;
class StagedCopy;

// A start check of programs that, with the copy-down messages on, tells a user waiting for a slow
// check so: saying, with the program's file name for "%1".
ProgramStartCheck startCheckTelling(LauncherContext &context, const QString &saying);

// Method 1 runs an install program; methods 2 and 3 copy the files listed in "CopyDown.Ini" from
// the server folder. Methods 2 and 3 copy every file beside the local folder and check it first
// (each program among them must start), so the local copy is either brought up to date whole or
// left as it was. Each method answers whether the copy-down succeeded and reports its failures
// itself.
class CopyDownMethods {
public:
    static constexpr int kMethod2Files = 20;
    static constexpr int kMethod3Files = 30;

    explicit CopyDownMethods(LauncherContext &context);

    // One file of the application's set: where it comes from in the server folder, and its place
    // relative to the local folder.
    struct ListedFile {
        QString source;
        QString relative;
    };
    // The files of the application's set as the configured method lists them ("CopyDown.Ini"
    // [FileList], File1 to File20 for method 2, to File30 for method 3, an entry of method 3 at
    // CopyDown3_Destination), the code file among them; the code file alone for method 1, whose
    // install program knows its own files. Entries that name no place inside the folder are left out.
    QList<ListedFile> listedFiles(const QString &serverPath, const QString &codeFile) const;
    // The release as the settings name it now, as one text: the server folder, the method, its list
    // of files ("CopyDown.Ini" [FileList], as the method reads it), the code file, the version file
    // and how versions are compared. A release is noted as refused together with it, and the note
    // counts only while the settings name the release so.
    QString releaseNamed(const QString &serverPath) const;
    // The files of the share that a copy-down of the whole release copies, as the settings list them
    // now (method 2 or 3; none for any other): the listed entries, below the server folder.
    QStringList releaseSources(const QString &serverPath) const;
    // Brings down again, by the configured method, only the listed files at those places (method 2
    // or 3; false for any other method, which copies no list).
    bool CopyDown_Again(const QString &serverPath, const QString &localPath, const QStringList &relatives);

    // Runs [Params] InstallFile from the launcher's folder, hidden, and waits for it to end; a
    // missing program, one that cannot start and one that ends with an exit code other than 0
    // count as failed; started without a display, the message says what such a program lacks. The
    // application's file (codeFile below the local folder) must then pass the checks of a copied
    // program; when it does not, the files it and the version file (the trigger file) replaced are
    // put back, a version file that was not there before is removed, and the copy-down counts as
    // failed: the next start then tries again.
    bool CopyDown1(const QString &localPath, const QString &codeFile);
    // File1 to File20 from the server folder to the same names below the local folder, then the
    // server's trigger file to the local trigger path (CopyDownDriver::localTriggerPath, where the
    // version check reads it), the trigger file with the others and put in place after them. A
    // program among the files that is not whole or cannot start is not put in place. A trigger
    // file missing on the server is passed over when the version check does not read it. Every
    // file is copied only once this computer has seen it unchanged on the server for [CopyDown]
    // SettleSecs: files it has not seen so long yet are watched in this start for what is left of
    // it. only: the places of the listed files to copy (all when empty; the trigger file then
    // stays as it is).
    bool CopyDown2_Files(const QString &serverPath, const QString &localPath, const QString &serverTriggerPath,
                         const QString &localTriggerPath, const QStringList &only = {});
    // Copies over the destination, once the source has stood unchanged for [CopyDown] SettleSecs,
    // by one rename; a failure shows "Copy Error: Source: ..." and gives false.
    bool CopyDown_CopyFile(const QString &source, const QString &destination);
    // Creates the listed folders, then copies File1 to File30, each into the local folder or into
    // the first-level folder its entry names, as method 2 does. only: as for CopyDown2_Files.
    bool CopyDown3_All(const QString &serverPath, const QString &localPath, const QStringList &only = {});
    bool CopyDown3_Folders(const QString &localPath);
    // One entry of method 3 into the copy (which copies all entries together once they are staged):
    // from the server folder to CopyDown3_Destination below the local folder, whose first-level
    // folder is made when the entry names one inside it. note: what the status window shows while
    // the entry is staged.
    static void CopyDown3_One(StagedCopy &copy, const QString &entry, const QString &serverPath, const QString &localPath,
                              const QString &note = QString());
    // Where method 3 puts an entry, relative to the local folder: its first folder level and its
    // file name ("A/B/c.txt" goes to "A/c.txt").
    static QString CopyDown3_Destination(const QString &entry);

    // Whether the last copy of method 2 or 3 failed only because a file of the share is still being
    // written (it changed while it was copied or watched): nothing is wrong, the log says which
    // file, and a later start copies it.
    bool heldBack() const { return m_heldBack; }

private:
    bool runInstallProgram(const QString &installProgram);

    LauncherContext &m_context;
    bool m_heldBack = false;
};

} // namespace zym
