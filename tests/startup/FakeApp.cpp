// zym_test_fakeapp: a stand-in application for the launcher tests that writes down how it was started.
//
// Into the file named by $ZYM_TEST_ECHO_FILE it writes one line per item: each argument (argv[0]
// first) as "ARG=", then "STYLE=" and $ZYM_WINDOW_STYLE (or "STYLE-UNSET"), "PASSWORD=" and
// $ZYM_RUNNER_PASSWORD (or "PASSWORD-UNSET"), "VERSION=" and $ZYM_TEST_APP_VERSION. The file appears
// whole, by a rename. When $ZYM_TEST_APP_HOLD_FILE names a file, the program then stays running
// until that file exists (at most a minute, and no longer than the file's folder exists), so that
// tests can see it hold its lock. At its end it exits with $ZYM_TEST_APP_EXIT (0 when unset), or,
// when that reads "abort", is ended by a signal.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string variable(const char *name, const char *unset)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string(unset);
}

} // namespace

int main(int argc, char **argv)
{
    const char *target = std::getenv("ZYM_TEST_ECHO_FILE");
    if (!target || !*target)
        return 2;
    const std::string temporary = std::string(target) + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        for (int i = 0; i < argc; ++i)
            out << "ARG=" << argv[i] << '\n';
        out << "STYLE=" << variable("ZYM_WINDOW_STYLE", "STYLE-UNSET") << '\n';
        out << "PASSWORD=" << variable("ZYM_RUNNER_PASSWORD", "PASSWORD-UNSET") << '\n';
        out << "VERSION=" << variable("ZYM_TEST_APP_VERSION", "") << '\n';
        if (!out)
            return 3;
    }
    if (std::rename(temporary.c_str(), target) != 0)
        return 4;

    const char *hold = std::getenv("ZYM_TEST_APP_HOLD_FILE");
    if (hold && *hold) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        const std::filesystem::path holdPath(hold);
        // The test's folder going away ends the wait too, so that no stand-in outlives its test.
        while (!std::filesystem::exists(holdPath) && std::filesystem::exists(holdPath.parent_path()) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string exit = variable("ZYM_TEST_APP_EXIT", "0");
    if (exit == "abort")
        std::abort();
    return std::atoi(exit.c_str());
}
