// AgentDataFiles: the agent's handles on its main, action, e-mail and work databases, its second e-mail handle, and single-lookup handles.
#pragma once

#include "common/DataFileRegistry.h"
#include "platform/db/Database.h"

#include <memory>

// Each cached handle is opened on first use (shared, read-write, with the other files attached
// under the schema names of common/DataSchemas.h) and kept until the program ends. Callers never
// close a cached handle nor keep its pointer beyond their own work.
//
// When the main or the action data file cannot be opened the run cannot go on: gfDBOpenFailedYN
// is set, "Failed open database - <path>" is logged, the error is reported through ShowErr unless
// the file was only locked by another program, the run is asked to stop (RunStop.h), and nullptr
// comes back, which every caller treats as a failed step. After that the two files are not tried
// again in this run (a handle already open is still given).

// The main (CRM) data file.
zym::Database *CurrentDB();
// A further handle of its own on the main data file, for one lookup: it closes when the caller
// drops it. nullptr on failure, handled as above.
std::unique_ptr<zym::Database> CurrentDB_NewHandle();
// The main data file for a lookup that only reads: the cached handle. The lookups read settings
// and records that no open write on that handle has changed, so they see what a handle of their
// own would see, without opening the three files and reading their schemas again for each one.
// nullptr once the main or the action file failed to open in this run, as for
// CurrentDB_NewHandle.
zym::Database *CurrentDB_Lookup();
zym::Database *ActionDB();
// The e-mail data file; a failure is shown as "<error> EmailDB()" and gives nullptr.
zym::Database *EmailDB();
// A second cached handle on the e-mail data file, for the mailbox lookups. A missing file is
// reported ("Mailbox Data File: <path> does not exist!!") and the open is still tried; a failure
// is reported as "MailboxDB() error on file <path>: Error: <error>" and gives nullptr.
zym::Database *MailboxDB();
// The work database: the program folder + "DataLink" TempFileName. A missing file is first copied
// from the file of the same name in prmGetf_CodeFilePath, and the agent waits for the copy to
// settle (7 seconds). A failure is shown as "<error> TempDB()" and gives nullptr. Its full path is
// kept in gsTempDBFile.
zym::Database *TempDB();
// The full path the work database has by the settings (program folder + TempFileName), whether or
// not it exists yet; empty when TempFileName is not set.
QString prmGetf_TempDataFileRef();

// These reports are plain boxes in an interactive run; under AUTO they go to the log (the UI
// services of an unattended run write every box there) and nothing waits.

namespace zym {

// The registry behind the cached handles.
DataFileRegistry &agentDataFiles();

// Closes every handle (the program's end; tests end each case with it).
void closeAgentDataFiles();

// The pause after the work database was copied from its template, 7 seconds unless a test sets
// another.
void setAgentWorkTemplatePause(double seconds);

} // namespace zym
