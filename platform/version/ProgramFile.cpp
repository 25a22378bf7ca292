// ProgramFile: the check that an ELF program file holds every part its headers name.
#include "platform/version/ProgramFile.h"

#include <QFile>
#include <QList>
#include <QSysInfo>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace zym {

namespace {

// The end of a range the headers name, or nothing when it overflows.
bool rangeEnd(quint64 offset, quint64 size, quint64 *end)
{
    *end = offset + size;
    // Unsigned addition wraps round, so an end below the offset betrays an overflow: an offset of
    // 2^64 - 1 with size 2 ends at 1.
    return *end >= offset;
}

Status cutShort(const QString &path, qint64 fileSize, quint64 needed)
{
    return makeError(QStringLiteral("The program file \"%1\" is cut short or damaged: it holds %2 bytes, and its "
                                    "headers name contents up to byte %3.")
                         .arg(path)
                         .arg(fileSize)
                         .arg(needed));
}

// Code is looked at page by page, as copiers write and file systems keep it.
constexpr quint64 kPage = 4096;

// Compares piece by piece with one page of zeros, the last piece being as short as needed: 5000
// bytes are compared as 4096 and 904. A size of 0 counts as all zero.
bool allZero(const char *bytes, size_t size)
{
    static const char zeros[kPage] = {};
    for (size_t at = 0; at < size; at += kPage) {
        const size_t length = std::min<size_t>(kPage, size - at);
        if (std::memcmp(bytes + at, zeros, length) != 0)
            return false;
    }
    return true;
}

Status notWhollyWritten(const QString &path, const QString &what)
{
    return makeError(QStringLiteral("The program file \"%1\" is not wholly written: %2.").arg(path, what));
}

// The first whole page of zeros among the code's bytes (offset and size in the file), which no
// compiler writes: a stretch its writer has not reached yet.
Status checkCode(QFile &file, const QString &path, quint64 offset, quint64 size)
{
    // One mebibyte at a time keeps memory use small for large programs. The chunk must stay a
    // multiple of kPage, or the page steps below would run past the bytes that were read.
    constexpr quint64 kChunk = 256 * kPage;
    QByteArray buffer(qsizetype(kChunk), Qt::Uninitialized);
    // Only pages wholly inside the range are checked, as a page at its edge can hold other
    // contents. The end is rounded down and the start up: offset 5000 and size 10000 give 8192 to
    // 12288, a single page. A range with no whole page in it skips the loop.
    const quint64 end = (offset + size) / kPage * kPage;
    for (quint64 at = (offset + kPage - 1) / kPage * kPage; at < end;) {
        const quint64 length = std::min(kChunk, end - at);
        // checkTables() has already found the range to lie within the file's size, so a short read
        // here means the bytes could not be had after all.
        if (!file.seek(qint64(at)) || file.read(buffer.data(), qint64(length)) != qint64(length))
            return cutShort(path, file.size(), at + length);
        for (quint64 page = 0; page < length; page += kPage) {
            if (allZero(buffer.constData() + page, kPage))
                return notWhollyWritten(path, QStringLiteral("its code holds only zeros from byte %1").arg(at + page));
        }
        at += length;
    }
    return {};
}

// Goes from the file header to the program headers and their segments, then to the section headers
// and their contents, and reads the code last; the first failure ends the check. Structures are
// filled from raw bytes, so the caller must have matched the byte order and picked the types for
// the file's class.
template <typename Ehdr, typename Phdr, typename Shdr>
Status checkTables(QFile &file, const QString &path)
{
    const qint64 fileSize = file.size();
    const auto size = static_cast<quint64>(fileSize);
    Ehdr header {};
    // Back to the start, because the caller has already read the identification bytes, which are
    // part of this header.
    if (!file.seek(0) || file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header)
        return cutShort(path, fileSize, sizeof header);

    quint64 end = 0;
    // The program headers and every segment that takes bytes from the file.
    if (header.e_phnum > 0) {
        // The entry size must equal the structure's, since the table is read as an array of it.
        // rangeEnd() has to come before the comparison with size, as it sets end: 13 headers of 56
        // bytes from offset 64 end at 792.
        if (header.e_phentsize != sizeof(Phdr) ||
            !rangeEnd(header.e_phoff, quint64(header.e_phnum) * sizeof(Phdr), &end) || end > size)
            return cutShort(path, fileSize, end);
        for (quint16 i = 0; i < header.e_phnum; ++i) {
            Phdr segment {};
            if (!file.seek(qint64(header.e_phoff + quint64(i) * sizeof(Phdr))) ||
                file.read(reinterpret_cast<char *>(&segment), sizeof segment) != sizeof segment)
                return cutShort(path, fileSize, end);
            // The size in the file counts, not the size in memory, which is larger when a segment
            // ends in zero-filled data that the file does not store.
            if (!rangeEnd(segment.p_offset, segment.p_filesz, &end) || end > size)
                return cutShort(path, fileSize, end);
        }
    }
    // The section headers, which linkers put at the file's end, and every section with contents.
    // Only the first header is empty in a table a linker wrote.
    QList<std::pair<quint64, quint64>> code;
    // A program may have no section table. It then passes on its segments alone, and no code is
    // looked at.
    if (header.e_shoff != 0 && header.e_shnum > 0) {
        if (header.e_shentsize != sizeof(Shdr) ||
            !rangeEnd(header.e_shoff, quint64(header.e_shnum) * sizeof(Shdr), &end) || end > size)
            return cutShort(path, fileSize, end);
        for (quint16 i = 0; i < header.e_shnum; ++i) {
            Shdr section {};
            const quint64 at = header.e_shoff + quint64(i) * sizeof(Shdr);
            if (!file.seek(qint64(at)) || file.read(reinterpret_cast<char *>(&section), sizeof section) != sizeof section)
                return cutShort(path, fileSize, end);
            if (i > 0 && allZero(reinterpret_cast<const char *>(&section), sizeof section))
                return notWhollyWritten(path, QStringLiteral("its table of sections holds only zeros at byte %1").arg(at));
            // Sections such as .bss have a size but no bytes in the file, so their range may lie
            // past its end in a whole program.
            if (section.sh_type == SHT_NOBITS)
                continue;
            if (!rangeEnd(section.sh_offset, section.sh_size, &end) || end > size)
                return cutShort(path, fileSize, end);
            // Only noted here: the code is read once all the headers have passed, so a file that
            // is cut short is refused before the long reading starts.
            if (section.sh_flags & SHF_EXECINSTR)
                code.append({section.sh_offset, section.sh_size});
        }
    }
    for (const auto &[offset, length] : code) {
        if (const Status written = checkCode(file, path, offset, length); !written)
            return written;
    }
    return {};
}

// Tells a program from a library by the type in the header and, for ET_DYN, by a search for
// PT_INTERP. Relocatable objects, core files and files whose headers cannot be read are Other.
template <typename Ehdr, typename Phdr>
ProgramFileKind kindOf(QFile &file)
{
    Ehdr header {};
    if (!file.seek(0) || file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header)
        return ProgramFileKind::Other;
    // A program linked for fixed addresses has a type of its own, so it needs no interpreter to be
    // recognised.
    if (header.e_type == ET_EXEC)
        return ProgramFileKind::Program;
    if (header.e_type != ET_DYN)
        return ProgramFileKind::Other;
    // A shared library and a position-independent program share a type; only the program asks for
    // an interpreter.
    if (header.e_phentsize == sizeof(Phdr)) {
        for (quint16 i = 0; i < header.e_phnum; ++i) {
            Phdr segment {};
            if (!file.seek(qint64(header.e_phoff + quint64(i) * sizeof(Phdr))) ||
                file.read(reinterpret_cast<char *>(&segment), sizeof segment) != sizeof segment)
                return ProgramFileKind::Other;
            if (segment.p_type == PT_INTERP)
                return ProgramFileKind::Program;
        }
    }
    return ProgramFileKind::Library;
}

// Up to its first NUL, at most limit bytes; empty when it cannot be read.
QString stringAt(QFile &file, quint64 offset, quint64 limit)
{
    if (!file.seek(qint64(offset)))
        return QString();
    // The smaller value is taken while still unsigned, so a huge limit from a damaged header
    // cannot turn negative in the cast. Strings longer than 4096 bytes are cut there.
    const QByteArray bytes = file.read(qint64(std::min<quint64>(limit, 4096)));
    const qsizetype end = bytes.indexOf('\0');
    // Decoded as file names, since the strings are names of libraries, folders and the
    // interpreter. Without a NUL, all the bytes read are taken.
    return QFile::decodeName(end < 0 ? bytes : bytes.left(end));
}

// Reads all program headers first, then the dynamic section, and returns what it has gathered when
// something is missing: nothing for an unreadable header, the interpreter alone when there is no
// dynamic segment.
template <typename Ehdr, typename Phdr, typename Dyn>
ProgramLinks linksOf(QFile &file)
{
    ProgramLinks links;
    Ehdr header {};
    if (!file.seek(0) || file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header ||
        header.e_phentsize != sizeof(Phdr))
        return links;
    QList<Phdr> segments;
    for (quint16 i = 0; i < header.e_phnum; ++i) {
        Phdr segment {};
        if (!file.seek(qint64(header.e_phoff + quint64(i) * sizeof(Phdr))) ||
            file.read(reinterpret_cast<char *>(&segment), sizeof segment) != sizeof segment)
            return links;
        segments.append(segment);
    }
    // This iterator points into segments, so the list must not change from here on.
    const auto dynamic = std::find_if(segments.cbegin(), segments.cend(), [](const Phdr &s) { return s.p_type == PT_DYNAMIC; });
    for (const Phdr &segment : segments) {
        if (segment.p_type == PT_INTERP)
            links.interpreter = stringAt(file, segment.p_offset, segment.p_filesz);
    }
    if (dynamic == segments.cend())
        return links;

    // The names are offsets into the string table, which the dynamic section names by its address
    // once loaded: found in the file through the segment that loads it.
    QList<quint64> needed;
    // Optional, because 0 is a possible offset and must not be taken for an absent entry.
    std::optional<quint64> runPath;
    std::optional<quint64> oldRunPath;
    quint64 stringsAddress = 0;
    quint64 stringsSize = 0;
    // The cap bounds the loop when a damaged header gives a huge size. A segment of 464 bytes with
    // 16-byte entries gives 29.
    const quint64 entries = std::min<quint64>(dynamic->p_filesz / sizeof(Dyn), 65536);
    for (quint64 i = 0; i < entries; ++i) {
        Dyn entry {};
        // DT_NULL marks the end of the table, which may come before the end of the segment. A
        // failed read stops here too, and the entries found so far are still used.
        if (!file.seek(qint64(dynamic->p_offset + i * sizeof(Dyn))) ||
            file.read(reinterpret_cast<char *>(&entry), sizeof entry) != sizeof entry || entry.d_tag == DT_NULL)
            break;
        switch (entry.d_tag) {
        case DT_NEEDED:
            // Only the offset is kept, as the entries for the string table's address and size may
            // come later in the section.
            needed.append(entry.d_un.d_val);
            break;
        case DT_RUNPATH:
            runPath = entry.d_un.d_val;
            break;
        case DT_RPATH:
            oldRunPath = entry.d_un.d_val;
            break;
        case DT_STRTAB:
            stringsAddress = entry.d_un.d_ptr;
            break;
        case DT_STRSZ:
            stringsSize = entry.d_un.d_val;
            break;
        case DT_FLAGS_1:
            // The linker sets this flag in position-independent programs;
            // isSharedObjectOfThisMachine() relies on it to tell them from libraries.
            links.positionIndependentProgram = (entry.d_un.d_val & DF_1_PIE) != 0;
            break;
        default:
            break;
        }
    }
    const auto loads = std::find_if(segments.cbegin(), segments.cend(), [&](const Phdr &s) {
        // The first comparison keeps the subtraction from wrapping, and subtracting instead of
        // adding the size to p_vaddr avoids an overflow. Only the part of the segment that the
        // file stores counts.
        return s.p_type == PT_LOAD && stringsAddress >= s.p_vaddr && stringsAddress - s.p_vaddr < s.p_filesz;
    });
    if (loads == segments.cend())
        return links;
    // With the table at address 0x3400, in a segment loaded at 0x3000 from file offset 0x2000, the
    // strings start at 0x2400 in the file.
    const quint64 strings = loads->p_offset + (stringsAddress - loads->p_vaddr);
    const auto text = [&](quint64 offset) {
        // Reading stops at the table's end: offset 150 in a table of 200 bytes leaves at most 50.
        // An offset outside the table gives an empty name, which still takes its place in needed.
        return offset < stringsSize ? stringAt(file, strings + offset, stringsSize - offset) : QString();
    };
    for (const quint64 offset : needed)
        links.needed.append(text(offset));
    // A run path makes the older form void, as the loader has it.
    if (runPath || oldRunPath)
        links.searchFolders = text(runPath ? *runPath : *oldRunPath).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return links;
}

} // namespace

