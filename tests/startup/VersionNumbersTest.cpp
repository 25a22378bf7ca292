// Tests of the version comparisons: dotted for the copy-down checks, decimal for the on-line check.
#include "common/VersionNumbers.h"

#include <gtest/gtest.h>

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
