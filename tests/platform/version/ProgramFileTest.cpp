// Tests of the whole-program check on a real built program, cut at each of its parts.
#include "platform/version/ProgramFile.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <elf.h>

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

} // namespace
} // namespace zym
