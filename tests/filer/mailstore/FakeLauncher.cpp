// zym_test_fakelauncher: a stand-in launcher for the agent-control tests that writes down how it was started.
//
// It appends one line per argument (argv[0] first) as "ARG=" and a closing "END" line to the file
// named by $ZYM_TEST_LAUNCH_FILE. When $ZYM_TEST_LAUNCH_READ_FOLDER names a folder, it then acts as
// an agent that takes the filing request there: it appends "REQUEST=" and the request's nEmailID
// line and removes the unread-request marker. It ends with the exit code in $ZYM_TEST_LAUNCH_EXIT
// (0 when unset).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char **argv)
{
    const char *target = std::getenv("ZYM_TEST_LAUNCH_FILE");
    if (!target || !*target)
        return 2;
    std::ofstream out(target, std::ios::binary | std::ios::app);
    for (int i = 0; i < argc; ++i)
        out << "ARG=" << argv[i] << '\n';
    const char *folder = std::getenv("ZYM_TEST_LAUNCH_READ_FOLDER");
    if (folder && *folder) {
        std::ifstream request(std::string(folder) + "Vars.Ini");
        std::string line;
        while (std::getline(request, line)) {
            if (line.rfind("nEmailID=", 0) == 0)
                out << "REQUEST=" << line << '\n';
        }
        std::remove((std::string(folder) + "Vars.Ini.pending").c_str());
    }
    out << "END\n";
    out.close();
    const char *exitCode = std::getenv("ZYM_TEST_LAUNCH_EXIT");
    return exitCode ? std::atoi(exitCode) : 0;
}
