// DataFiles: where the four data files lie by the "DataLink" settings, and the cached handles the filer and the agent open on them.
#pragma once

#include "common/DataFileRegistry.h"
#include "platform/db/Database.h"

#include <QString>

#include <memory>

// Paths from the "DataLink" section of the program's own "ZymAgent.Ini", read afresh on every call,
// so the reset that callers pass after rewriting the keys needs nothing further.
QString prmGetf_DataFilePath();                        // DataFilePath with a closing "/" ("/" when empty)
QString prmGetf_DataFilePath_2();                      // DataFilePath, "/" added only to a value
QString prmGetf_DataFilePath2();                       // the same as prmGetf_DataFilePath, for the agent's options dialog
QString prmGetf_DataFileName();                        // DataFileName
QString prmGetf_DataFileRef(bool reset = false);       // main data file: DataFilePath + DataFileName
// DataFileName_Action; when empty the program's default: "Data.db" in the filer, "Data_Action.db"
// in the agent (common/ProgramRules.h).
QString prmGetf_DataFileName_Action();
QString prmGetf_ActionDataFileRef(bool reset = false); // action data file, in the main file's folder
QString prmGetf_ZymDataPath();                         // ZymDataPath, "/" added only to a value
QString prmGetf_ZymDataFileName();                     // ZymDataFileName
QString prmGetf_EmailDataFileRef(bool reset = false);  // e-mail data file: ZymDataPath + ZymDataFileName
QString prmGetf_EmailDataFileRef2();                   // the same path, which the e-mail handles open
QString prmGetf_MailboxDataFileRef();                  // the same path, for the mailbox handle
QString prmGetf_TempFileName();                        // TempFileName: the work database, in the program folder
QString prmGetf_TempTemplateFileName();                // "TEMP" + TempFileName: the filer's template, beside it
// The full path the work database has by the settings (program folder + TempFileName), whether or
// not it exists yet; empty when TempFileName is not set.
QString prmGetf_TempDataFileRef();
QString Getf_TempDBFileRef();                          // gsTempDBFile
// "DataLink" CodeFilePath, the folder of the agent's work-database template, read on every call;
// trimmed and given a closing "/" unless it already ends in one, so a missing key gives "/" alone.
QString prmGetf_CodeFilePath();

// The cached handles, opened on first use (shared, read-write, with the other three files attached
// under the schema names of common/DataSchemas.h) and kept until the program closes them. Callers
// never close a cached handle nor keep its pointer beyond their own work. nullptr when the file
// could not be opened (the failure has been reported) or when reset is given, which closes the
// cached handle so that the next call opens the file again. newHandle is accepted for the callers
// that ask for a one-off handle: the cached one serves them.
//
// How a failure is reported follows the program's rules (common/ProgramRules.h): in the filer the
// main file is silent when only locked (the caller's own report follows) and reported otherwise;
// in the agent a main or action file that cannot be opened ends the run (the failure is flagged,
// "Failed open database - <path>" is logged, the error reported unless the file was only locked,
// the run asked to stop) and the two files are not tried again in this run, a handle already open
// still being given. The e-mail, work and (in the filer) action files are shown in a plain box,
// "<error> EmailDB()", "<error> TempDB()", "<error> ActionDB()". Under AUTO such boxes go to the log.
zym::Database *CurrentDB(bool newHandle = false, bool reset = false); // main (CRM) data
// The work database: the program folder + TempFileName. A missing file is first copied from its
// template (the filer's "TEMP" + TempFileName beside it, the agent's TempFileName in
// prmGetf_CodeFilePath), and the program waits for the copy to settle (7 seconds). In the agent a
// file that is there but cannot be used is replaced from the same template first, and the run
// told so; where that fails it is reported and the run asked to stop
// (ProgramRules::unusableWorkReplaced). So is, without anything being opened or made, a work file
// that cannot be had at all: a folder, a link or the template's own file under its name, a missing
// one without its template, or one in a program folder that does not take the files written beside
// it; the report names the file and says what to do. A file so reported is not reported again,
// nor opened, while it and its template stay as they were. Its full path is kept in gsTempDBFile.
zym::Database *TempDB(bool newHandle = false, bool reset = false);
zym::Database *EmailDB(bool reset = false);  // e-mail data
zym::Database *ActionDB(bool reset = false); // action data
// The e-mail data file for the mailbox lookups. In the filer the EmailDB handle itself. In the
// agent a second cached handle, on the e-mail file alone (the lookups read its mailbox rows): a missing file is reported ("Mailbox Data File: <path> does not
// exist!!") and the open is still tried; a failure is reported as "MailboxDB() error on file
// <path>: Error: <error>" and gives nullptr.
zym::Database *MailboxDB();
// A further handle of its own on the main data file, for one lookup: it closes when the caller
// drops it. nullptr on failure, handled as a failure of CurrentDB.
std::unique_ptr<zym::Database> CurrentDB_NewHandle();
// The main data file for a lookup that only reads: the cached handle. The lookups read settings
// and records that no open write on that handle has changed, so they see what a handle of their
// own would see, without opening the three files and reading their schemas again for each one.
// nullptr once the main or the action file failed to open in a run that this ends.
zym::Database *CurrentDB_Lookup();

namespace zym {

// The registry behind the handles, with the rules it works by: the paths above, and the work
// database made from its template.
DataFileRegistry &dataFiles();
DataFileRules dataFileRules();

// Closes every handle (the program's end; tests end each case with it).
void closeDataFiles();

// The pause after the work database was copied from its template, 7 seconds unless a test sets
// another.
void setWorkTemplatePause(double seconds);

// The handle MailboxDB gives, with why it cannot be had as its error instead of a report (the
// missing file's message is not shown either).
Result<Database *> mailboxDatabase();

// Why the file of that kind is not open, for a report: why its last opening failed, else the
// fallback text.
QString openFailureText(DatabaseKind kind, const QString &fallback);

} // namespace zym
