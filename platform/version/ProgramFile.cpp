// ProgramFile: the check that an ELF program file holds every part its headers name.
#include "platform/version/ProgramFile.h"

#include <QFile>
#include <QSysInfo>

#include <elf.h>

#include <cstring>

namespace zym {

namespace {

// The end of a range the headers name, or nothing when it overflows.
bool rangeEnd(quint64 offset, quint64 size, quint64 *end)
{
    *end = offset + size;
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

template <typename Ehdr, typename Phdr, typename Shdr>
Status checkTables(QFile &file, const QString &path)
{
    const qint64 fileSize = file.size();
    const auto size = static_cast<quint64>(fileSize);
    Ehdr header {};
    if (!file.seek(0) || file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header)
        return cutShort(path, fileSize, sizeof header);

    quint64 end = 0;
    // The program headers and every segment that takes bytes from the file.
    if (header.e_phnum > 0) {
        if (header.e_phentsize != sizeof(Phdr) ||
            !rangeEnd(header.e_phoff, quint64(header.e_phnum) * sizeof(Phdr), &end) || end > size)
            return cutShort(path, fileSize, end);
        for (quint16 i = 0; i < header.e_phnum; ++i) {
            Phdr segment {};
            if (!file.seek(qint64(header.e_phoff + quint64(i) * sizeof(Phdr))) ||
                file.read(reinterpret_cast<char *>(&segment), sizeof segment) != sizeof segment)
                return cutShort(path, fileSize, end);
            if (!rangeEnd(segment.p_offset, segment.p_filesz, &end) || end > size)
                return cutShort(path, fileSize, end);
        }
    }
    // The section headers, which linkers put at the file's end, and every section with contents.
    if (header.e_shoff != 0 && header.e_shnum > 0) {
        if (header.e_shentsize != sizeof(Shdr) ||
            !rangeEnd(header.e_shoff, quint64(header.e_shnum) * sizeof(Shdr), &end) || end > size)
            return cutShort(path, fileSize, end);
        for (quint16 i = 0; i < header.e_shnum; ++i) {
            Shdr section {};
            if (!file.seek(qint64(header.e_shoff + quint64(i) * sizeof(Shdr))) ||
                file.read(reinterpret_cast<char *>(&section), sizeof section) != sizeof section)
                return cutShort(path, fileSize, end);
            if (section.sh_type == SHT_NOBITS)
                continue;
            if (!rangeEnd(section.sh_offset, section.sh_size, &end) || end > size)
                return cutShort(path, fileSize, end);
        }
    }
    return {};
}

template <typename Ehdr, typename Phdr>
ProgramFileKind kindOf(QFile &file)
{
    Ehdr header {};
    if (!file.seek(0) || file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header)
        return ProgramFileKind::Other;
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

} // namespace

ProgramFileKind programFileKind(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return ProgramFileKind::Other;
    const QByteArray ident = file.read(EI_NIDENT);
    if (ident.size() < EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return ProgramFileKind::Other;
    switch (ident.at(EI_CLASS)) {
    case ELFCLASS64:
        return kindOf<Elf64_Ehdr, Elf64_Phdr>(file);
    case ELFCLASS32:
        return kindOf<Elf32_Ehdr, Elf32_Phdr>(file);
    default:
        return ProgramFileKind::Other;
    }
}

Status checkProgramWhole(const QString &path, const QString &shownName)
{
    const QString filePath = shownName.isEmpty() ? path : shownName;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return makeError(QStringLiteral("The program file \"%1\" cannot be read: %2").arg(filePath, file.errorString()));
    const QByteArray ident = file.read(EI_NIDENT);
    if (ident.size() < SELFMAG || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return {};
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
