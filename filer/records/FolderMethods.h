// FolderMethods: listing a folder into the work table yyFile, finding a job's existing folder there, and the folder picker.
#pragma once

#include <QString>

// Empties yyFile and lists the folder's entries into it (plain files and sub-folders, without
// hidden ones, in name order): each entry's FolderName and, when it holds a blank, the text before
// the first blank (FolderName_Part1) and after it (FolderName_Part2), both trimmed; the logged-on
// user's number. The listing stops after the first entry whose FolderName_Part1 is the sought name
// (trimmed, case counting). An empty folder path means DocPathJob; when that is not set up either,
// nothing is listed (no folder stands in for it). A folder that cannot be read is reported through
// ShowErr and leaves yyFile empty.
void Folder_List_ToYYFile(const QString &folderPath, const QString &soughtName);

// The existing folder of a job in DocPathJob: the rest of the name of the first entry that starts
// with the job number (trimmed) and a blank, trimmed ("- Harbour Wall" for "1234 - Harbour Wall");
// empty for an empty number or when there is none. Lists the folder into yyFile (above).
QString Getf_JobFolder_Existing(const QString &jobNo);
// The whole name of that entry in the last listing; empty when it holds none.
QString Getf_JobFolder_ListedName(const QString &jobNo);

// The folder picker titled "Select Folder": the chosen folder's full path, or empty text when the
// user cancelled.
QString Folder_Select();
