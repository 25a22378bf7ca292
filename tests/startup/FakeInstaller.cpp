// zym_test_fakeinstaller: a stand-in for the installer in the launcher's on-line update tests.
//
// Placed as "Install/installer" below a server folder, it reads "fake-installer.ini" beside itself
// (lines key=value) and appends its command word to "calls.txt" there. For a command holding
// GETVERSIONFILE it deletes the server's HoldReleaseYN.txt, then writes HoldReleaseYN.txt when
// "hold=1", else VersionNo_FTP.txt with the text of "version=" (when there is a "version=" line).
// For DOWNLOAD it copies every file of the folder "release=" into the server folder, each under a
// temporary name first and with its permissions. "stay=1" keeps it running without doing anything
// until "release-me" appears beside it (at most a minute, and no longer than its folder exists);
// "exit=N" ends it with that code.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::map<std::string, std::string> readScript(const fs::path &file)
{
    std::map<std::string, std::string> script;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            script[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return script;
}

void writeWhole(const fs::path &target, const std::string &content)
{
    const fs::path temporary = target.string() + ".XXX";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << content;
    }
    fs::rename(temporary, target);
}

} // namespace

int main(int argc, char **argv)
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const fs::path folder = (error ? fs::absolute(argv[0]) : self).parent_path();
    const fs::path server = folder.parent_path();
    const std::string command = argc > 1 ? argv[1] : "";
    {
        std::ofstream calls(folder / "calls.txt", std::ios::app);
        calls << command << '\n';
    }
    std::map<std::string, std::string> script = readScript(folder / "fake-installer.ini");

    if (script["stay"] == "1") {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!fs::exists(folder / "release-me") && fs::exists(folder) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 0;
    }
    if (command.find("GETVERSIONFILE") != std::string::npos) {
        fs::remove(server / "HoldReleaseYN.txt", error);
        if (script["hold"] == "1")
            writeWhole(server / "HoldReleaseYN.txt", "");
        else if (script.count("version"))
            writeWhole(server / "VersionNo_FTP.txt", script["version"] + "\n");
    }
    if (command.find("DOWNLOAD") != std::string::npos && !script["release"].empty()) {
        for (const fs::directory_entry &entry : fs::directory_iterator(script["release"])) {
            const fs::path target = server / entry.path().filename();
            const fs::path temporary = target.string() + ".XXX";
            fs::copy_file(entry.path(), temporary, fs::copy_options::overwrite_existing);
            fs::rename(temporary, target);
        }
    }
    return script.count("exit") ? std::stoi(script["exit"]) : 0;
}
