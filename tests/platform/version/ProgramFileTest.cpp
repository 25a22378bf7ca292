// Tests of the whole-program check on a real built program, cut at each of its parts.
#include "platform/version/ProgramFile.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <elf.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace zym {
namespace {

QByteArray readProgram()
{
    QFile file(QStringLiteral(ZYM_TEST_PROGRAM_ZYMAGENT));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProgramFile, AProgramCutAnywhereIsNotWholeAndOtherFilesPass)
{
    const QByteArray program = readProgram();
    ASSERT_GT(program.size(), 4096);
    Elf64_Ehdr header{};
    std::memcpy(&header, program.constData(), sizeof header);
    test::TempFolder tmp;
    struct Case {
        const char *name;
        QByteArray content;
        bool whole;
    };
    const Case cases[] = {
        {"the program as built", program, true},
        {"with bytes after its end", program + QByteArray("ZYM-VERSION:9.0.0.0;"), true},
        {"cut in its header", program.left(40), false},
        {"cut in its program headers", program.left(qsizetype(header.e_phoff) + 8), false},
        {"cut at a tenth", program.left(program.size() / 10), false},
        {"cut at nine tenths, its marker after", program.left(program.size() * 9 / 10) + "ZYM-VERSION:9.0.0.0;", false},
        {"its last byte missing", program.left(program.size() - 1), false},
        {"a script", QByteArray("#!/bin/sh\nexit 0\n"), true},
        {"an empty file", QByteArray(), true},
        {"the magic alone", QByteArray("\x7f" "ELF"), false},
    };
    for (const Case &c : cases) {
        const QString path = tmp.write(QStringLiteral("program"), c.content);
        const Status checked = checkProgramWhole(path, QStringLiteral("/share/ZymAgent"));
        EXPECT_EQ(checked.ok(), c.whole) << c.name << ": " << checked.errorText().toStdString();
        if (!c.whole) {
            EXPECT_TRUE(checked.errorText().contains(QStringLiteral("/share/ZymAgent"))) << c.name;
        }
    }
}

// Where a section of the program lies in its file.
std::pair<qsizetype, qsizetype> sectionOf(const QByteArray &program, const char *name)
{
    Elf64_Ehdr header{};
    std::memcpy(&header, program.constData(), sizeof header);
    Elf64_Shdr names{};
    std::memcpy(&names, program.constData() + header.e_shoff + header.e_shstrndx * sizeof names, sizeof names);
    for (quint64 i = 1; i < header.e_shnum; ++i) {
        Elf64_Shdr section{};
        std::memcpy(&section, program.constData() + header.e_shoff + i * sizeof section, sizeof section);
        if (std::strcmp(program.constData() + names.sh_offset + section.sh_name, name) == 0)
            return {qsizetype(section.sh_offset), qsizetype(section.sh_size)};
    }
    return {-1, 0};
}

QByteArray zeroed(QByteArray bytes, qsizetype from, qsizetype to)
{
    std::fill(bytes.begin() + from, bytes.begin() + std::min(to, bytes.size()), '\0');
    return bytes;
}

// A copy at its full size whose writer has not reached its end, or has left a page of its code
// unwritten, is not whole; zeros where a program holds data may be its own.
TEST(ProgramFile, AProgramAtItsFullSizeWithZerosInItsCodeOrTablesIsNotWhole)
{
    const QByteArray program = readProgram();
    Elf64_Ehdr header{};
    std::memcpy(&header, program.constData(), sizeof header);
    const auto [text, textSize] = sectionOf(program, ".text");
    const auto [data, dataSize] = sectionOf(program, ".rodata");
    ASSERT_GT(textSize, 3 * 4096);
    ASSERT_GT(dataSize, 3 * 4096);
    const qsizetype codePage = (text + textSize / 2) / 4096 * 4096;
    const qsizetype dataPage = (data + dataSize / 2) / 4096 * 4096;
    // The byte of that page of code that stays written, whatever the build put where: one that is
    // not zero in the file as read.
    qsizetype kept = codePage;
    while (kept < codePage + 4096 && program.at(kept) == '\0')
        ++kept;
    ASSERT_LT(kept, codePage + 4096);
    test::TempFolder tmp;
    struct Case {
        const char *name;
        QByteArray content;
        const char *lacks; // nullptr: whole
    };
    const Case cases[] = {
        {"zeros from its table of sections", zeroed(program, qsizetype(header.e_shoff), program.size()), "its table of sections holds only zeros"},
        {"zeros over its last section header", zeroed(program, program.size() - 64, program.size()), "its table of sections holds only zeros"},
        {"zeros from the middle of its code", zeroed(program, codePage, program.size()), "its table of sections holds only zeros"},
        {"a page of its code unwritten", zeroed(program, codePage, codePage + 4096), "its code holds only zeros"},
        {"a page of its read-only data zeros", zeroed(program, dataPage, dataPage + 4096), nullptr},
        {"less than a page of its code unwritten", zeroed(zeroed(program, codePage, kept), kept + 1, codePage + 4096), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Status checked = checkProgramWhole(tmp.write(QStringLiteral("program"), c.content), QStringLiteral("/share/ZymAgent"));
        EXPECT_EQ(checked.ok(), c.lacks == nullptr) << checked.errorText().toStdString();
        if (c.lacks) {
            EXPECT_TRUE(checked.errorText().startsWith(QStringLiteral("The program file \"/share/ZymAgent\" is not wholly written: ") +
                                                       QLatin1String(c.lacks)))
                << checked.errorText().toStdString();
        }
    }
}

// The loader's view of a program: the loader it names, the libraries it needs and where it finds them.
TEST(ProgramFile, TheLinksOfAProgramAreReadFromItsDynamicSection)
{
    const ProgramLinks links = programLinks(QStringLiteral(ZYM_TEST_PROGRAM_ZYMAGENT));
    EXPECT_TRUE(links.interpreter.startsWith(QLatin1Char('/'))) << links.interpreter.toStdString();
    EXPECT_TRUE(QFile::exists(links.interpreter)) << links.interpreter.toStdString();
    EXPECT_TRUE(std::any_of(links.needed.cbegin(), links.needed.cend(),
                            [](const QString &name) { return name.startsWith(QLatin1String("libQt6Core.so")); }))
        << links.needed.join(QLatin1Char(' ')).toStdString();
    test::TempFolder tmp;
    const ProgramLinks none = programLinks(tmp.write(QStringLiteral("script"), "#!/bin/sh\n"));
    EXPECT_TRUE(none.interpreter.isEmpty());
    EXPECT_TRUE(none.needed.isEmpty());
}

// Whether the loader binds every symbol of the program when it starts it, as its dynamic section
// says.
bool bindsAtStart(const QByteArray &program)
{
    Elf64_Ehdr header{};
    std::memcpy(&header, program.constData(), sizeof header);
    for (quint64 i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        std::memcpy(&segment, program.constData() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type != PT_DYNAMIC)
            continue;
        for (quint64 at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz; at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            std::memcpy(&entry, program.constData() + at, sizeof entry);
            if (entry.d_tag == DT_BIND_NOW || (entry.d_tag == DT_FLAGS && (entry.d_un.d_val & DF_BIND_NOW)) ||
                (entry.d_tag == DT_FLAGS_1 && (entry.d_un.d_val & DF_1_NOW)))
                return true;
        }
    }
    return false;
}

// Every program of the system is bound when it starts, so that starting a copy resolves every
// symbol a run would call: a copy whose symbol tables are damaged fails at the launcher's check.
TEST(ProgramFile, TheProgramsOfTheSystemAreBoundWhenTheyStart)
{
    for (const char *path : {ZYM_TEST_PROGRAM_ZYMFILER, ZYM_TEST_PROGRAM_ZYMAGENT, ZYM_TEST_PROGRAM_STARTUP,
                             ZYM_TEST_PROGRAM_INSTALLER, ZYM_TEST_PROGRAM_FERRYCOPY}) {
        QFile file(QString::fromLocal8Bit(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path;
        EXPECT_TRUE(bindsAtStart(file.readAll())) << path;
    }
}

} // namespace
} // namespace zym
