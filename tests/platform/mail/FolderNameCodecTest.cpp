// Tests of folder names as Maildir directory names.
#include "platform/mail/FolderNameCodec.h"

#include "platform/mail/MailError.h"

#include "tests/platform/mail/MailTestSupport.h"

#include <gtest/gtest.h>

namespace zym::mail {
namespace {

// Checks that a folder name becomes a directory name and comes back without loss. Each table row
// is encoded, compared with the expected directory name and decoded again, so one row covers both
// directions. Separate tests cover names that encode refuses and backslash sequences that decode
// leaves alone.
struct NameCase {
    const char *name;
    const char *stored;
};

void PrintTo(const NameCase &c, std::ostream *out)
{
    *out << test::caseLabel(c.name);
}


class FolderNameCodecCases : public ::testing::TestWithParam<NameCase> {};

TEST_P(FolderNameCodecCases, EncodesAndReadsBack)
{
    const QString name = QString::fromUtf8(GetParam().name);
    Result<QString> stored = FolderNameCodec::encode(name);
    // Ends the case on a refused name, since the checks below read the value.
    ASSERT_TRUE(stored.ok()) << stored.errorText().toStdString();
    EXPECT_EQ(stored.value(), QString::fromUtf8(GetParam().stored));
    EXPECT_FALSE(stored.value().contains(QLatin1Char('/')));
    EXPECT_EQ(FolderNameCodec::decode(stored.value()), name);
}

// A backslash is itself escaped, so a typed \2f is stored as \5c2f and does not read back as a
// slash. A dot or tilde is escaped only in first place: ~home changes, a~b stays. The names new
// and cur change in lower case; New is kept.
INSTANTIATE_TEST_SUITE_P(Names, FolderNameCodecCases,
                         ::testing::Values(NameCase{"Inbox", "Inbox"},
                                           NameCase{"Sent Items", "Sent Items"},
                                           NameCase{"A/B Partners", "A\\2fB Partners"},
                                           NameCase{"Smith & Co. Ltd.", "Smith & Co. Ltd."},
                                           NameCase{".hidden", "\\2ehidden"},
                                           NameCase{"..", "\\2e."},
                                           NameCase{"~home", "\\7ehome"},
                                           NameCase{"a~b", "a~b"},
                                           NameCase{"C:\\Jobs\\2f", "C:\\5cJobs\\5c2f"},
                                           NameCase{"new", "\\6eew"},
                                           NameCase{"cur", "\\63ur"},
                                           NameCase{"New", "New"},
                                           NameCase{"Müller GmbH", "Müller GmbH"},
                                           NameCase{"tab\there", "tab\\09here"}));

TEST(FolderNameCodec, RefusesEmptyAndOverlongNames)
{
    EXPECT_EQ(mailError(FolderNameCodec::encode(QString()).error()), MailError::InvalidName);
    // One byte over: 256 are refused, while 255 below still pass.
    EXPECT_EQ(mailError(FolderNameCodec::encode(QString(256, QLatin1Char('x'))).error()), MailError::InvalidName);
    // 128 two-byte letters are 256 bytes on the disk.
    EXPECT_EQ(mailError(FolderNameCodec::encode(QString(128, QChar(0x00fc))).error()), MailError::InvalidName);
    EXPECT_TRUE(FolderNameCodec::encode(QString(255, QLatin1Char('x'))).ok());
}

TEST(FolderNameCodec, KeepsEscapesThatStandForNoCharacter)
{
    // No hex digits follow the backslash, so it stays as text.
    EXPECT_EQ(FolderNameCodec::decode(QStringLiteral("a\\zz")), QStringLiteral("a\\zz"));
    EXPECT_EQ(FolderNameCodec::decode(QStringLiteral("end\\")), QStringLiteral("end\\"));
    // These are the UTF-8 bytes of ü, yet they stay as written; encode keeps ü itself, as the
    // Müller row shows.
    EXPECT_EQ(FolderNameCodec::decode(QStringLiteral("\\c3\\bc")), QStringLiteral("\\c3\\bc"));
}

} // namespace
} // namespace zym::mail
