// FileHelpers: the program folder, file and folder tests, sizes, dates, versions, path parts, text
// files, and copying, moving, deleting and creating files and folders.
#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace zym {

// What the programs do differently in these helpers. The filer keeps the defaults.
struct FileHelperRules {
    enum class Reports {
        // A failed rename goes to the log in two lines; a failed copy is reported twice.
        Filer,
        // A failed rename or copy is reported once through ShowErr with the paths.
        Agent,
    };
    Reports reports = Reports::Filer;
    // A missing file is dated at the current time of day on the zero date instead of the zero
    // date itself, so that time numbers made from it still differ.
    bool missingFileDatedNow = false;
    // When set, a failed rename or copy is reported here once, with its reason, in place of the
    // reports above: a program with reports of its own (the launcher's warning box, the
    // installer's plain box) passes them in.
    std::function<void(const QString &reason)> report;
};

void setFileHelperRules(const FileHelperRules &rules);
const FileHelperRules &fileHelperRules();

// Makes Get_AppPath and Get_AppPathSlash answer folder instead of the running program's folder
// (tests point a program at a folder of their own); an empty text goes back to the real one.
void setAppPathOverride(const QString &folder);

// The date that stands for no date: 30 December 1899, midnight.
QDateTime zeroDateTime();

// Why a path cannot name a file (it is empty, or holds a NUL or another control character such as
// a line break); an empty text when it can.
QString pathCharacterProblem(const QString &path);

} // namespace zym

// The program folder, ending in "/".
QString Get_AppPath();
QString Get_AppPathSlash();

// Path parts. "/" is the separator; the file system is not consulted.
// The text after the last "/" (empty for a path ending in "/").
QString fleGet_Path_Last(const QString &path);
QString fleGet_FileName(const QString &path);
// The path less its last component, ending in "/"; empty for a bare name.
QString fleGet_Path(const QString &path);
// The folder above a folder path (with or without its closing "/"), ending in "/"; "/" alone for
// the root and for an empty text.
QString fleGet_ParentFolder(const QString &path);

bool File_Exists(const QString &path);
bool Folder_Exists(const QString &path);

// The version a program file carries; empty for a missing file or one without a version.
QString fleGet_FileVersion(const QString &path);
// Size in bytes; 0 for a missing file, silently.
qint64 fleGet_FileSize(const QString &path);
// Size in bytes; a missing file is reported through ShowErr and gives 0.
qint64 fleGet_FileLen(const QString &path);
// Time of last change; zeroDateTime() for a missing file (see FileHelperRules).
QDateTime fleGet_DateLastModified(const QString &path);

// Text files by number: mode is exactly "Input", "Output" or "Append". 0 on failure: an unknown
// mode is reported through ShowErr; a failed opening through ShowWarning when showErrors is set.
int File_Open2(const QString &path, const QString &mode, bool showErrors);
bool File_PrintLine(int fileNumber, const QString &text, bool showErrors);
void File_Close(int fileNumber, bool showErrors = false);

// An empty file at the path (an existing one is emptied).
bool File_Create(const QString &path);
// Deletes a file, never a read-only one; false without a message when it could not.
bool File_Delete(const QString &path);
// Moves a file to the destination; an existing destination is never replaced.
bool File_Rename(const QString &source, const QString &destination);
// Copies a file, replacing an existing destination; the destination is never left half-written.
bool File_Copy(const QString &source, const QString &destination);
// The same two, reporting a failure by the rules given instead of the program's.
bool File_Rename(const QString &source, const QString &destination, const zym::FileHelperRules &rules);
bool File_Copy(const QString &source, const QString &destination, const zym::FileHelperRules &rules);

// Creates one folder (its parent must exist); failures are reported through ShowErr. A folder that
// is already there (another program made it meanwhile) is only warned about, and gives true.
bool Folder_Create(const QString &path);
// Creates a folder and, when missing, the folder above it (two levels at most); true when the
// folder exists afterwards.
bool Folder_CreatePath(const QString &path);
// Creates every missing folder of the path from the top down; each failure is reported with its
// folder. True only when the folder exists afterwards.
bool Folder_CreatePathAll(const QString &path);
// Whether a file is at the path; a path that cannot name a file is reported
// ("Fn: File_ExistsYN1(): <path> - <why>") and gives false.
bool File_ExistsYN1(const QString &path);