// A file that cannot be opened, is not ELF or names an unknown class gives empty links, the same
// as a program that has none.
ProgramLinks programLinks(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray ident = file.read(EI_NIDENT);
    // The length is tested first, so that memcmp() and the look at EI_CLASS stay within the bytes
    // read.
    if (ident.size() < EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return {};
    switch (ident.at(EI_CLASS)) {
    case ELFCLASS64:
        return linksOf<Elf64_Ehdr, Elf64_Phdr, Elf64_Dyn>(file);
    case ELFCLASS32:
        return linksOf<Elf32_Ehdr, Elf32_Phdr, Elf32_Dyn>(file);
    default:
        return {};
    }
}

ProgramFileKind programFileKind(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return ProgramFileKind::Other;
    const QByteArray ident = file.read(EI_NIDENT);
    if (ident.size() < EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return ProgramFileKind::Other;
    // The identification bytes are laid out alike in both classes, so the class can be read before
    // the matching structures are chosen.
    switch (ident.at(EI_CLASS)) {
    case ELFCLASS64:
        return kindOf<Elf64_Ehdr, Elf64_Phdr>(file);
    case ELFCLASS32:
        return kindOf<Elf32_Ehdr, Elf32_Phdr>(file);
    default:
        return ProgramFileKind::Other;
    }
}

namespace {

// Whether the file is an ELF object of this machine's word size, byte order and processor; its
// type (e_type) when it is.
std::optional<quint16> typeOfThisMachine(const QString &filePath)
{
#if defined(__x86_64__)
    constexpr quint16 kMachine = EM_X86_64;
#elif defined(__aarch64__)
    constexpr quint16 kMachine = EM_AARCH64;
#elif defined(__i386__)
    constexpr quint16 kMachine = EM_386;
#elif defined(__arm__)
    constexpr quint16 kMachine = EM_ARM;
#elif defined(__riscv)
    constexpr quint16 kMachine = EM_RISCV;
#elif defined(__powerpc64__)
    constexpr quint16 kMachine = EM_PPC64;
#else
#error "the processor's ELF machine number is not known here"
#endif
    // Goes by how this code was built, not by what the processor could run: a 32-bit build accepts
    // only 32-bit files.
    constexpr char kClass = sizeof(void *) == 8 ? ELFCLASS64 : ELFCLASS32;
    const char order = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? ELFDATA2LSB : ELFDATA2MSB;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray ident = file.read(EI_NIDENT);
    if (ident.size() < EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0 || ident.at(EI_CLASS) != kClass ||
        ident.at(EI_DATA) != order)
        return std::nullopt;
    // e_type and e_machine follow the identification bytes in both word sizes.
    quint16 typeAndMachine[2] = {};
    // No seek is needed, as the read above stopped right after the 16 identification bytes. The
    // two numbers can be taken as they are because the byte order has been matched.
    if (file.read(reinterpret_cast<char *>(typeAndMachine), sizeof typeAndMachine) != sizeof typeAndMachine ||
        typeAndMachine[1] != kMachine)
        return std::nullopt;
    return typeAndMachine[0];
}

} // namespace

bool isExecutableOfThisMachine(const QString &filePath)
{
    // The first test asks whether a type was returned, not which one; programFileKind() then opens
    // the file again to decide.
    return typeOfThisMachine(filePath) && programFileKind(filePath) == ProgramFileKind::Program;
}

bool isSharedObjectOfThisMachine(const QString &filePath)
{
    // An empty optional equals no value, so a file for another machine gives false. The flag
    // decides here, not the interpreter, so a library that names an interpreter, as glibc's
    // libc.so.6 does, still counts as a shared object.
    return typeOfThisMachine(filePath) == quint16(ET_DYN) && !programLinks(filePath).positionIndependentProgram;
}

// Reads the file at path but names shownName in its messages when one is given, so a copy can be
// checked under the name the user knows.
Status checkProgramWhole(const QString &path, const QString &shownName)
{
    const QString filePath = shownName.isEmpty() ? path : shownName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("The program file \"%1\" cannot be read: %2").arg(filePath, file.errorString()));
    const QByteArray ident = file.read(EI_NIDENT);
    // Only the four bytes of the ELF mark are required here. A file without them, such as a
    // script, has no headers to check and passes.
    if (ident.size() < SELFMAG || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return {};
    // The mark is there but the identification is not complete: a file of 10 bytes is reported as
    // cut short, with 16 needed.
    if (ident.size() < EI_NIDENT)
        return cutShort(filePath, file.size(), EI_NIDENT);
    // The headers are read in this machine's byte order: a program for another is not one to start here.
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (ident.at(EI_DATA) != (littleEndian ? ELFDATA2LSB : ELFDATA2MSB))
        return makeError(QStringLiteral("The program file \"%1\" is not made for this machine.").arg(filePath));
    switch (ident.at(EI_CLASS)) {
    case ELFCLASS64:
        return checkTables<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(file, filePath);
    case ELFCLASS32:
        return checkTables<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(file, filePath);
    default:
        return makeError(QStringLiteral("The program file \"%1\" is damaged: its header names no known class.").arg(filePath));
    }
}

} // namespace zym
