// zym_test_move: moves one file from a folder to another through their folder handles, as the programs move files, so that a test can hold the move at a chosen step with the stop-at-a-step library.
//
// Arguments: fromBase fromFolder fromName toBase toFolder toName [replace]. Exit status 0 when the
// move was made, 1 when it was refused (the reason on the error output), 2 for wrong arguments or
// a folder that cannot be opened.
#include "platform/files/FolderHandle.h"

#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    using zym::files::FolderHandle;
    if (argc != 7 && argc != 8)
        return 2;
    const auto arg = [argv](int i) { return QFile::decodeName(argv[i]); };
    const zym::Result<FolderHandle> from = FolderHandle::open(arg(1), arg(2));
    const zym::Result<FolderHandle> to = FolderHandle::open(arg(4), arg(5));
    if (!from || !to) {
        std::fprintf(stderr, "%s\n", qPrintable(from ? to.errorText() : from.errorText()));
        return 2;
    }
    const zym::Status moved =
        from.value().rename(arg(3), to.value(), arg(6), argc == 8 ? FolderHandle::Replace::Yes : FolderHandle::Replace::No);
    if (!moved) {
        std::fprintf(stderr, "%s\n", qPrintable(moved.errorText()));
        return 1;
    }
    return 0;
}
