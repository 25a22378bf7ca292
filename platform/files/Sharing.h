// Sharing: what keeps a file or folder the programs make or replace in an office folder open to the other accounts that work there.
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

namespace zym::files {

// An office's programs run under several accounts that share its folders through a group (each
// user's own account, the account of the scheduled runs). What one account makes or rewrites there
// must stay open to the others, or their runs stop at it:
// - A file that takes the place of another (a settings file, a log, a work database, a record
//   rewritten by rename) gets that file's group and mode, and as root its owner too.
// - A new file or folder gets the group of its folder where the folder asks for it (set-group-id:
//   the system gives it) or is group-writable; so does a replacing file whose group this account
//   may not give (one of another account's own groups).
// - In a folder its group may write, the group may write what it may read of a file or folder
//   made there.
// A group is given only where this account may (it is one of its groups; root may give any), and a
// mode or owner likewise: what cannot be set stays as the system made it, and the file is written
// all the same. A file that is kept private (no right of the group to read it) stays so.
//
// Each is called on the new file, open, before it takes its name (or just after it was made under
// it), and never on a file of another's.

// Gives fd, a file or folder just made in the folder whose state is folder, what a new one there
// shares.
void shareAsNew(int fd, const struct stat &folder);
// The same, the folder given open (fd) or by its path.
void shareAsNew(int fd, int folderFd);
void shareAsNewIn(int fd, const QString &folderPath);

// Whether a file or folder in the state given has all that shareAsNew would give it in the folder
// (so that a caller need not open it).
bool sharedAsNew(const struct stat &entry, const struct stat &folder);

// Gives fd, a file about to take the place of name in the open folder, what makes a file shared
// there: a plain file that has the name now (a link is not followed) is the file it replaces;
// where there is none it is new there.
void shareInPlaceOf(int fd, int folderFd, const QByteArray &name);
// The same for the file at path (its folder opened for the look).
void shareInPlaceOf(int fd, const QString &path);

} // namespace zym::files
