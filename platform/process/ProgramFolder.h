// ProgramFolder: the folder of the running program's file, found however that file was replaced after the start.
#pragma once

#include <QString>

namespace zym {

// The folder that holds the running program's file, with every link in its path resolved and no
// closing "/"; empty when the system does not tell it.
//
// The system names the running file by the path it was started from. Once another file has been
// renamed over that path (a copy-down putting a new release in place while this run starts), the
// running file has no name any more and the system shows the old path followed by " (deleted)":
// the file is gone from the folder, but the folder is still the one it was started from. So only
// the folder part of that path is taken, never the file itself.
QString runningProgramFolder();

} // namespace zym
