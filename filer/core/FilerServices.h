// FilerServices: puts the filer's message, log and file-helper rules in place for the system routines.
#pragma once

namespace zym {

// Makes the filer's rules current: ShowErr counts into gnErrorCount and logs "Error: " lines;
// LogIt writes, while gfLoggingYN is set, to gsLogFile (filled from prmGetf_LogFilePath and
// prmGetf_LogFileName when first needed) with the current user's number; the file helpers report
// the filer's way; the shared routines follow the filer's rules (common/ProgramRules.h); a file
// the desktop could not open is reported through ShowErr (DesktopOpener::reportFailure). Called
// once at start-up, before anything is reported; calling it again is harmless.
void installFilerServices();

} // namespace zym
