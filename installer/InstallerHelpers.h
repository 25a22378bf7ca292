// InstallerHelpers: the installer's boxes, null replacement, name and path parts, and file and folder helpers.
#pragma once

#include <QString>
#include <QVariant>

// The installer's helpers keep its own error convention: each catches its own failure, shows the
// reason in a plain box where the caller relies on being told, and returns a neutral value.
// Paths use "/" as their separator.
namespace zym::installer {

// A plain box with the text and an OK button, titled with the program's name.
void ShowMsg(const QString &text);
// A Yes/No box titled "Confirmation" with No as the default button; true for Yes.
bool ShowConfirm(const QString &text);

// The default when the value is Null (or was never set); 0 when the value is an empty text and the
// default is 0; otherwise the value.
QVariant Nz(const QVariant &value, const QVariant &defaultValue);

// The program's folder followed by "/".
QString Get_AppPathSlash();

// The text after the first "."; empty when there is none (common's strGet_BeforeDot gives the
// other half).
QString strGet_AfterDot(const QString &text);
// The text after the last "/"; the whole text when there is none.
QString fleGet_Path_Last(const QString &path);
QString fleGet_FileName(const QString &path);
// The path without its last component, keeping the "/" before it; empty for a bare name.
QString fleGet_Path(const QString &path);
// The folder above a folder given with or without its closing "/", ending in "/"; "/" for a
// folder just below the root.
QString fleGet_ParentFolder(const QString &folder);

// Moves (renames) a file; an existing destination is never replaced. A failure is shown in a box.
bool File_Move(const QString &source, const QString &destination);
// Deletes a file; false without a box when it is missing or cannot be deleted.
bool File_Delete(const QString &path);
bool File_Exists(const QString &path);
bool Folder_Exists(const QString &folder);
// Creates one folder below an existing one. An existing folder is refused with "Folder already
// exists!!"; other failures are shown in a box.
bool Folder_Create(const QString &folder);
// Creates a folder and, when needed, the folder above it: two levels at most. True for any
// non-empty argument, made or not; the caller meets a folder that is still missing at its first
// write into it.
bool Folder_CreatePath(const QString &folder);

// Whether a name from the settings can stand for one file inside the install folder: not empty,
// no folder separator, not "." or "..", no control characters. Such names never lead a write
// outside the folder.
bool isPlainFileName(const QString &name);

} // namespace zym::installer
