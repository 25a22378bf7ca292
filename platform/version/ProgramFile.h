// ProgramFile: whether a program file is whole, so that a copy cut short is never put in place of a working one.
#pragma once

#include "platform/base/Result.h"

#include <QString>
#include <QStringList>

namespace zym {

// A program or library in the system's executable format (ELF) is whole when the file reaches
// every part its headers name (the segments the loader maps and the sections after them), its table
// of sections holds what a linker writes there, and its code holds no page of zeros. A copy cut
// short (a program still being written to the share) fails this, as does a file too short to hold
// its own header, and so does a copy at its full size whose writer has not yet come to its end (the
// table of sections is its last part) or has left a stretch of its code unwritten: compiled code
// never holds a whole page of zero bytes. A file in no executable format (a script, a data file)
// has nothing to check and passes. An error names the file (as shownName when given: the original
// of a copy) and what it lacks.
Status checkProgramWhole(const QString &filePath, const QString &shownName = QString());

// What a file is to the loader: nothing it loads, a library, or a program it starts (an executable,
// or a position-independent one that names its interpreter). Read from the headers only; a file
// whose headers cannot be read is no program.
enum class ProgramFileKind { Other, Library, Program };
ProgramFileKind programFileKind(const QString &filePath);

// Whether the file is a program this machine's loader starts: an ELF program (programFileKind) of
// this machine's word size, byte order and processor. A file whose first page is not written yet
// is none, nor is a program built for another processor.
bool isExecutableOfThisMachine(const QString &filePath);

// Whether the file is a shared object this machine's loader loads as a library: an ELF object of
// this machine's word size, byte order and processor that can be loaded at any address, and not
// marked as a program (a position-independent program is built so, and the loader refuses it as a
// library, as it refuses a program at a fixed address, an object file not yet linked and a core
// dump). A library that also runs as a program (one that names an interpreter, as the C library
// does) is one. A library whose first page is not written yet is none, nor is a page of text that a
// server sent in a library's place.
bool isSharedObjectOfThisMachine(const QString &filePath);

// What the loader reads in a program or library to start it: the loader a program names, the
// libraries it needs, and the folders it names to find them in (its run path, "$ORIGIN" standing
// for its own folder), each as written in the file. Empty parts for a file without them, and for
// one whose headers cannot be read.
struct ProgramLinks {
    QString interpreter;
    QStringList needed;
    QStringList searchFolders;
    // Marked by its linker as a position-independent program (DF_1_PIE).
    bool positionIndependentProgram = false;
};
ProgramLinks programLinks(const QString &filePath);

} // namespace zym
