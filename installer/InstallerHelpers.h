// InstallerHelpers: the installer's plain box, null replacement, file move and folder creation.
#pragma once

#include <QString>
#include <QVariant>

// The installer's helpers keep its own error convention: each catches its own failure, shows the
// reason in a plain box where the caller relies on being told, and returns a neutral value.
// The path parts, the file tests and deletes, Get_AppPathSlash and ShowConfirm are common's
// (common/FileHelpers.h, common/Messages.h), the name checks common/PathChecks.h; what is here
// behaves differently from common's routines of the same name. Where both are in view a call
// names the installer's (installer::Folder_CreatePath): the global ones are found too, through
// QString's namespace.
namespace zym::installer {

// A plain box with the text and an OK button, titled with the program's name.
void ShowMsg(const QString &text);

// The default when the value is Null (or was never set); 0 when the value is an empty text and the
// default is 0; otherwise the value. Unlike common's Nz, a value never set counts as Null.
QVariant Nz(const QVariant &value, const QVariant &defaultValue);

// Moves (renames) a file; an existing destination is never replaced. A failure is shown in a box.
bool File_Move(const QString &source, const QString &destination);
// Creates one folder below an existing one. An existing folder is refused with "Folder already
// exists!!"; other failures are shown in a box.
bool Folder_Create(const QString &folder);
// Creates a folder and, when needed, the folder above it: two levels at most. True for any
// non-empty argument, made or not; the caller meets a folder that is still missing at its first
// write into it.
bool Folder_CreatePath(const QString &folder);

} // namespace zym::installer
