// DataFiles: where the filer's four data files lie, their cached handles, and the upkeep of the work database.
#pragma once

#include "common/DataFileRegistry.h"
#include "platform/db/Database.h"

#include <QString>

// Paths from the "DataLink" section of the filer's "ZymAgent.Ini", read afresh on every call.
QString prmGetf_DataFilePath();                       // DataFilePath with a closing "/" ("/" when empty)
QString prmGetf_DataFilePath_2();                     // DataFilePath, "/" added only to a value
QString prmGetf_DataFileName();                       // DataFileName
QString prmGetf_DataFileRef(bool reset = false);      // main data file: DataFilePath + DataFileName
QString prmGetf_DataFileName_Action();                // DataFileName_Action, "Data.db" when empty
QString prmGetf_ActionDataFileRef(bool reset = false); // action data file, in the main file's folder
QString prmGetf_ZymDataPath();                        // ZymDataPath, "/" added only to a value
QString prmGetf_ZymDataFileName();                    // ZymDataFileName
QString prmGetf_EmailDataFileRef(bool reset = false); // e-mail data file: ZymDataPath + ZymDataFileName
QString prmGetf_TempFileName();                       // TempFileName: the work database, in the program folder
QString prmGetf_TempTemplateFileName();               // "TEMP" + TempFileName: its template, beside it
QString Getf_TempDBFileRef();                         // gsTempDBFile

// The cached handles, opened on first use and shared; nullptr when the file could not be opened
// (the failure has been reported) or when reset is given, which closes the cached handle so that
// the next call opens the file again. The handles reach each other's files through the schema
// names of common/DataSchemas.h. Callers never close a handle nor keep it past their own work.
// newHandle is accepted for the callers that ask for a one-off handle; the filer shares its one.
zym::Database *CurrentDB(bool newHandle = false, bool reset = false); // main (CRM) data
zym::Database *TempDB(bool newHandle = false, bool reset = false);    // work database, made from its template when missing
zym::Database *EmailDB(bool reset = false);                           // e-mail data
zym::Database *ActionDB(bool reset = false);                          // action data
zym::Database *MailboxDB();                                           // the EmailDB handle itself

// Empties every work table whose name begins with "yy" except the favourites cache yyEmailFolder.
void zClear_yyTables();

// Compacts the work database (after asking, when askFirst) into a new file and swaps it in; the
// work database is left closed, and its template is not touched.
void zCompact_TempDB(bool askFirst);

namespace zym {

// The registry behind the four handles, and the rules it works by: the paths above, and the work
// database made from its template.
DataFileRegistry &filerDataFiles();
DataFileRules filerDataFileRules();

// Closes every handle (the program's end; tests end each case with it).
void closeFilerDataFiles();

// The pause after the work database was copied from its template, 7 seconds unless a test sets
// another.
void setWorkTemplateCopyPause(double seconds);

} // namespace zym
