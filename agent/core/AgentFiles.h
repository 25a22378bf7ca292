// AgentFiles: the agent's own file and folder helpers: existence tests, name parts, time-stamped and unique names, parents, folders, moves and deletes.
#pragma once

#include "common/FileHelpers.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

// The shared helpers (common/FileHelpers.h) serve the agent with its rules (installAgentServices):
// File_Exists, Folder_Exists, fleGet_FileName, fleGet_Path, fleGet_ParentFolder, fleGet_FileLen,
// fleGet_DateLastModified (a missing file is dated at the current time of day), File_Open2,
// File_PrintLine, File_Close, File_Create, File_Delete, File_Rename and File_Copy (a failure
// reported once with the paths), Folder_Create and Folder_CreatePath (two levels at most, true
// only when the folder exists afterwards). Paths use "/" as their separator.

// File_ExistsYN1 and Folder_CreatePathAll are the shared ones (common/FileHelpers.h).
bool Get_fFileExistsYN(const QString &path);

// A name (or path) less its extension: everything before the last "." of its last part; the whole
// text when that part has no "." (a "." that starts the part, as in ".profile", is no extension).
QString fleGet_FileNameNoExt(const QString &name);
// The extension: what follows that "."; an empty text when there is none.
QString fleGet_Extension(const QString &name);

// The time of day of the file's last change in ten-thousandths of a day (0 to 9999); the current
// time of day for a missing file.
qint32 fleGet_FileTimeNo(const QString &path);
// The path with "_" and fleGet_FileTimeNo put between its name and its extension
// ("in/Report.pdf" at noon gives "in/Report_5000.pdf"). When a file already has that name, "_2",
// "_3", ... follow the number until the name is free, so a name handed out never stands for a
// file that is already there.
QString File_NameAndFileTime(const QString &path);
// The name (pass the full path, so that the test can see the folder) with "_" and the time of day
// in hundred-millionths of a day, read to the second, put between name and extension; taken names
// get "_2", "_3", ... as above.
QString File_UniqueName(const QString &name);

// The folder above a path (with or without its closing "/"), ending in "/": "/data/mail/" and
// "/data/mail" give "/data/", "/data" gives "/". "/" alone and an empty text give an empty text; a
// bare name has no folder above it and is reported ("Fn:- fleGet_Path_Parent() ...").
QString fleGet_Path_Parent(const QString &path);

// Whether a folder is at the path, as a Boolean; Empty (an invalid QVariant) when the path cannot
// name a folder, which is reported.
QVariant Folder_ExistsYN(const QString &path);

// Moves a file; an existing destination is never replaced. A failure is reported as
// "<why>  Paths: Source-<source> Dest-<destination>" and gives false.
bool File_Move(const QString &source, const QString &destination);
// Deletes a file (never a read-only one); true when it was deleted, false without a report otherwise.
bool File_DeleteYN(const QString &path);

namespace zym {

// The clock of the time-stamped names; empty: the system clock (tests fix the time).
void setAgentFileClock(std::function<QDateTime()> clock);

} // namespace zym
