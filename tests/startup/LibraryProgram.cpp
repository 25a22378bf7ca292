// zym_test_libraryprogram: a program that needs a library of its own beside it (its run path is
// "$ORIGIN"), bound at once as the system's programs are. Built again for other libraries and run
// paths, the library's work named by ZYM_TEST_LIBRARY_WORK.
//
// Started with the version query alone ("--version") it answers the version of the marker its own
// file carries (one appended by a test) without calling its library; the loader still needs the
// library to start it. Any other start does the library's work and writes "RAN <arguments>" to the
// file named by $ZYM_TEST_ECHO_FILE, so that a test sees which copy ran; a library whose work gives
// a wrong result ends it with status 5.
#include "tests/startup/OwnMarker.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifndef ZYM_TEST_LIBRARY_WORK
#define ZYM_TEST_LIBRARY_WORK ownLibraryWork
#endif

extern "C" int ZYM_TEST_LIBRARY_WORK(int value);

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("%s\n", zym::test::ownMarkerVersion().c_str());
        return 0;
    }
    if (ZYM_TEST_LIBRARY_WORK(argc) != argc + 1)
        return 5;
    const char *echo = std::getenv("ZYM_TEST_ECHO_FILE");
    if (!echo || !*echo)
        return 0;
    std::ofstream out(echo, std::ios::binary | std::ios::app);
    out << "RAN";
    for (int i = 1; i < argc; ++i)
        out << ' ' << argv[i];
    out << '\n';
    return out ? 0 : 3;
}
