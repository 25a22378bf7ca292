// VersionQuery: the one command every program answers before anything else, and its answer.
#pragma once

namespace zym {

// The whole command line of a version query: the program is started with this one argument.
inline constexpr const char *kVersionQueryArgument = "--version";

// Whether the program was started with the version query and nothing else.
bool isVersionQuery(int argc, char **argv);

// Writes the version that the program's own marker (ZYM_EMBED_VERSION_MARKER) carries, and a line
// end, to the standard output; 0 when written. The marker is read where it lies in the running
// program, so the answer is the version of the file that was started: a launcher compares it with
// the marker it reads in that file. Nothing else is read, opened or made.
int answerVersionQuery(const char *marker);

} // namespace zym
