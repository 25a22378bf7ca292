// zym_test_argecho: a stand-in program for the process tests that writes down how it was started.
//
// Into the file named by $ZYM_TEST_ECHO_FILE it writes NUL-separated records: each argument
// (argv[0] first), then "STYLE=" and $ZYM_WINDOW_STYLE (or "STYLE-UNSET"), "CWD=" and its working
// folder, "PPID=" and its parent's process id. The file appears whole, by a rename, so a test that
// waits for it never reads half of it.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

int main(int argc, char **argv)
{
    const char *target = std::getenv("ZYM_TEST_ECHO_FILE");
    if (!target || !*target)
        return 2;
    const std::string temporary = std::string(target) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < argc; ++i)
            out << argv[i] << '\0';
        const char *style = std::getenv("ZYM_WINDOW_STYLE");
        if (style)
            out << "STYLE=" << style << '\0';
        else
            out << "STYLE-UNSET" << '\0';
        char folder[PATH_MAX] = {};
        out << "CWD=" << (::getcwd(folder, sizeof folder) ? folder : "") << '\0';
        out << "PPID=" << ::getppid() << '\0';
        if (!out)
            return 3;
    }
    return std::rename(temporary.c_str(), target) == 0 ? 0 : 4;
}
