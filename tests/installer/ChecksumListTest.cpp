// Tests of the release's SHA-256 list: the lines it accepts and the check of a file against it.
#include "installer/ChecksumList.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using zym::installer::ChecksumList;
using zym::test::TempFolder;

namespace {

// sha256 of "abc".
const QByteArray kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(InstallerChecksumList, AcceptsWhatSha256sumWrites)
{
    // Covers a comment line, CRLF endings, an upper-case checksum, the "*" marker, a blank inside
    // a name and an empty line. App.exe is listed twice with the same checksum, which is accepted
    // and counted once, so three entries give a size of 2.
    const QByteArray content = "# release 2.15\r\n" + kAbc + "  App.exe\r\n" + kAbc.toUpper() + " *Data base.mdb\n\n"
                               + kAbc + "  App.exe\n";
    const auto list = ChecksumList::parse(content);
    ASSERT_TRUE(list.ok()) << list.errorText().toStdString();
    EXPECT_EQ(list.value().size(), 2);
    EXPECT_EQ(list.value().expected(QStringLiteral("App.exe")), QString::fromLatin1(kAbc));
    EXPECT_EQ(list.value().expected(QStringLiteral("Data base.mdb")), QString::fromLatin1(kAbc));
    // Names are matched by exact case, and an unlisted name gives an empty optional.
    EXPECT_FALSE(list.value().expected(QStringLiteral("app.exe")).has_value());
}

TEST(InstallerChecksumList, RefusesAnyOtherLine)
{
    // Each entry is parsed alone and must fail as a whole. The 63-digit line has three blanks, so
    // its name starts in the same column as in a good line and only the checksum's length is
    // wrong.
    const QByteArray bad[] = {
        "<html>550 not here</html>",
        kAbc + " App.exe",             // one blank only
        kAbc.left(63) + "   App.exe",  // too short a checksum
        kAbc.left(63) + "g  App.exe",  // not hexadecimal
        kAbc + "  ",                   // no name
        kAbc + "  App.exe\n" + QByteArray(64, '0') + "  App.exe\n",  // two checksums for one name
    };
    for (const QByteArray &content : bad)
        EXPECT_FALSE(ChecksumList::parse(content).ok()) << content.constData();
}

TEST(InstallerChecksumList, VerifiesTheBytesOfAFile)
{
    TempFolder temp;
    const QString abc = temp.write(QStringLiteral("abc"), "abc");
    const QString other = temp.write(QStringLiteral("other"), "abd");
    // Both names are listed with the checksum of "abc", but the file called other holds "abd", so
    // its bytes cannot match.
    const auto list = ChecksumList::parse(kAbc + "  abc\n" + kAbc + "  other\n");
    ASSERT_TRUE(list.ok());
    EXPECT_TRUE(list.value().verify(QStringLiteral("abc"), abc).ok());
    EXPECT_FALSE(list.value().verify(QStringLiteral("other"), other).ok());
    // The bytes are right here, yet a name without an entry must still fail. A listed name whose
    // file does not exist fails as well.
    EXPECT_FALSE(list.value().verify(QStringLiteral("unlisted"), abc).ok());
    EXPECT_FALSE(list.value().verify(QStringLiteral("abc"), temp.filePath(QStringLiteral("missing"))).ok());
}

} // namespace
