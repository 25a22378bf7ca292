// FilerDocuments: opening a saved message in the mail program and a folder in the file manager.
#pragma once

#include <QString>

// The mail program that opens saved messages: "Params" MailProgramPath of the filer's
// "ZymAgent.Ini" (a path, or a program name found on the PATH); empty: the desktop's choice.
QString emGetf_OutlookExePath();

// Opens a saved message file (".eml", lower case) in the mail program. An empty path gives false
// quietly; a missing file and a mail program that cannot be found are reported through ShowErr and
// give false; a file of another kind needs no opening and gives true. A configured mail program
// is started with the file as its argument and waited for; without one the desktop's opener opens
// the file and the call returns at once.
bool File_OpenDocument(const QString &path);

// Opens a folder in the desktop's file manager without waiting; failures go to ShowErr.
void Folder_Explore(const QString &path);
