// zym_test_write: writes one new file into a folder through its folder handle, as the programs write a file of their own there, so that a test sees what a process's first write into a folder does.
//
// Arguments: base folder name. Exit status 0 when the file was written, 1 when it was refused (the
// reason on the error output), 2 for wrong arguments or a folder that cannot be opened.
#include "platform/files/FolderHandle.h"

#include <QFile>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    using zym::files::FolderHandle;
    if (argc != 4)
        return 2;
    const auto arg = [argv](int i) { return QFile::decodeName(argv[i]); };
    const zym::Result<FolderHandle> folder = FolderHandle::open(arg(1), arg(2));
    if (!folder) {
        std::fprintf(stderr, "%s\n", qPrintable(folder.errorText()));
        return 2;
    }
    const zym::Result<int> written = folder.value().replaceWithNew(arg(3), [](int fd) -> QString {
        return zym::files::writeAll(fd, QByteArrayLiteral("written by zym_test_write\n")) ? QString() : QStringLiteral("cannot write");
    });
    if (!written) {
        std::fprintf(stderr, "%s\n", qPrintable(written.errorText()));
        return 1;
    }
    ::close(written.value());
    return 0;
}
