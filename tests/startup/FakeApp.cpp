// zym_test_fakeapp: a stand-in application for the launcher tests that writes down how it was started.
//
// Into the file named by $ZYM_TEST_ECHO_FILE it writes one line per item: each argument (argv[0]
// first) as "ARG=", then "STYLE=" and $ZYM_WINDOW_STYLE (or "STYLE-UNSET"), "PASSWORD=" and
// $ZYM_RUNNER_PASSWORD (or "PASSWORD-UNSET"), "VERSION=" and $ZYM_TEST_APP_VERSION (the version of the
// marker its own file carries when that is not set). The file appears
// whole, by a rename. When $ZYM_TEST_APP_HOLD_FILE names a file, the program then stays running
// until that file exists (at most a minute, and no longer than the file's folder exists), so that
// tests can see it hold its lock. At its end it exits with $ZYM_TEST_APP_EXIT (0 when unset), or
// ends by a signal as that says: "abort" and "segv" break off by a fault of its own, "killed" is
// killed, and "limit" runs on until the limit of its processor time (one second) stops it;
// "throw" throws an exception and catches it, and ends with 0 once caught (a copy whose tables of
// exceptions are not written breaks off there instead).
//
// Started with the version query alone ("--version") it writes nothing down and, like the system's
// programs, answers the version of the marker its own file carries (one appended by a test), unless
// $ZYM_TEST_APP_VERSION_ANSWER makes it a faulty copy: "hang" runs on (at most two minutes, and no
// longer than the folder it was started from exists; when $ZYM_TEST_APP_HOLD_FILE names a file, it
// answers once that file exists), "crash" is ended by a signal, "status" ends
// with status 7, "other" answers another version; "environment" answers only when it runs as the
// launcher's check must start it (no display, an empty home folder that is its working folder, and
// no settings file in the folder the system shows as its own), and "where" otherwise; "once"
// answers while the file named by $ZYM_TEST_APP_ANSWERED_FILE is not there, and makes it, and ends
// with status 7 once it is (a copy that answers where it is checked and not where it is placed).
// Its own file is the one it was started as, also when a loader started it.
#include "tests/startup/OwnMarker.h"

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

std::string variable(const char *name, const char *unset)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string(unset);
}

int answerVersion()
{
    const std::string fault = variable("ZYM_TEST_APP_VERSION_ANSWER", "");
    if (fault == "hang") {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        const std::filesystem::path folder = std::filesystem::path(zym::test::ownProgramFile()).parent_path();
        const std::string hold = variable("ZYM_TEST_APP_HOLD_FILE", "");
        const auto held = [&hold] { return hold.empty() || !std::filesystem::exists(hold); };
        while (held() && std::filesystem::exists(folder) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (held())
            return 0;
    }
    if (fault == "crash")
        std::abort();
    if (fault == "status")
        return 7;
    if (fault == "once") {
        const std::string answered = variable("ZYM_TEST_APP_ANSWERED_FILE", "");
        if (!answered.empty() && std::filesystem::exists(answered))
            return 7;
        std::ofstream(answered, std::ios::binary) << "answered\n";
    }
    if (fault == "environment") {
        namespace fs = std::filesystem;
        const char *home = std::getenv("HOME");
        const auto holdsSettings = [](const fs::path &folder) {
            std::error_code error;
            for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
                if (entry.path().extension() == ".Ini")
                    return true;
            }
            return false;
        };
        const bool plain = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM") &&
                           home && fs::is_directory(home) && fs::is_empty(home) && fs::equivalent(fs::current_path(), home) &&
                           !holdsSettings(fs::canonical("/proc/self/exe").parent_path());
        if (!plain) {
            std::printf("where\n");
            return 0;
        }
    }
    std::printf("%s\n", fault == "other" ? "9.9.9.9" : zym::test::ownMarkerVersion().c_str());
    return 0;
}

// Thrown from a frame of its own, so that the catch must unwind through the tables.
[[gnu::noinline]] void throwFrom(const std::string &what)
{
    throw std::runtime_error(what);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::string(argv[1]) == "--version")
        return answerVersion();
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
        out << "VERSION=" << variable("ZYM_TEST_APP_VERSION", zym::test::ownMarkerVersion().c_str()) << '\n';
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
    if (exit == "throw") {
        try {
            throwFrom(exit);
        } catch (const std::runtime_error &caught) {
            return std::string(caught.what()) == "throw" ? 0 : 6;
        }
    }
    if (exit == "abort")
        std::abort();
    if (exit == "segv")
        std::raise(SIGSEGV);
    if (exit == "killed")
        std::raise(SIGKILL);
    if (exit == "limit") {
        const rlimit limit{1, 1};
        ::setrlimit(RLIMIT_CPU, &limit);
        volatile unsigned long spin = 0;
        for (;;)
            spin = spin + 1;
    }
    return std::atoi(exit.c_str());
}
