// DataFiles: the filer's upkeep of its work database, over the shared data-file paths and handles.
#pragma once

#include "common/DataFiles.h"

// The paths, the cached handles (CurrentDB, TempDB, EmailDB, ActionDB, MailboxDB) and the registry
// behind them are the shared ones (common/DataFiles.h), under the filer's rules.

// Empties every work table whose name begins with "yy" except the favourites cache yyEmailFolder and
// the notes of records added for a dialog still open (yyNewRecordOpen).
void zClear_yyTables();

// Compacts the work database (after asking, when askFirst) into a new file and swaps it in; the
// work database is left closed, and its template is not touched.
void zCompact_TempDB(bool askFirst);

namespace zym {

// The filer's names for the shared registry and its rules.
inline DataFileRegistry &filerDataFiles() { return dataFiles(); }
inline DataFileRules filerDataFileRules() { return dataFileRules(); }

// Closes every handle (the program's end; tests end each case with it).
inline void closeFilerDataFiles() { closeDataFiles(); }

// The pause after the work database was copied from its template, 7 seconds unless a test sets
// another.
inline void setWorkTemplateCopyPause(double seconds) { setWorkTemplatePause(seconds); }

} // namespace zym
