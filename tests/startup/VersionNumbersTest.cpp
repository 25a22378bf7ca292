// Tests of version files read as their makers write them, and of the comparisons: dotted for the copy-down checks,
// decimal for the on-line check.
#include "common/VersionNumbers.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zym {
namespace {

TEST(VersionNumbersTest, ZeroPadCutsTrimsAndPadsToTheWidth)
{
    const struct {
        const char *text;
        int width;
        const char *padded;
    } cases[] = {
        {"12", 8, "00000012"},
        {" 3.4 ", 8, "000003.4"},    // trimmed after the cut, so the blanks do not count
        {"123456789", 8, "12345678"}, // the first width characters only
        {"", 3, "000"},
        {"7", 1, "7"},
        {"12 4", 3, "012"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(strZeroPad(QString::fromUtf8(c.text), c.width), QString::fromUtf8(c.padded)) << c.text;
}

struct DottedCase {
    const char *a;
    const char *b;
    int order;
};

TEST(VersionNumbersTest, DottedComparison)
{
    const DottedCase cases[] = {
        {"2.9", "2.10", -1},
        {"2.10", "3.1", -1},
        {"3.1", "2.10", 1},
        {"2", "2.0", 0},
        {"2.0.0.0", "2", 0},
        {"02.010", "2.10", 0},
        {" 2.10 beta", "2.10", 0},
        {"", "0", 0},
        {"", "0.0.1", -1},
        {"abc", "", 0},
        {"1.2.3", "1.2.10", -1},
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {"10.0.0.1", "9.99.99.99", 1},
        {"2.", "2", 0},
    };
    for (const DottedCase &c : cases) {
        EXPECT_EQ(compareDottedVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.order)
            << c.a << " vs " << c.b;
        EXPECT_EQ(compareDottedVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.order)
            << c.b << " vs " << c.a;
    }
}

QByteArray utf16(const QString &text, QStringConverter::Encoding encoding, bool mark)
{
    QStringEncoder encoder(encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

// A version file as its maker may write it gives its number; anything else gives an error, never
// some number.
TEST(VersionNumbersTest, VersionFilesAreReadAsTheirMakersWriteThem)
{
    const struct {
        const char *name;
        QByteArray bytes;
        const char *version;  // nullptr: no version number
    } cases[] = {
        {"plain", "2.4", "2.4"},
        {"CRLF", "2.4\r\n", "2.4"},
        {"blanks around", " \t2.4  \n", "2.4"},
        {"blank lines first", "\n\r\n  \n2.4\n", "2.4"},
        {"CR only", "\r2.4\r", "2.4"},
        {"Version", "Version 2.4", "2.4"},
        {"version colon", "version: 2.4\n", "2.4"},
        {"VERSION joined", "VERSION2.4", "2.4"},
        {"v", "v2.4", "2.4"},
        {"V blank", "V 2.4", "2.4"},
        {"four numbers", "1.0.0.10", "1.0.0.10"},
        {"a note after", "2.10 beta", "2.10"},
        {"second line ignored", "2.4\nbuilt on Monday", "2.4"},
        {"UTF-8 mark", "\xEF\xBB\xBF" "2.4\r\n", "2.4"},
        {"UTF-16 LE mark", utf16(QStringLiteral("2.4\r\n"), QStringConverter::Utf16LE, true), "2.4"},
        {"UTF-16 BE mark", utf16(QStringLiteral("Version 2.4\r\n"), QStringConverter::Utf16BE, true), "2.4"},
        {"UTF-16 LE bare", utf16(QStringLiteral("\r\nv2.4"), QStringConverter::Utf16LE, false), "2.4"},
        {"UTF-16 BE bare", utf16(QStringLiteral("2.4"), QStringConverter::Utf16BE, false), "2.4"},
        {"empty", "", nullptr},
        {"blank lines only", "\n \r\n\t\n", nullptr},
        {"UTF-8 mark only", "\xEF\xBB\xBF", nullptr},
        {"UTF-16 mark only", "\xFF\xFE", nullptr},
        {"a word", "next", nullptr},
        {"a word first", "Version\n2.4", nullptr},
        {"comma", "2,4", nullptr},
        {"v alone", "v", nullptr},
        {"joined note", "2.4-rc1", nullptr},
        {"closing dot", "2.4.", nullptr},
        {"Versions", "Versions 2.4", nullptr},
        {"Latin-1", "2.4\xE9", nullptr},
    };
    for (const auto &c : cases) {
        const Result<QString> version = versionFromBytes(c.bytes);
        if (c.version) {
            ASSERT_TRUE(version.ok()) << c.name << ": " << version.errorText().toStdString();
            EXPECT_EQ(version.value(), QString::fromLatin1(c.version)) << c.name;
        } else {
            EXPECT_FALSE(version.ok()) << c.name << " read as " << version.valueOr(QString()).toStdString();
        }
    }
}

// A version file holds one short line: a file that holds more than the bound (a sparse file of
// gigabytes whose first line is a version number among them) is not read past it and gives no
// version, naming the file; a pipe in its place is not waited on.
TEST(VersionNumbersTest, AVersionFilePastItsBoundOrNoFileGivesNoVersion)
{
    const test::TempFolder folder;
    const QString big = folder.write(QStringLiteral("VersionNo.txt"), "2.4\n");
    ASSERT_TRUE(QFile::resize(big, qint64(4) << 30));
    const Result<QString> refused = readVersionFile(big);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, VersionFileNoNumber);
    EXPECT_TRUE(refused.errorText().startsWith(QStringLiteral("the version file %1 gives no version number: it holds more than").arg(big)))
        << refused.errorText().toStdString();
    ASSERT_TRUE(QFile::resize(big, 4));
    EXPECT_EQ(readVersionFile(big).valueOr(QString()), QStringLiteral("2.4"));

    const QString pipe = folder.filePath(QStringLiteral("HoldReleaseYN.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const Result<QString> notAFile = readVersionFile(pipe);
    ASSERT_FALSE(notAFile.ok());
    EXPECT_EQ(notAFile.error().code, VersionFileNotOpened);
}

// The error of a version file names it and tells why, so that a refusal can say which file to mend.
TEST(VersionNumbersTest, AVersionFileWithoutANumberIsNamedWithTheReason)
{
    const test::TempFolder folder;
    const QString word = folder.write(QStringLiteral("VersionNo.txt"), "next release\n");
    const Result<QString> unread = readVersionFile(word);
    ASSERT_FALSE(unread.ok());
    EXPECT_EQ(unread.error().code, VersionFileNoNumber);
    EXPECT_EQ(unread.errorText(), QStringLiteral("the version file %1 gives no version number: \"next release\" is not a "
                                                 "version number").arg(word));
    const Result<QString> shown = readVersionFile(word, QStringLiteral("release/VersionNo.txt on the server"));
    EXPECT_TRUE(shown.errorText().startsWith(QStringLiteral("the version file release/VersionNo.txt on the server gives")))
        << shown.errorText().toStdString();

    const QString missing = folder.filePath(QStringLiteral("missing.txt"));
    const Result<QString> absent = readVersionFile(missing);
    ASSERT_FALSE(absent.ok());
    EXPECT_EQ(absent.error().code, VersionFileNotOpened);
    EXPECT_TRUE(absent.errorText().startsWith(QStringLiteral("the version file %1 cannot be read: ").arg(missing)))
        << absent.errorText().toStdString();

    const QString good = folder.write(QStringLiteral("good.txt"), "\xEF\xBB\xBFVersion 3.0\r\n");
    EXPECT_EQ(readVersionFile(good).valueOr(QString()), QStringLiteral("3.0"));
}

// A text in an encoding that is not read (UTF-32, in either byte order, with or without its mark)
// is refused, and the error shows its bytes: quoted as text, its NULs would hide and the quote would
// read as a good version number.
TEST(VersionNumbersTest, AnUnreadableEncodingIsQuotedByItsBytes)
{
    const QByteArray littleEndian("2\0\0\0.\0\0\0" "5\0\0\0\n\0\0\0", 16);
    const struct {
        const char *name;
        QByteArray bytes;
        const char *shown;
    } cases[] = {
        {"UTF-32 LE", littleEndian, "its first bytes are 32 00 00 00 2E 00 00 00 35 00 00 00 0A 00 00 00 (a version"},
        {"UTF-32 LE mark", QByteArray("\xFF\xFE\0\0", 4) + littleEndian,
         "its first bytes are FF FE 00 00 32 00 00 00 2E 00 00 00 35 00 00 00 ... (a version"},
        {"UTF-32 BE", QByteArray("\0\0\0" "2\0\0\0.\0\0\0" "5", 12),
         "its first bytes are 00 00 00 32 00 00 00 2E 00 00 00 35 (a version"},
        {"a NUL after the number", QByteArray("2.5\0\n", 5), "its first bytes are 32 2E 35 00 0A (a version"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<QString> version = versionFromBytes(c.bytes);
        ASSERT_FALSE(version.ok()) << version.value().toStdString();
        EXPECT_TRUE(version.errorText().contains(QLatin1String(c.shown))) << version.errorText().toStdString();
        EXPECT_FALSE(version.errorText().contains(QChar(0))) << version.errorText().toStdString();
    }
    // A number with blanks that do show keeps its quote as text.
    EXPECT_EQ(versionFromBytes("2,5\t\n").errorText(), QStringLiteral("\"2,5\" is not a version number"));
}

struct ValueCase {
    const char *text;
    double value;
};

TEST(VersionNumbersTest, DecimalValue)
{
    const ValueCase cases[] = {
        {"1.05", 1.05}, {" 1.2", 1.2},  {"1.10", 1.1},   {"1.055 new", 1.055}, {"", 0.0},
        {"v1.2", 0.0},  {"3", 3.0},     {".5", 0.5},     {"-1.5", -1.5},      {"2.", 2.0},
    };
    for (const ValueCase &c : cases)
        EXPECT_DOUBLE_EQ(versionNumberValue(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_LT(versionNumberValue(QStringLiteral("1.10")), versionNumberValue(QStringLiteral("1.9")));
}

} // namespace
} // namespace zym
