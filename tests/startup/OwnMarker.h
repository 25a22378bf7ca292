// OwnMarker: the version in the marker of the file a stand-in program was started as.
#pragma once

#include <sys/auxv.h>

#include <fstream>
#include <iterator>
#include <string>

namespace zym::test {

// The file the program was started as: the loader that started it says so, also a loader started
// by hand with the program's path.
inline std::string ownProgramFile()
{
    const char *started = reinterpret_cast<const char *>(::getauxval(AT_EXECFN));
    return started ? std::string(started) : std::string("/proc/self/exe");
}

// The version in the first well-formed marker of the program's own file.
inline std::string ownMarkerVersion()
{
    std::ifstream self(ownProgramFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    const std::string prefix = std::string("ZYM-") + "VERSION:";
    for (size_t at = bytes.find(prefix); at != std::string::npos; at = bytes.find(prefix, at + 1)) {
        const size_t start = at + prefix.size();
        const size_t end = bytes.find(';', start);
        if (end == std::string::npos || end == start || end - start > 64)
            continue;
        const std::string version = bytes.substr(start, end - start);
        if (version.find_first_not_of("0123456789.") == std::string::npos)
            return version;
    }
    return std::string();
}

} // namespace zym::test
